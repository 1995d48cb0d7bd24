// vesk-resample --spectrum and --plot through the executable: the usage
// errors of their options on the command line, and one run that writes the
// spectrum to standard output and draws the picture with the module loaded
// from beside the executable. What the pipeline decides about the figures
// (too short a series, the whole series as one segment, the guard over
// their files) is tested in pipeline/tests, their values against scipy in
// tests/scipy_oracle, the pictures in plot/tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test_support::ReadBytes;
using test_support::WriteBytes;

class FiguresTest : public ::testing::Test {
 protected:
  test_support::ToolOutcome Run(const std::string& args) {
    return test_support::RunToolInFolder(dir_.path(), VESK_RESAMPLE_EXE, args);
  }

  // `seconds` of beats 800 ms apart, with a little variation.
  void WriteSeries(const std::string& name, int seconds) {
    std::string text;
    for (int i = 0; i < seconds * 10 / 8; ++i) text += std::to_string(790 + (i * 7) % 21) + "\n";
    WriteBytes(dir_ / name, text);
  }

  test_support::ScratchDir dir_;
};

struct UsageCase {
  const char* args;
  const char* message;  // the first line of standard error
};

// The rules of the command line itself: CLI11's conversions and choices,
// the options that need --spectrum or --plot, the picture's name and size;
// one rule of the request's check stands for the others.
TEST_F(FiguresTest, UsageErrorsNameTheOption) {
  WriteSeries("a.txt", 600);
  const UsageCase cases[] = {
      {"--spectrum s.json --overlap 0.5x a.txt", "Could not convert: --overlap = 0.5x"},
      {"--spectrum s.json --window hanning a.txt",
       "--window: hanning not in {hann,hamming,boxcar}"},
      {"--spectrum s.json --detrend quadratic a.txt",
       "--detrend: needs none, constant, linear, smoothness or smoothness:LAMBDA with LAMBDA from "
       "0.5 to 1e6, not quadratic"},
      {"--spectrum s.json --detrend smoothness:1e-300 a.txt",
       "--detrend: needs none, constant, linear, smoothness or smoothness:LAMBDA with LAMBDA from "
       "0.5 to 1e6, not smoothness:1e-300"},
      {"--correct threshold:1e308 a.txt",
       "--correct: expected none, auto or threshold:LEVEL (very-low, low, medium, strong, "
       "very-strong, or a number of ms above 0 and at most 10000), got threshold:1e308"},
      {"--segment 300 a.txt", "--segment: needs --spectrum or --plot"},
      {"--window boxcar a.txt", "--window: needs --spectrum or --plot"},
      {"--spectrum s.json --plot-size 800x600 a.txt", "--plot-size: needs --plot or --plot-dir"},
      {"--plot p.jpg a.txt", "--plot: the name must end in .png or .svg: p.jpg"},
      {"--plot p.png --plot-size 800 a.txt",
       "--plot-size: must be WIDTHxHEIGHT in pixels, from 640x360 to 16384x16384: 800"},
      {"--spectrum s.json --segment nan a.txt",
       "--segment: must be more than 25 seconds (1 / 0.04 Hz), or no bin lies between 0 and the VLF/LF edge"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.args);
    const test_support::ToolOutcome o = Run(std::string("--unit ms --rate 4 ") + c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), c.message);
    EXPECT_FALSE(fs::exists(dir_ / "s.json"));
  }
}

TEST_F(FiguresTest, SpectrumToStandardOutputAndThePicture) {
  WriteSeries("a.txt", 600);
  const test_support::ToolOutcome o =
      Run(std::string("--unit ms --rate 4 -o out.txt --spectrum - a.txt") +
          (VESK_HAVE_PLOT ? " --plot p.svg" : ""));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(
      o.out.rfind("{\n  \"settings\": {\n    \"window\": \"hann\",\n    \"segment_seconds\": 256,\n"
                  "    \"overlap\": 0.5,\n    \"detrend\": \"linear\",\n    \"rate\": 4,",
                  0),
      0u)
      << o.out.substr(0, 300);
  EXPECT_EQ(o.out.back(), '\n');
  EXPECT_TRUE(fs::exists(dir_ / "out.txt"));
#if VESK_HAVE_PLOT
  EXPECT_NE(o.err.find("a.txt: drew p.svg\n"), std::string::npos) << o.err;
  EXPECT_NE(ReadBytes(dir_ / "p.svg").find("<svg"), std::string::npos);
#endif
}

}  // namespace
}  // namespace vesk
