// libFuzzer target for the .res and dialog template parser: any bytes, as a
// .res file and as a template, must decode or be refused without a read out
// of bounds. The asan build runs it under ASan and UBSan.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/res/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::as_bytes(std::span(data, size));
  if (const auto entries = vesk::platform::ParseResourceFile(bytes)) {
    for (const auto& entry : *entries) {
      (void)vesk::platform::ParseDialogTemplate(entry.data);
    }
    (void)vesk::platform::FindResource(bytes, std::uint16_t{5}, std::uint16_t{101});
  }
  (void)vesk::platform::ParseDialogTemplate(bytes);
  return 0;
}
