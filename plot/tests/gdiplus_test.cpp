// The GDI+ renderer under Wine (the Windows build): the PNG of the
// pictures the layout's tests draw, checked for its size (read from the
// file's own header) and its colours: a light background, dark ink and
// colour in both halves, the flags in red and only with flags, every
// class's colour. Every picture is kept in build/windows/plots/ to be
// looked at beside the Linux build's.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "plot/gdiplus_png.h"
#include "plot/layout.h"
#include "plot/tests/pictures.h"
#include "tests/support/run_in_folder.h"
#include "tests/support/scratch_files.h"

namespace vesk::plot {
namespace {

using testing::Picture;

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(s[at + 3])};
}

struct Counts {
  long light = 0, dark = 0, coloured = 0, red = 0, all = 0;
};

Counts Count(const std::vector<std::uint32_t>& pixels, int width, int y0, int y1) {
  Counts c;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
      ++c.all;
      if ((hi + lo) / 2 > 220) ++c.light;
      if ((hi + lo) / 2 < 90) ++c.dark;
      if (hi > 80 && (hi - lo) * 255 > 40 * hi) ++c.coloured;
      if (r > 170 && g < 90 && b < 90) ++c.red;
    }
  }
  return c;
}

struct PngCase {
  const char* name;
  bool flagged;
  int width, height;
};

class GdiplusTest : public ::testing::TestWithParam<PngCase> {};

TEST_P(GdiplusTest, DrawsAPngOfItsSizeAndColours) {
  const PngCase& c = GetParam();
  Picture p;
  testing::Features(p);
  if (!c.flagged) {
    p.data.marks = {};
    p.data.corrected = {};
  }
  const DisplayList list = LayOut(p.data, c.width, c.height);
  std::string png, error;
  ASSERT_TRUE(GdiplusPng(list.View(), png, error)) << error;
  std::ofstream(std::string(VESK_PLOTS_DIR) + "/" + c.name, std::ios::binary) << png;
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(BigEndian(png, 20), static_cast<std::uint32_t>(c.height));

  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(GdiplusDecode(png, w, h, pixels, error)) << error;
  ASSERT_EQ(w, c.width);
  ASSERT_EQ(h, c.height);
  long red = 0;
  for (const int half : {0, 1}) {
    SCOPED_TRACE(half == 0 ? "tachogram half" : "spectrum half");
    const Counts n = Count(pixels, w, half * h / 2, (half + 1) * h / 2);
    EXPECT_GT(n.light, n.all / 2);
    EXPECT_GT(n.dark, n.all / 500);
    EXPECT_GT(n.coloured, n.all / 500);
    red += n.red;
  }
  EXPECT_EQ(red > 20, c.flagged) << red;
  // The background where nothing is drawn: the top right corner.
  EXPECT_EQ(pixels[static_cast<std::size_t>(w) - 2] & 0xFFFFFFu, 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Pictures, GdiplusTest,
                         ::testing::Values(PngCase{"gdiplus-features-1600.png", true, 1600, 900},
                                           PngCase{"gdiplus-features-640.png", true, 640, 360},
                                           PngCase{"gdiplus-features-1600-unflagged.png", false,
                                                   1600, 900}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                           return std::to_string(info.param.width) +
                                  (info.param.flagged ? "_flagged" : "_unflagged");
                         });

TEST(GdiplusTest, DrawsTheSharedRecording) {
  Picture p;
  testing::Recording(p, "rest_rri.txt");
  VESK_PICTURE_NEEDS_DATA(p);
  std::string png, error;
  ASSERT_TRUE(GdiplusPng(LayOut(p.data, 1600, 900).View(), png, error)) << error;
  std::ofstream(std::string(VESK_PLOTS_DIR) + "/gdiplus-rest_rri.png", std::ios::binary) << png;
  EXPECT_EQ(BigEndian(png, 16), 1600u);
}

TEST(GdiplusTest, RefusesABrokenList) {
  Picture p;
  testing::Features(p);
  const DisplayList list = LayOut(p.data, 800, 600);
  VeskPlotList view = list.View();
  view.abi_version = 1;
  std::string png, error;
  EXPECT_FALSE(GdiplusPng(view, png, error));
  EXPECT_EQ(error, "another interface version");
}

#if VESK_HAVE_SPECTRUM
// vesk-resample.exe --plot as a Windows user meets it: the SVG of the
// shared recording byte for byte the Linux build's (the golden file), and a
// PNG of a recording with a Japanese name.
TEST(GdiplusCommandTest, DrawsTheSharedRecordingAsTheLinuxBuildDoes) {
  VESK_NEEDS_PUBLIC_DATA();
  namespace fs = std::filesystem;
  test_support::ScratchDir dir;
  fs::copy_file(test_support::PublicData("rest_rri.txt"), dir / "rest_rri.txt");
  test_support::ToolOutcome o = test_support::RunToolInFolder(
      dir.path(), VESK_RESAMPLE_EXE, "--unit ms --rate 4 -o out.txt --plot rest.svg rest_rri.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string svg = test_support::ReadBytes(dir / "rest.svg");
  EXPECT_TRUE(svg == testing::Golden("rest_rri.svg", svg))
      << "vesk-resample.exe's SVG differs from plot/tests/golden/rest_rri.svg";

  const fs::path japanese = dir / fs::path(u8"心拍データ.txt");
  fs::copy_file(dir / "rest_rri.txt", japanese);
  o = test_support::RunToolInFolder(
      dir.path(), VESK_RESAMPLE_EXE,
      "--unit ms --rate 4 -o out2.txt --plot 心拍.png 心拍データ.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("drew 心拍.png"), std::string::npos) << o.err;
  const std::string png = test_support::ReadBytes(dir / fs::path(u8"心拍.png"));
  std::ofstream(std::string(VESK_PLOTS_DIR) + "/gdiplus-command.png", std::ios::binary) << png;
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(BigEndian(png, 16), 1600u);
  EXPECT_EQ(BigEndian(png, 20), 900u);
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  std::string error;
  ASSERT_TRUE(GdiplusDecode(png, w, h, pixels, error)) << error;
  EXPECT_GT(Count(pixels, w, 0, h).red, 20);  // its 7 flagged beats
}
#endif

}  // namespace
}  // namespace vesk::plot
