// The public recordings that tests read: real R-R files, ECG and EDF files
// from public repositories, kept with their sources and licences outside
// the repository, in the folder VESK_DATA_DIR (cmake/VeskPublicData.cmake;
// by default the shared/data folder beside the checkout).
//
// A test that reads them begins with VESK_NEEDS_PUBLIC_DATA(): without the
// folder it is skipped, saying where the data was looked for, and CTest
// counts it as skipped; with CI=true in the environment it fails instead,
// so that CI never passes by skipping.

#ifndef VESK_TESTS_SUPPORT_PUBLIC_DATA_H_
#define VESK_TESTS_SUPPORT_PUBLIC_DATA_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#ifndef VESK_DATA_DIR
#error "VESK_DATA_DIR is not defined: link the test with vesk_reads_public_data (CMake)"
#endif

namespace vesk::test_support {

inline std::filesystem::path PublicDataDir() { return std::filesystem::path(VESK_DATA_DIR); }

// The file `relative` of the public data ("rest_rri.txt", "formats/100.atr").
inline std::filesystem::path PublicData(std::string_view relative) {
  return PublicDataDir() / std::filesystem::path(relative);
}

// Why the tests that read the public data cannot run, or nothing when the
// folder is there.
inline std::optional<std::string> PublicDataMissing() {
  std::error_code error;
  if (std::filesystem::is_directory(PublicDataDir(), error)) return std::nullopt;
  return "public data not found at " + PublicDataDir().string() + ": see README";
}

// CI=true (or 1, yes), as CI services set it.
inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string_view value(ci);
  return value == "true" || value == "TRUE" || value == "True" || value == "1" || value == "yes";
}

}  // namespace vesk::test_support

// At the start of a test (or of a fixture's SetUp) that reads the public
// data: skips it when the data is missing, or fails it under CI.
#define VESK_NEEDS_PUBLIC_DATA()                                                   \
  do {                                                                             \
    if (const auto vesk_missing_ = ::vesk::test_support::PublicDataMissing()) {    \
      if (::vesk::test_support::RunningInCi()) {                                   \
        FAIL() << *vesk_missing_ << " (CI=true: this test may not be skipped)";    \
      } else {                                                                     \
        GTEST_SKIP() << *vesk_missing_;                                            \
      }                                                                            \
    }                                                                              \
  } while (0)

#endif  // VESK_TESTS_SUPPORT_PUBLIC_DATA_H_
