// The command's figures on the shared recordings against the files the
// Linux build wrote: the spectra of every method as JSON, and the summary
// table of a batch with epochs, corrected intervals and names from a list.
// On Linux the bytes must be the same; the Windows build, run under Wine,
// must give the same texts with every number within 1e-12 of it, relative
// (its C runtime's mathematics may differ in the last bits).
//
// A change that moves the figures on purpose writes the files anew:
//   VESK_UPDATE_GOLDEN=1 build/dev/cli/vesk_resample_tests --gtest_filter='GoldenOutputs*'
// and the diff of testdata/golden/ shows what moved.

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "os/utf8_path.h"
#include "tests/support/public_data.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

constexpr double kRelative = 1e-12;

bool Updating() {
  const char* update = std::getenv("VESK_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// The text in pieces: numbers, and the runs of other bytes between them. A
// digit inside a word or a name ("dfa_alpha1", "R-R", "x.txt") is text.
struct Piece {
  bool number;
  std::string text;
  double value;
};

bool NumberStartsAt(std::string_view text, std::size_t k) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (k > 0) {
    const char before = text[k - 1];
    if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.') {
      return false;
    }
  }
  return digit(text[k]) || (text[k] == '-' && k + 1 < text.size() && digit(text[k + 1]));
}

std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < text.size();) {
    if (NumberStartsAt(text, i)) {
      double value = 0.0;
      const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value);
      const auto length = static_cast<std::size_t>(r.ptr - (text.data() + i));
      pieces.push_back({true, std::string(text.substr(i, length)), value});
      i += length;
    } else {
      std::size_t end = i + 1;
      while (end < text.size() && !NumberStartsAt(text, end)) ++end;
      pieces.push_back({false, std::string(text.substr(i, end - i)), 0.0});
      i = end;
    }
  }
  return pieces;
}

// The same text but for the last bits of its numbers.
::testing::AssertionResult SameFigures(const std::string& expected, const std::string& actual) {
  const std::vector<Piece> e = Pieces(expected), a = Pieces(actual);
  if (e.size() != a.size()) {
    return ::testing::AssertionFailure() << e.size() << " pieces instead of " << a.size();
  }
  for (std::size_t k = 0; k < e.size(); ++k) {
    if (e[k].number != a[k].number || (!e[k].number && e[k].text != a[k].text)) {
      return ::testing::AssertionFailure()
             << "piece " << k << ": \"" << a[k].text << "\" instead of \"" << e[k].text << "\"";
    }
    if (e[k].number) {
      const double scale = std::max(std::fabs(e[k].value), std::fabs(a[k].value));
      if (std::fabs(e[k].value - a[k].value) > kRelative * scale) {
        return ::testing::AssertionFailure()
               << "piece " << k << ": " << a[k].text << " instead of " << e[k].text;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// `written` against the golden file `name`: the bytes on Linux, the
// figures on Windows.
void ExpectGolden(const std::string& name, const std::string& written) {
  const fs::path golden = fs::path(VESK_TESTDATA_DIR) / "golden" / name;
  if (Updating()) {
    WriteBytes(golden, written);
    return;
  }
  const std::string expected = ReadBytes(golden);
  ASSERT_FALSE(expected.empty()) << golden;
#ifdef _WIN32
  EXPECT_TRUE(SameFigures(expected, written)) << name;
#else
  EXPECT_EQ(written, expected) << name << " differs from " << golden;
#endif
}

// The comparison the Windows build is held to: numbers within 1e-12, the
// rest byte for byte.
TEST(SameFigures, AllowsTheLastBitsOfNumbersAndNothingElse) {
  const std::string golden = "{\"lf\": 613.0123456789012, \"dfa_alpha1\": -0.25, x.txt,8012805}";
  EXPECT_TRUE(SameFigures(golden, golden));
  EXPECT_TRUE(
      SameFigures(golden, "{\"lf\": 613.0123456789015, \"dfa_alpha1\": -0.25, x.txt,8012805}"));
  EXPECT_FALSE(
      SameFigures(golden, "{\"lf\": 613.0123456799012, \"dfa_alpha1\": -0.25, x.txt,8012805}"));
  EXPECT_FALSE(
      SameFigures(golden, "{\"lf\": 613.0123456789012, \"dfa_alpha2\": -0.25, x.txt,8012805}"));
  EXPECT_FALSE(
      SameFigures(golden, "{\"lf\": 613.0123456789012, \"dfa_alpha1\": 0.25, x.txt,8012805}"));
  EXPECT_FALSE(SameFigures(golden, "{\"lf\": 613.0123456789012, \"dfa_alpha1\": -0.25}"));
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
