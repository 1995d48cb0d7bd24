// The picture on Linux: the Qt module's PNG of the display list (its size,
// its colours, the flagged beats in red and only they, DejaVu Sans drawn
// at the widths the layout measured), and vesk-resample --plot as a user
// meets it: real recordings in PNG and SVG at several sizes without a
// display, the SVG of a shared recording byte for byte the golden file
// that the Windows build is held to as well, the command without its
// module or with a damaged one, and Qt never linked into the command.
// Every picture drawn is kept in build/<preset>/plots/ to be looked at.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "plot/layout.h"
#include "plot/tests/pictures.h"
#include "plot/text_metrics.h"
#include "plot/vesk_plot.h"
#include "tests/support/scratch_files.h"

namespace vesk::plot {
namespace {

namespace fs = std::filesystem;
using testing::Picture;

// ---- The module ------------------------------------------------------------

int Collect(void* context, const void* bytes, std::size_t size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), size);
  return 0;
}

// The PNG bytes the built module draws of `list`.
std::string ModulePng(const DisplayList& list) {
  static VeskPlotPngFn draw = [] {
    void* module = dlopen(VESK_PLOT_MODULE, RTLD_NOW | RTLD_LOCAL);
    return module == nullptr ? nullptr
                             : reinterpret_cast<VeskPlotPngFn>(dlsym(module, VESK_PLOT_ENTRY_NAME));
  }();
  if (draw == nullptr) return "";
  const VeskPlotList view = list.View();
  std::string png;
  char message[256] = "";
  EXPECT_EQ(draw(&view, Collect, &png, message, sizeof message), 0) << message;
  return png;
}

void Keep(const std::string& name, const std::string& bytes) {
  std::ofstream(fs::path(VESK_PLOTS_DIR) / name, std::ios::binary) << bytes;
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

TEST(QtModuleTest, DrawsThePictureWithItsFlagsInRed) {
  for (const bool flagged : {true, false}) {
    Picture p;
    testing::Features(p);
    if (!flagged) {
      p.data.marks = {};
      p.data.corrected = {};
    }
    for (const auto& [w, h] : {std::pair{1600, 900}, std::pair{640, 360}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (flagged ? " flagged" : ""));
      const std::string png = ModulePng(LayOut(p.data, w, h));
      ASSERT_FALSE(png.empty());
      EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
      QImage image;
      ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png), "PNG"));
      ExpectAPicture(image, w, h);
      EXPECT_EQ(RedPixels(image) > 20, flagged);
      Keep("qt-features-" + std::to_string(w) + (flagged ? "" : "-unflagged") + ".png", png);
    }
  }
}

TEST(QtModuleTest, RefusesABrokenList) {
  Picture p;
  testing::Features(p);
  const DisplayList list = LayOut(p.data, 800, 600);
  void* module = dlopen(VESK_PLOT_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr);
  const auto draw = reinterpret_cast<VeskPlotPngFn>(dlsym(module, VESK_PLOT_ENTRY_NAME));
  ASSERT_NE(draw, nullptr);
  std::vector<VeskPlotItem> items(list.items().begin(), list.items().end());
  VeskPlotList view = list.View();
  items.back().first = static_cast<std::uint32_t>(view.point_count + view.text_size);
  items.back().count = 5;
  view.items = items.data();
  std::string png;
  char message[256] = "";
  EXPECT_NE(draw(&view, Collect, &png, message, sizeof message), 0);
  EXPECT_NE(std::string(message).find("out of range"), std::string::npos) << message;
  view = list.View();
  view.abi_version = 1;
  EXPECT_NE(draw(&view, Collect, &png, message, sizeof message), 0);
  EXPECT_TRUE(png.empty());
}

// Qt draws DejaVu Sans at the widths of the layout's table, so the texts
// placed by the measure sit where it put them.
TEST(QtModuleTest, FontAdvancesAreTheTables) {
  for (const bool bold : {false, true}) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(100);
    f.setBold(bold);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(f);
    for (const char* text :
         {"Power spectral density (ms²/Hz)", "R-R intervals at their beats",
          "0123456789 flagged (12: range 3, change 9)", "Frequency — welch", "RRₙ₊₁ (10⁶ ms)"}) {
      const double ours = TextWidth(text, 100.0, bold ? Weight::Bold : Weight::Regular);
      EXPECT_NEAR(metrics.horizontalAdvance(QString::fromUtf8(text)), ours, ours * 0.002)
          << text << (bold ? " bold" : "");
    }
  }
}

// ---- The command -------------------------------------------------------------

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
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  o.err = test_support::ReadBytes(dir / ".stderr");
  return o;
}

void ExpectNoTemporaryFiles(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << "temporary left: " << entry.path();
  }
}

#if VESK_HAVE_SPECTRUM

struct PlotCase {
  const char* recording;
  const char* name;  // the picture's file name
  const char* size;  // --plot-size, "" for the default
  int width, height;
};

void PrintTo(const PlotCase& c, std::ostream* os) { *os << c.recording << " -> " << c.name; }

class PlotCommandTest : public ::testing::TestWithParam<PlotCase> {};

TEST_P(PlotCommandTest, DrawsTheRecording) {
  VESK_NEEDS_PUBLIC_DATA();
  const PlotCase& c = GetParam();
  test_support::ScratchDir dir;
  fs::copy_file(test_support::PublicData(c.recording), dir / c.recording);
  const std::string size = *c.size ? std::string(" --plot-size ") + c.size : "";
  const Outcome o = RunTool(
      dir.path(), VESK_RESAMPLE_EXE,
      std::string("--unit ms --rate 4 -o out.txt --plot ") + c.name + size + " " + c.recording);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(std::string("drew ") + c.name), std::string::npos) << o.err;
  EXPECT_TRUE(fs::exists(dir / "out.txt"));  // the resampled series as ever
  ExpectNoTemporaryFiles(dir.path());

  const fs::path picture = dir / c.name;
  QImage image;
  if (picture.extension() == ".svg") {
    QSvgRenderer svg(QString::fromStdString(picture.string()));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, c.width, c.height));
    // Shown at its size in CSS pixels.
    EXPECT_EQ(svg.defaultSize(), QSize(c.width, c.height));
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

  const fs::path kept =
      fs::path(VESK_PLOTS_DIR) / (fs::path(c.recording).stem().string() + "-" + c.name);
  fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
  if (picture.extension() == ".svg") image.save(QString::fromStdString(kept.string() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, PlotCommandTest,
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

// The command's SVG of a shared recording is the golden file, byte for
// byte, which the layout's tests hold every platform to as well.
TEST(PlotCommandSvgTest, SharedRecordingIsTheGoldenFile) {
  VESK_NEEDS_PUBLIC_DATA();
  test_support::ScratchDir dir;
  fs::copy_file(test_support::PublicData("rest_rri.txt"), dir / "rest_rri.txt");
  const Outcome o = RunTool(dir.path(), VESK_RESAMPLE_EXE,
                            "--unit ms --rate 4 -o out.txt --plot rest.svg rest_rri.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string svg = test_support::ReadBytes(dir / "rest.svg");
  EXPECT_TRUE(svg == testing::Golden("rest_rri.svg", svg))
      << "the command's SVG differs from plot/tests/golden/rest_rri.svg";
}

// A Japanese file name is the picture's title, drawn in a Japanese font.
TEST(PlotCommandSvgTest, JapaneseNameInTheTitle) {
  VESK_NEEDS_PUBLIC_DATA();
  test_support::ScratchDir dir;
  fs::copy_file(test_support::PublicData("rest_rri.txt"), dir / "心拍データ.txt");
  const Outcome o = RunTool(dir.path(), VESK_RESAMPLE_EXE,
                            "--unit ms --rate 4 -o out.txt --plot 心拍.svg --plot-size 800x450 "
                            "心拍データ.txt");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string svg = test_support::ReadBytes(dir / "心拍.svg");
  EXPECT_NE(svg.find("<title>心拍データ.txt</title>"), std::string::npos);
  EXPECT_NE(svg.find("Noto Sans CJK JP"), std::string::npos);
  EXPECT_NE(svg.find(">心拍データ</text>"), std::string::npos);
  ASSERT_EQ(RunTool(dir.path(), VESK_RESAMPLE_EXE,
                    "--unit ms --rate 4 -o out2.txt --plot 心拍.png --plot-size 800x450 "
                    "心拍データ.txt")
                .status,
            0);
  fs::copy_file(dir / "心拍.png", fs::path(VESK_PLOTS_DIR) / "japanese-title.png",
                fs::copy_options::overwrite_existing);
}

// Without libvesk-plot beside it, the command still resamples, computes
// spectra and writes SVG pictures; a PNG says what is missing.
TEST(PlotModuleTest, MissingModuleIsReportedAndNothingElseNeedsIt) {
  VESK_NEEDS_PUBLIC_DATA();
  test_support::ScratchDir dir;
  fs::copy_file(VESK_RESAMPLE_EXE, dir / "vesk-resample");
  fs::copy_file(test_support::PublicData("rest_rri.txt"), dir / "rest_rri.txt");
  const std::string exe = (dir / "vesk-resample").string();

  Outcome o =
      RunTool(dir.path(), exe, "--unit ms --rate 4 -o out.txt --spectrum s.json rest_rri.txt");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(dir / "s.json"));
  o = RunTool(dir.path(), exe, "--unit ms --rate 4 -o out1.txt --plot p.svg rest_rri.txt");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists(dir / "p.svg"));

  o = RunTool(dir.path(), exe, "--unit ms --rate 4 -o out2.txt --plot p.png rest_rri.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("needs the drawing module libvesk-plot.so, which is not installed"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(dir / "p.png"));
  ExpectNoTemporaryFiles(dir.path());
}

// A truncated module is refused with a message before it is loaded: no
// fault when its missing pages would be touched, and no file left.
TEST(PlotModuleTest, TruncatedModuleIsRefused) {
  VESK_NEEDS_PUBLIC_DATA();
  const std::string module = test_support::ReadBytes(VESK_PLOT_MODULE);
  ASSERT_GT(module.size(), 100'000u);
  for (const std::size_t keep : {module.size() / 2, module.size() - 4096, std::size_t{40}}) {
    SCOPED_TRACE(keep);
    test_support::ScratchDir dir;
    fs::copy_file(VESK_RESAMPLE_EXE, dir / "vesk-resample");
    test_support::WriteBytes(dir / VESK_PLOT_MODULE_NAME, module.substr(0, keep));
    fs::copy_file(test_support::PublicData("rest_rri.txt"), dir / "rest_rri.txt");
    const Outcome o = RunTool(dir.path(), (dir / "vesk-resample").string(),
                              "--unit ms --rate 4 -o out.txt --plot p.png rest_rri.txt");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("rest_rri.txt: cannot draw p.png: the drawing module"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("is damaged (truncated"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(dir / "out.txt"));
    EXPECT_FALSE(fs::exists(dir / "p.png"));
    ExpectNoTemporaryFiles(dir.path());
  }
}

#endif  // VESK_HAVE_SPECTRUM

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
}  // namespace vesk::plot

int main(int argc, char** argv) {
  // For QSvgRenderer's text and the fonts' metrics, without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
