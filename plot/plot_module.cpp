// libvesk-plot: the Qt renderer of the display list into a PNG image, as a
// module that vesk-resample loads only when it draws a PNG. It makes sure
// a Qt GUI application exists (on the offscreen platform, so no display is
// needed), draws the list with QPainter and hands the PNG bytes back. See
// vesk_plot.h.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "plot/list_check.h"
#include "plot/shapes.h"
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
// with its own application keeps it.
void MakeApplication() {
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

// The pictures of a batch are drawn on several threads at once, each into
// an image of its own: the application is made once, by vesk_plot_prepare
// on the main thread or else by the first to draw, while the others wait
// for it. (Made on a worker that ends before the process does, it would be
// destroyed at the exit on another thread than its own, which Qt does not
// survive.)
void EnsureApplication() {
  static std::once_flag once;
  std::call_once(once, MakeApplication);
}

double Px(std::int32_t v) { return static_cast<double>(v) / VESK_PLOT_SCALE; }
QPointF Pt(const VeskPlotPoint& p) { return {Px(p.x), Px(p.y)}; }
QColor Colour(std::uint32_t argb) { return QColor::fromRgba(argb); }

// DejaVu Sans as the layout measured it: no kerning, no hinting that
// would move glyphs to whole pixels. Fallback runs: a Japanese font.
QFont FontFor(const VeskPlotItem& item) {
  QFont f;
  if (item.style & VESK_PLOT_TEXT_FALLBACK) {
    f.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAexGothic"),
                   QStringLiteral("IPAGothic"), QStringLiteral("TakaoGothic"),
                   QStringLiteral("VL Gothic")});
  } else {
    f.setFamilies({QStringLiteral("DejaVu Sans")});
  }
  f.setPixelSize(item.h / VESK_PLOT_SCALE);
  f.setBold((item.style & VESK_PLOT_TEXT_BOLD) != 0);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void DrawMarks(QPainter& p, const VeskPlotItem& item, const VeskPlotPoint* centres) {
  const double r = Px(item.w);
  const bool filled = item.line == 0 && item.style != VESK_PLOT_CROSS;
  if (filled) {
    p.setPen(Qt::NoPen);
    p.setBrush(Colour(item.colour));
  } else {
    p.setPen(QPen(Colour(item.colour), Px(item.line), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
  }
  const std::vector<VeskPlotPoint> corners = ShapeCorners(item.style, item.w);
  for (std::uint32_t k = 0; k < item.count; ++k) {
    const VeskPlotPoint& c = centres[k];
    if (item.style == VESK_PLOT_CIRCLE) {
      p.drawEllipse(Pt(c), r, r);
    } else if (item.style == VESK_PLOT_CROSS) {
      for (std::size_t e = 0; e + 1 < corners.size(); e += 2) {
        p.drawLine(QPointF(Px(c.x + corners[e].x), Px(c.y + corners[e].y)),
                   QPointF(Px(c.x + corners[e + 1].x), Px(c.y + corners[e + 1].y)));
      }
    } else {
      QPolygonF shape;
      for (const VeskPlotPoint& o : corners) shape << QPointF(Px(c.x + o.x), Px(c.y + o.y));
      p.drawPolygon(shape);
    }
  }
}

void Draw(QPainter& p, const VeskPlotList& list) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const auto points = [&](const VeskPlotItem& item) {
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(item.count));
    for (std::uint32_t k = 0; k < item.count; ++k) poly << Pt(list.points[item.first + k]);
    return poly;
  };
  for (std::size_t n = 0; n < list.item_count; ++n) {
    const VeskPlotItem& item = list.items[n];
    const QColor colour = Colour(item.colour);
    switch (item.kind) {
      case VESK_PLOT_RECT: {
        const QRectF r(Px(item.x), Px(item.y), Px(item.w), Px(item.h));
        if (item.line == 0) {
          p.fillRect(r, colour);
        } else {
          p.setPen(QPen(colour, Px(item.line), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
          p.setBrush(Qt::NoBrush);
          p.drawRect(r);
        }
        break;
      }
      case VESK_PLOT_POLYLINE: {
        p.setPen(QPen(colour, Px(item.line), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // In pieces: Qt strokes a wide line into one outline and fills it,
        // which for a curve that doubles back on itself in every pixel
        // column (a long recording) costs seconds in one piece and
        // milliseconds in short ones. Round caps join the pieces as round
        // joins would.
        const QPolygonF all = points(item);
        constexpr qsizetype kPiece = 8;
        for (qsizetype at = 0; at + 1 < all.size(); at += kPiece) {
          const qsizetype count = std::min(kPiece + 1, all.size() - at);
          p.drawPolyline(all.constData() + at, static_cast<int>(count));
        }
        break;
      }
      case VESK_PLOT_POLYGON:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(points(item), Qt::WindingFill);
        break;
      case VESK_PLOT_LINES: {
        p.setPen(QPen(colour, Px(item.line), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        const QPolygonF ends = points(item);
        std::vector<QLineF> lines;
        for (qsizetype k = 0; k + 1 < ends.size(); k += 2) lines.emplace_back(ends[k], ends[k + 1]);
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
        break;
      }
      case VESK_PLOT_MARKS: DrawMarks(p, item, list.points + item.first); break;
      case VESK_PLOT_ELLIPSE:
        p.save();
        p.translate(Px(item.x), Px(item.y));
        p.rotate(item.style);
        p.setPen(QPen(colour, Px(item.line)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), Px(item.w), Px(item.h));
        p.restore();
        break;
      case VESK_PLOT_TEXT: {
        const QString text = QString::fromUtf8(list.text + item.first, item.count);
        const int anchor = item.style & VESK_PLOT_ANCHOR_MASK;
        // From where the layout's measure puts the start.
        const double start = -Px(item.w) * anchor / 2.0;
        p.save();
        p.translate(Px(item.x), Px(item.y));
        if (item.style & VESK_PLOT_TEXT_UPWARDS) p.rotate(-90.0);
        p.setFont(FontFor(item));
        p.setPen(colour);
        p.drawText(QPointF(start, 0.0), text);
        p.restore();
        break;
      }
      case VESK_PLOT_CLIP:
        if (item.w > 0 && item.h > 0) {
          p.setClipRect(QRectF(Px(item.x), Px(item.y), Px(item.w), Px(item.h)));
        } else {
          p.setClipping(false);
        }
        break;
      default: break;
    }
  }
}

int Fail(char* message, std::size_t size, const std::string& text) {
  if (message != nullptr && size > 0) std::snprintf(message, size, "%s", text.c_str());
  return 1;
}

}  // namespace
}  // namespace vesk::plot

extern "C" __attribute__((visibility("default"))) int vesk_plot_prepare(void) {
  vesk::plot::EnsureApplication();
  return 0;
}

extern "C" __attribute__((visibility("default"))) int vesk_plot_png(const VeskPlotList* list,
                                                                    VeskPlotSinkFn sink,
                                                                    void* context, char* message,
                                                                    std::size_t message_size) {
  using namespace vesk::plot;
  if (const char* problem = vesk_plot_list_problem(list)) {
    return Fail(message, message_size, problem);
  }
  if (sink == nullptr) return Fail(message, message_size, "nowhere to write");
  EnsureApplication();
  QImage image(list->width, list->height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return Fail(message, message_size, "out of memory for the image");
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    Draw(painter, *list);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG")) {
    return Fail(message, message_size, "the PNG could not be made");
  }
  if (sink(context, bytes.constData(), static_cast<std::size_t>(bytes.size())) != 0) {
    return Fail(message, message_size, "write error");
  }
  return 0;
}
