// The picture: vesk-resample --plot on real recordings, in PNG and SVG, at
// the default and a chosen size, without a display; the flagged beats; the
// command without its drawing module; and that Qt is not linked into the
// command itself. Every picture drawn is kept in build/<preset>/plots/ to
// be looked at.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "plot/figure.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs `exe` with `args` in `dir` with no display and no Qt platform chosen
// in the environment: the module must choose one itself.
Outcome RunTool(const fs::path& dir, const std::string& exe, const std::string& args) {
  const std::string command = "cd '" + dir.string() +
                              "' && env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY '" + exe +
                              "' " + args + " >.stdout 2>.stderr";
  const int raw = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.err = test_support::ReadBytes(dir / ".stderr");
  return o;
}

// What a picture holds: a light background, dark ink (text, axes, dots)
// and colour (the curve, the bands), in both the upper and the lower half.
void ExpectAPicture(const QImage& image, int width, int height) {
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), width);
  EXPECT_EQ(image.height(), height);
  for (const int half : {0, 1}) {
    SCOPED_TRACE(half == 0 ? "tachogram half" : "spectrum half");
    long light = 0, dark = 0, coloured = 0, all = 0;
    for (int y = half * height / 2; y < (half + 1) * height / 2; ++y) {
      for (int x = 0; x < width; ++x) {
        const QColor c = image.pixelColor(x, y);
        ++all;
        if (c.lightness() > 220) ++light;
        if (c.lightness() < 90) ++dark;
        if (c.hsvSaturation() > 40 && c.value() > 80) ++coloured;
      }
    }
    EXPECT_GT(light, all / 2);
    EXPECT_GT(dark, all / 500);
    EXPECT_GT(coloured, all / 500);
  }
}

long RedPixels(const QImage& image) {
  long red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 170 && c.green() < 90 && c.blue() < 90) ++red;
    }
  }
  return red;
}

struct PlotCase {
  const char* recording;
  const char* name;  // the picture's file name
  const char* size;  // --plot-size, "" for the default
  int width, height;
};

void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.recording << " -> " << c.name; }

class PlotTest : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlotTest, DrawsTheRecording) {
  const PlotCase& c = GetParam();
  test_support::ScratchDir dir;
  fs::copy_file(fs::path(VESK_RECORDINGS_DIR) / c.recording, dir / c.recording);
  const std::string size = *c.size ? std::string(" --plot-size ") + c.size : "";
  const Outcome o = RunTool(
      dir.path(), VESK_RESAMPLE_EXE,
      std::string("--unit ms --rate 4 -o out.txt --plot ") + c.name + size + " " + c.recording);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(std::string("drew ") + c.name), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(dir / "out.txt"));  // the resampled series as ever

  const fs::path picture = dir / c.name;
  QImage image;
  if (picture.extension() == ".svg") {
    QSvgRenderer svg(QString::fromStdString(picture.string()));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, c.width, c.height));
    // The size is written in millimetres, at 96 pixels an inch.
    const std::string text = test_support::ReadBytes(picture);
    const std::size_t at = text.find("width=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(text.substr(at + 7)) / 25.4 * 96.0, c.width, 0.5);
    image = QImage(c.width, c.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    svg.render(&painter);
  } else {
    image.load(QString::fromStdString(picture.string()), "PNG");
  }
  ExpectAPicture(image, c.width, c.height);
  // Flagged beats are marked in red, and only they.
  const bool flagged = o.err.find("intervals flagged") != std::string::npos;
  EXPECT_EQ(RedPixels(image) > 0, flagged) << o.err;

  fs::create_directories(VESK_PLOTS_DIR);
  const fs::path kept =
      fs::path(VESK_PLOTS_DIR) / (fs::path(c.recording).stem().string() + "-" + c.name);
  fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
  if (picture.extension() == ".svg") image.save(QString::fromStdString(kept.string() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, PlotTest,
    ::testing::Values(PlotCase{"rest_rri.txt", "plot.png", "", 1600, 900},
                      PlotCase{"08012805.txt", "plot.svg", "", 1600, 900},
                      PlotCase{"08012805.txt", "small.PNG", "800x600", 800, 600},
                      PlotCase{"rest_rri.txt", "wide.svg", "2400x800", 2400, 800}),
    [](const ::testing::TestParamInfo<PlotCase>& info) {
      std::string name = fs::path(info.param.recording).stem().string() + "_" + info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Flagged beats get red rings; beats without a flag none.
TEST(PlotFigureTest, MarksFlaggedBeats) {
  std::vector<double> times, rr, sampleTimes, samples, f, p;
  for (int i = 0; i < 400; ++i) {
    rr.push_back(800.0 + 40.0 * std::sin(i * 0.7));
    times.push_back(i * 0.8);
  }
  for (int j = 0; j < 1200; ++j) {
    sampleTimes.push_back(j * 0.25);
    samples.push_back(800.0);
  }
  for (int k = 0; k <= 512; ++k) {
    f.push_back(k / 256.0);
    p.push_back(1000.0 / (1.0 + k));
  }
  std::vector<unsigned char> flags(rr.size(), 0);
  VeskPlotInput in{};
  in.abi_version = VESK_PLOT_ABI_VERSION;
  in.title = "flags";
  in.unit = "ms";
  in.beat_count = rr.size();
  in.beat_times = times.data();
  in.intervals = rr.data();
  in.flags = flags.data();
  in.rate = 4.0;
  in.sample_count = samples.size();
  in.sample_times = sampleTimes.data();
  in.samples = samples.data();
  in.bin_count = f.size();
  in.frequency = f.data();
  in.power = p.data();
  in.vlf = in.lf = in.hf = 1.0;
  in.lf_hf = 1.0;
  const auto draw = [&] {
    QImage image(1600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    plot::DrawFigure(painter, QRectF(0, 0, 1600, 900), in);
    painter.end();
    return image;
  };
  EXPECT_EQ(RedPixels(draw()), 0);
  flags[100] = 1;
  flags[300] = 2;
  const QImage flagged = draw();
  EXPECT_GT(RedPixels(flagged), 100);
  fs::create_directories(VESK_PLOTS_DIR);
  flagged.save(QString::fromStdString((fs::path(VESK_PLOTS_DIR) / "flagged.png").string()));
}

// Without libvesk-plot beside it, the command still resamples and computes
// spectra, and --plot says what is missing.
TEST(PlotModuleTest, MissingModuleIsReportedAndNothingElseNeedsIt) {
  test_support::ScratchDir dir;
  fs::copy_file(VESK_RESAMPLE_EXE, dir / "vesk-resample");
  fs::copy_file(fs::path(VESK_RECORDINGS_DIR) / "rest_rri.txt", dir / "rest_rri.txt");
  const std::string exe = (dir / "vesk-resample").string();

  Outcome o =
      RunTool(dir.path(), exe, "--unit ms --rate 4 -o out.txt --spectrum s.json rest_rri.txt");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(dir / "s.json"));

  o = RunTool(dir.path(), exe, "--unit ms --rate 4 -o out2.txt --plot p.png rest_rri.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("needs the drawing module libvesk-plot.so, which is not installed"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(dir / "p.png"));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("p.png."), std::string::npos)
        << "temporary left";
  }
}

// Startup time is part of the command: Qt must come only with the module.
TEST(PlotModuleTest, CommandDoesNotLinkQt) {
  test_support::ScratchDir dir;
  const std::string command = "objdump -p '" VESK_RESAMPLE_EXE "' > '" + (dir / "p").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string headers = test_support::ReadBytes(dir / "p");
  EXPECT_NE(headers.find("NEEDED"), std::string::npos);
  EXPECT_EQ(headers.find("Qt6"), std::string::npos) << headers;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  // For QSvgRenderer's text and the direct drawing, without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
