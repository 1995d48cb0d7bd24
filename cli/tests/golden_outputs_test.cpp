// The command's figures on the shared recordings against the files the
// Linux build wrote: the spectra of every method as JSON, and the summary
// table of a batch with epochs, corrected intervals and names from a list.
// Every build must give the same bytes: the Linux builds, the Windows one
// run under Wine (its C runtime rounds sin, cos, exp and log otherwise than
// glibc, but the figures use maths/, whose functions give the same bits
// everywhere), and the page (web/tests compares its outputs with these
// builds').
//
// A change that moves the figures on purpose writes the files anew:
//   VESK_UPDATE_GOLDEN=1 build/dev/cli/vesk_resample_tests --gtest_filter='GoldenOutputs*'
// and the diff of testdata/golden/ shows what moved.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/utf8_path.h"
#include "tests/support/public_data.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

bool Updating() {
  const char* update = std::getenv("VESK_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// `written` against the golden file `name`, byte for byte.
void ExpectGolden(const std::string& name, const std::string& written) {
  const fs::path golden = fs::path(VESK_TESTDATA_DIR) / "golden" / name;
  if (Updating()) {
    WriteBytes(golden, written);
    return;
  }
  const std::string expected = ReadBytes(golden);
  ASSERT_FALSE(expected.empty()) << golden;
  EXPECT_EQ(written, expected) << name << " differs from " << golden;
}

class GoldenOutputs : public ::testing::Test {
 protected:
  // Every case runs the public recordings.
  void SetUp() override { VESK_NEEDS_PUBLIC_DATA(); }
  // `to` is UTF-8, as the command's arguments are.
  void Copy(const std::string& from, const std::string& to) {
    fs::copy_file(test_support::PublicData(from), dir_ / PathFromUtf8(to));
  }
  test_support::ToolOutcome Run(const std::string& args) {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE, args);
  }
  test_support::ScratchDir dir_;
};

struct SpectrumCase {
  const char* golden;
  const char* args;
};

TEST_F(GoldenOutputs, TheSpectraOfEveryMethod) {
  Copy("rest_rri.txt", "rest_rri.txt");
  const SpectrumCase cases[] = {
      {"rest_rri.welch.json", ""},
      {"rest_rri.welch-smoothness.json", "--detrend smoothness"},
      {"rest_rri.lomb.json", "--method lomb"},
      {"rest_rri.ar.json", "--method ar --order 16"},
      {"rest_rri.ar-smoothness.json", "--method ar --detrend smoothness:300"},
  };
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.golden);
    const auto o = Run(std::string("--no-sync --unit ms --rate 4 -o out.txt --spectrum s.json ") +
                       c.args + " rest_rri.txt");
    ASSERT_EQ(o.status, 0) << o.err;
    ExpectGolden(c.golden, ReadBytes(dir_ / "s.json"));
  }
}

// A batch of three recordings, their names from a list, in 5-minute
// epochs, with the artefacts corrected, on several workers: one table.
TEST_F(GoldenOutputs, TheSummaryOfABatch) {
  Copy("rest_rri.txt", "rest_rri.txt");
  Copy("08012805.txt", "08012805.txt");
  Copy("formats/exercise_rri.hrm", "exercise_rri.hrm");
  WriteBytes(dir_ / "list.txt", "rest_rri.txt\n08012805.txt\nexercise_rri.hrm\n");
  fs::create_directory(dir_ / "out");
  const auto o =
      Run("--no-sync --unit auto --rate 4 --correct auto --segment 300 --epochs 300 --jobs 3 "
          "--out-dir out --summary summary.csv --files-from list.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  ExpectGolden("batch.summary.csv", ReadBytes(dir_ / "summary.csv"));
  // Each recording's rows lie in its epochs: three files, many rows.
  const std::string table = ReadBytes(dir_ / "summary.csv");
  EXPECT_NE(table.find("\r\nexercise_rri.hrm,ok,"), std::string::npos);
}

// The shared recording's picture as SVG is the same bytes everywhere
// (plot/tests compares the layout itself with it); here the command draws
// it, from a Japanese name, and a PNG beside it.
TEST_F(GoldenOutputs, ThePictures) {
  Copy("rest_rri.txt", "rest_rri.txt");
  const auto svg = Run("--no-sync --unit ms --rate 4 -o out.txt --plot rest.svg rest_rri.txt");
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::string drawn = ReadBytes(dir_ / "rest.svg");
  if (!Updating()) {
    EXPECT_EQ(drawn, ReadBytes(fs::path(VESK_PICTURES_GOLDEN_DIR) / "rest_rri.svg"));
  }
  Copy("rest_rri.txt", "心拍.txt");
  const auto png = Run("--no-sync --unit ms --rate 4 -o out2.txt --plot 心拍.png 心拍.txt");
  ASSERT_EQ(png.status, 0) << png.err;
  const std::string bytes = ReadBytes(dir_ / PathFromUtf8("心拍.png"));
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace vesk
