// The names Windows keeps for its devices, which are no files: refused as
// inputs on Windows (reading AUX or COM1 waits for ever), and ordinary
// names everywhere else.

#include "os/file_identity.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(WindowsDeviceOf, DeviceNamesInAnyFolderCaseAndExtension) {
  struct Case {
    const char* path;
    const char* device;  // on Windows; "" elsewhere
  };
  const Case cases[] = {
      {"AUX", "AUX"},
      {"aux.txt", "AUX"},
      {"C:\\data\\Com1", "COM1"},
      {"rec/lpt9.csv", "LPT9"},
      {"con", "CON"},
      {"nul.hrm", "NUL"},
      {"CONIN$", "CONIN$"},
      {"prn  .txt", "PRN"},
      {"\\\\.\\COM3", "\\\\.\\COM3"},
      {"\\\\.\\pipe\\rr", ""},
      {"//./PIPE/rr", ""},
      {"auxiliary.txt", ""},
      {"com10", ""},
      {"aux\\rr.txt", ""},
      {"rr.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
#ifdef _WIN32
    EXPECT_EQ(WindowsDeviceOf(c.path).value_or(""), c.device);
#else
    EXPECT_FALSE(WindowsDeviceOf(c.path));
#endif
  }
}

}  // namespace
}  // namespace vesk
