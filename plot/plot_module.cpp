// libvesk-plot's entry point: checks its input, makes sure a Qt GUI
// application exists (on the offscreen platform, so no display is needed),
// and draws into a PNG image or an SVG file. See vesk_plot.h.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgGenerator>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plot/figure.h"
#include "plot/vesk_plot.h"

namespace vesk::plot {
namespace {

// Qt's chatter stays quiet; its errors reach standard error.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "vesk-plot: %s\n", text.toLocal8Bit().constData());
  }
}

QGuiApplication* ownApplication = nullptr;

// A program of its own (a command line tool) has no application yet: one
// is made on the offscreen platform and ended when the process exits, before
// Qt's own libraries are unloaded, so that it releases its fonts. A program
// with its own application (the dialog) keeps it.
void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  qInstallMessageHandler(QuietMessages);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "vesk-plot";
  static char* argv[] = {name, nullptr};
  ownApplication = new QGuiApplication(argc, argv);
  std::atexit([] {
    delete ownApplication;
    ownApplication = nullptr;
  });
}

bool Finite(const double* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// The first thing wrong with `in`, or "" when it can be drawn.
std::string Problem(const VeskPlotInput& in) {
  if (in.abi_version != VESK_PLOT_ABI_VERSION) {
    return "interface version " + std::to_string(in.abi_version) + ", this module has " +
           std::to_string(VESK_PLOT_ABI_VERSION);
  }
  if (in.path == nullptr || in.title == nullptr || in.unit == nullptr)
    return "no path, title or unit";
  if (in.format != VESK_PLOT_PNG && in.format != VESK_PLOT_SVG) return "unknown format";
  if (in.width < 640 || in.height < 360 || in.width > 16384 || in.height > 16384)
    return "size out of range";
  if (in.beat_count < 2 || in.sample_count < 1 || in.bin_count < 2) return "nothing to draw";
  if (in.beat_times == nullptr || in.intervals == nullptr || in.sample_times == nullptr ||
      in.samples == nullptr || in.frequency == nullptr || in.power == nullptr) {
    return "missing data";
  }
  if (!Finite(in.beat_times, in.beat_count) || !Finite(in.intervals, in.beat_count) ||
      !Finite(in.samples, in.sample_count) || !Finite(in.power, in.bin_count) ||
      !Finite(in.frequency, in.bin_count) || !(in.rate > 0.0)) {
    return "values that are not finite, or no rate";
  }
  return "";
}

int Fail(char* message, std::size_t size, const std::string& text) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "%s", text.c_str());
  return 1;
}

}  // namespace
}  // namespace vesk::plot

extern "C" __attribute__((visibility("default"))) int vesk_plot_draw(const VeskPlotInput* input,
                                                                     char* message,
                                                                     std::size_t message_size) {
  using namespace vesk::plot;
  if (input == nullptr) return Fail(message, message_size, "no input");
  const VeskPlotInput& in = *input;
  if (const std::string problem = Problem(in); !problem.empty()) {
    return Fail(message, message_size, problem);
  }
  EnsureApplication();
  const QString path = QString::fromLocal8Bit(in.path);
  const QRectF area(0.0, 0.0, in.width, in.height);

  if (in.format == VESK_PLOT_SVG) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(in.width, in.height));
    svg.setViewBox(area);
    svg.setResolution(96);  // CSS pixels: browsers show it at width x height
    svg.setTitle(QString::fromUtf8(in.title));
    svg.setDescription(QStringLiteral("R-R intervals, their resampling and power spectrum"));
    QPainter painter;
    if (!painter.begin(&svg)) return Fail(message, message_size, "cannot write the SVG file");
    DrawFigure(painter, area, in);
    if (!painter.end()) return Fail(message, message_size, "cannot write the SVG file");
    return 0;
  }

  QImage image(in.width, in.height, QImage::Format_RGB32);
  if (image.isNull()) return Fail(message, message_size, "out of memory for the image");
  {
    QPainter painter(&image);
    DrawFigure(painter, area, in);
  }
  if (!image.save(path, "PNG")) return Fail(message, message_size, "cannot write the PNG file");
  return 0;
}
