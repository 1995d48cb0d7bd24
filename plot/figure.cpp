// The picture: layout, axes, the tachogram and the spectrum. See figure.h.

#include "plot/figure.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::plot {
namespace {

constexpr double kBandEdges[] = {0.0, 0.04, 0.15, 0.4};
constexpr const char* kBandNames[] = {"VLF", "LF", "HF"};
const QColor kBandColours[] = {QColor(150, 150, 160), QColor(70, 120, 200), QColor(60, 160, 90)};
const QColor kInk(40, 40, 45);
const QColor kGrid(225, 225, 230);
const QColor kCurve(30, 90, 170);
const QColor kBeat(20, 20, 20);
const QColor kFlag(210, 40, 40);

// A linear map from a range of values onto a range of pixels.
struct Axis {
  double lo, hi;    // values
  double from, to;  // pixels
  double operator()(double v) const { return from + (v - lo) / (hi - lo) * (to - from); }
};

// Ticks at 1, 2, 2.5 or 5 times a power of ten, about `count` of them.
std::vector<double> Ticks(double lo, double hi, int count, double* stepOut) {
  const double raw = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power * 10.0;
  for (const double m : {1.0, 2.0, 2.5, 5.0}) {
    if (raw <= m * power) {
      step = m * power;
      break;
    }
  }
  std::vector<double> ticks;
  for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) {
    ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
  }
  *stepOut = step;
  return ticks;
}

// As many decimals as the step needs.
QString TickText(double value, double step) {
  int decimals = 0;
  for (double scaled = step; decimals < 6 && std::abs(scaled - std::round(scaled)) > 1e-6 * scaled;
       scaled *= 10.0) {
    ++decimals;
  }
  return QString::number(value, 'f', decimals);
}

// A power as people read it: whole numbers from 100, three digits below.
QString PowerText(double value) {
  if (std::abs(value) >= 100.0) return QString::number(value, 'f', 0);
  return QString::number(value, 'g', 3);
}

struct TimeScale {
  double seconds;  // seconds per axis unit
  const char* name;
};

// Seconds up to 5 minutes, minutes up to 3 hours, hours beyond.
TimeScale TimeScaleFor(double span) {
  if (span <= 300.0) return {1.0, "s"};
  if (span <= 3.0 * 3600.0) return {60.0, "min"};
  return {3600.0, "h"};
}

class Drawer {
 public:
  Drawer(QPainter& p, const QRectF& area, const VeskPlotInput& in) : p_(p), area_(area), in_(in) {
    em_ = std::max(11.0, std::min(area.height() / 900.0, area.width() / 1200.0) * 17.0);
  }

  void Draw() {
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setRenderHint(QPainter::TextAntialiasing, true);
    p_.fillRect(area_, Qt::white);

    const double top = area_.top() + 2.6 * em_;
    const double left = area_.left() + 5.5 * em_;
    const double right = area_.right() - 1.5 * em_;
    const double gap = 4.2 * em_;
    const double bottom = area_.bottom() - 3.2 * em_;
    const double split = top + (bottom - top - gap) * 0.55;
    DrawTitle();
    DrawTachogram(QRectF(QPointF(left, top), QPointF(right, split)));
    DrawSpectrum(QRectF(QPointF(left, split + gap), QPointF(right, bottom)));
    p_.restore();
  }

 private:
  QFont Font(double scale, bool bold = false) const {
    QFont f("DejaVu Sans");
    f.setPixelSize(static_cast<int>(std::lround(em_ * scale)));
    f.setBold(bold);
    return f;
  }

  void Text(const QPointF& at, const QString& text, int flags, double scale = 1.0,
            bool bold = false, const QColor& colour = kInk) {
    p_.setFont(Font(scale, bold));
    p_.setPen(colour);
    const QFontMetricsF m(p_.font());
    QRectF box(0, 0, m.horizontalAdvance(text) + 2.0, m.height());
    // Anchor the box at `at` by the alignment flags.
    double x = at.x(), y = at.y();
    if (flags & Qt::AlignHCenter) x -= box.width() / 2.0;
    if (flags & Qt::AlignRight) x -= box.width();
    if (flags & Qt::AlignVCenter) y -= box.height() / 2.0;
    if (flags & Qt::AlignBottom) y -= box.height();
    box.moveTo(x, y);
    p_.drawText(box, static_cast<int>(flags & (Qt::AlignHorizontal_Mask)) | Qt::AlignVCenter, text);
  }

  void DrawTitle() {
    const double span = in_.beat_count > 0 ? in_.beat_times[in_.beat_count - 1] : 0.0;
    const TimeScale scale = TimeScaleFor(span);
    std::size_t flagged = 0;
    for (std::size_t i = 0; in_.flags != nullptr && i < in_.beat_count; ++i)
      flagged += in_.flags[i] != 0;
    QString line = QString::fromUtf8(in_.title) +
                   QStringLiteral("  —  %1 beats over %2 %3, resampled at %4 Hz")
                       .arg(in_.beat_count)
                       .arg(span / scale.seconds, 0, 'f', 1)
                       .arg(QString::fromLatin1(scale.name))
                       .arg(in_.rate, 0, 'g', 6);
    if (in_.flags != nullptr) line += QStringLiteral(", %1 flagged").arg(flagged);
    Text(QPointF(area_.left() + 1.5 * em_, area_.top() + 0.5 * em_), line, Qt::AlignLeft, 1.15,
         true);
    titleRight_ =
        area_.left() + 1.5 * em_ + QFontMetricsF(Font(1.15, true)).horizontalAdvance(line);
  }

  // Frame, grid, ticks and axis titles of a panel.
  void DrawAxes(const QRectF& box, const Axis& x, const Axis& y, const QString& xTitle,
                const QString& yTitle, int xCount, int yCount) {
    double xStep = 0.0, yStep = 0.0;
    const std::vector<double> xTicks = Ticks(x.lo, x.hi, xCount, &xStep);
    const std::vector<double> yTicks = Ticks(y.lo, y.hi, yCount, &yStep);
    p_.setPen(QPen(kGrid, 1.0));
    for (const double t : xTicks)
      p_.drawLine(QPointF(x(t), box.top()), QPointF(x(t), box.bottom()));
    for (const double t : yTicks)
      p_.drawLine(QPointF(box.left(), y(t)), QPointF(box.right(), y(t)));
    p_.setPen(QPen(kInk, 1.2));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(box);
    for (const double t : xTicks) {
      p_.setPen(QPen(kInk, 1.2));
      p_.drawLine(QPointF(x(t), box.bottom()), QPointF(x(t), box.bottom() + 0.35 * em_));
      Text(QPointF(x(t), box.bottom() + 0.45 * em_), TickText(t, xStep),
           Qt::AlignHCenter | Qt::AlignTop, 0.85);
    }
    for (const double t : yTicks) {
      p_.setPen(QPen(kInk, 1.2));
      p_.drawLine(QPointF(box.left() - 0.35 * em_, y(t)), QPointF(box.left(), y(t)));
      Text(QPointF(box.left() - 0.5 * em_, y(t)), TickText(t, yStep),
           Qt::AlignRight | Qt::AlignVCenter, 0.85);
    }
    Text(QPointF(box.center().x(), box.bottom() + 1.75 * em_), xTitle,
         Qt::AlignHCenter | Qt::AlignTop);
    p_.save();
    p_.translate(area_.left() + 0.4 * em_, box.center().y());
    p_.rotate(-90.0);
    Text(QPointF(0.0, 0.0), yTitle, Qt::AlignHCenter | Qt::AlignTop);
    p_.restore();
  }

  // The resampled curve as a polyline. Where samples crowd the width (a
  // long recording), each pixel column keeps only its first, lowest,
  // highest and last sample, which draws the same line with far fewer
  // points.
  QPolygonF Curve(const Axis& x, const Axis& y, double secondsPerUnit) const {
    QPolygonF curve;
    const auto px = [&](std::size_t j) { return x(in_.sample_times[j] / secondsPerUnit); };
    if (static_cast<double>(in_.sample_count) <= 4.0 * (x.to - x.from)) {
      curve.reserve(static_cast<qsizetype>(in_.sample_count));
      for (std::size_t j = 0; j < in_.sample_count; ++j) curve << QPointF(px(j), y(in_.samples[j]));
      return curve;
    }
    for (std::size_t j = 0; j < in_.sample_count;) {
      const double column = std::floor(px(j));
      std::size_t lo = j, hi = j, end = j;
      while (end < in_.sample_count && std::floor(px(end)) == column) {
        if (in_.samples[end] < in_.samples[lo]) lo = end;
        if (in_.samples[end] > in_.samples[hi]) hi = end;
        ++end;
      }
      curve << QPointF(px(j), y(in_.samples[j]));
      if (lo < hi) {
        curve << QPointF(px(lo), y(in_.samples[lo])) << QPointF(px(hi), y(in_.samples[hi]));
      } else {
        curve << QPointF(px(hi), y(in_.samples[hi])) << QPointF(px(lo), y(in_.samples[lo]));
      }
      curve << QPointF(px(end - 1), y(in_.samples[end - 1]));
      j = end;
    }
    return curve;
  }

  void DrawTachogram(const QRectF& box) {
    const QString unit = QString::fromUtf8(in_.unit);
    if (in_.beat_count == 0) return;
    const double t1 = in_.beat_times[in_.beat_count - 1];
    const TimeScale scale = TimeScaleFor(t1);
    double lo = in_.intervals[0], hi = in_.intervals[0];
    for (std::size_t i = 0; i < in_.beat_count; ++i) {
      lo = std::min(lo, in_.intervals[i]);
      hi = std::max(hi, in_.intervals[i]);
    }
    for (std::size_t j = 0; j < in_.sample_count; ++j) {
      lo = std::min(lo, in_.samples[j]);
      hi = std::max(hi, in_.samples[j]);
    }
    const double pad = hi > lo ? (hi - lo) * 0.06 : std::max(1.0, std::abs(hi) * 0.05);
    // Time runs from the start of the recording, before the first beat.
    const Axis x{0.0, std::max(t1, 1e-9) / scale.seconds, box.left(), box.right()};
    const Axis y{lo - pad, hi + pad, box.bottom(), box.top()};
    DrawAxes(box, x, y, QStringLiteral("Time (%1)").arg(QString::fromLatin1(scale.name)),
             QStringLiteral("R-R interval (%1)").arg(unit), 12, 6);

    p_.save();
    p_.setClipRect(box);
    // Dots shrink as beats crowd the width.
    const double perPixel = static_cast<double>(in_.beat_count) / box.width();
    const double radius = em_ * (perPixel < 0.5 ? 0.22 : perPixel < 3.0 ? 0.14 : 0.09);
    p_.setPen(Qt::NoPen);
    p_.setBrush(kBeat);
    for (std::size_t i = 0; i < in_.beat_count; ++i) {
      p_.drawEllipse(QPointF(x(in_.beat_times[i] / scale.seconds), y(in_.intervals[i])), radius,
                     radius);
    }
    // The curve over the dots, so that it stays visible where beats crowd.
    p_.setPen(QPen(kCurve, std::max(1.0, em_ / 12.0)));
    p_.setBrush(Qt::NoBrush);
    p_.drawPolyline(Curve(x, y, scale.seconds));
    std::size_t flagged = 0;
    p_.setPen(QPen(kFlag, std::max(1.5, em_ / 8.0)));
    p_.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; in_.flags != nullptr && i < in_.beat_count; ++i) {
      if (in_.flags[i] == 0) continue;
      ++flagged;
      p_.drawEllipse(QPointF(x(in_.beat_times[i] / scale.seconds), y(in_.intervals[i])), 0.45 * em_,
                     0.45 * em_);
    }
    p_.restore();

    // The legend beside the title, or inside the panel's top right corner
    // when the two would meet.
    std::vector<std::pair<QString, int>> entries = {
        {QStringLiteral("R-R intervals at their beats"), 0},
        {QStringLiteral("resampled, %1 Hz").arg(in_.rate, 0, 'g', 6), 1}};
    if (flagged > 0) entries.push_back({QStringLiteral("flagged (%1)").arg(flagged), 2});
    const QFontMetricsF m(Font(0.85));
    double width = 0.0;
    for (const auto& e : entries) width += m.horizontalAdvance(e.first) + 3.2 * em_;
    if (box.right() - width > titleRight_ + 1.5 * em_) {
      DrawLegend(QPointF(box.right(), area_.top() + 0.5 * em_ + 0.7 * em_), entries);
    } else {
      const QPointF end(box.right() - 0.6 * em_, box.top() + 1.0 * em_);
      p_.setPen(Qt::NoPen);
      p_.setBrush(QColor(255, 255, 255, 220));
      p_.drawRect(
          QRectF(end.x() - width - 0.2 * em_, box.top() + 0.3 * em_, width + 0.6 * em_, 1.4 * em_));
      DrawLegend(end, entries);
    }
  }

  // One row of legend entries that ends at `end` (right, vertical centre).
  void DrawLegend(const QPointF& end, const std::vector<std::pair<QString, int>>& entries) {
    p_.setFont(Font(0.85));
    const QFontMetricsF m(p_.font());
    double x = end.x();
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      x -= m.horizontalAdvance(e->first) + 0.2 * em_;
      Text(QPointF(x, end.y()), e->first, Qt::AlignLeft | Qt::AlignVCenter, 0.85);
      const QPointF mark(x - 1.0 * em_, end.y());
      if (e->second == 0) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(kBeat);
        p_.drawEllipse(mark, 0.22 * em_, 0.22 * em_);
      } else if (e->second == 1) {
        p_.setPen(QPen(kCurve, std::max(1.5, em_ / 8.0)));
        p_.drawLine(mark - QPointF(0.6 * em_, 0.0), mark + QPointF(0.6 * em_, 0.0));
      } else {
        p_.setPen(QPen(kFlag, std::max(1.5, em_ / 8.0)));
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(mark, 0.45 * em_, 0.45 * em_);
      }
      x -= 3.0 * em_;
    }
  }

  void DrawSpectrum(const QRectF& box) {
    const QString unit = QString::fromUtf8(in_.unit);
    const double fMax = std::min(0.5, in_.bin_count > 0 ? in_.frequency[in_.bin_count - 1] : 0.5);
    double pMax = 0.0;
    for (std::size_t k = 0; k < in_.bin_count && in_.frequency[k] <= fMax; ++k)
      pMax = std::max(pMax, in_.power[k]);
    if (!(pMax > 0.0)) pMax = 1.0;
    const Axis x{0.0, fMax, box.left(), box.right()};
    // Room above the highest peak for the three lines of band labels.
    const double labels = std::min(0.5, 4.3 * em_ / box.height());
    const Axis y{0.0, pMax / (1.0 - labels), box.bottom(), box.top()};

    // The bands: a light column each, the density under the curve filled.
    p_.save();
    p_.setClipRect(box);
    for (int b = 0; b < 3; ++b) {
      QColor light = kBandColours[b];
      light.setAlpha(28);
      p_.fillRect(
          QRectF(QPointF(x(kBandEdges[b]), box.top()), QPointF(x(kBandEdges[b + 1]), box.bottom())),
          light);
    }
    p_.restore();
    QString yTitle = QStringLiteral("Power spectral density (") + unit + QStringLiteral("²/Hz)");
    if (QFontMetricsF(Font(1.0)).horizontalAdvance(yTitle) > box.height()) {
      yTitle = QStringLiteral("PSD (") + unit + QStringLiteral("²/Hz)");
    }
    DrawAxes(box, x, y, QStringLiteral("Frequency (Hz)"), yTitle, 10, 5);
    p_.save();
    p_.setClipRect(box);
    for (int b = 0; b < 3; ++b) {
      QPolygonF area;
      for (std::size_t k = 0; k < in_.bin_count; ++k) {
        const double f = in_.frequency[k];
        if (f < kBandEdges[b] || f >= kBandEdges[b + 1]) continue;
        if (area.isEmpty()) area << QPointF(x(f), y(0.0));
        area << QPointF(x(f), y(in_.power[k]));
      }
      if (area.size() < 2) continue;
      area << QPointF(area.back().x(), y(0.0));
      QColor fill = kBandColours[b];
      fill.setAlpha(110);
      p_.setPen(Qt::NoPen);
      p_.setBrush(fill);
      p_.drawPolygon(area);
    }
    QPolygonF curve;
    for (std::size_t k = 0; k < in_.bin_count && in_.frequency[k] <= fMax; ++k) {
      curve << QPointF(x(in_.frequency[k]), y(in_.power[k]));
    }
    p_.setPen(QPen(kInk, std::max(1.2, em_ / 10.0)));
    p_.setBrush(Qt::NoBrush);
    p_.drawPolyline(curve);
    p_.restore();

    // The band powers, at the top of each band.
    const double powers[] = {in_.vlf, in_.lf, in_.hf};
    const double sum = in_.lf + in_.hf;
    for (int b = 0; b < 3; ++b) {
      const double left = x(kBandEdges[b]), right = x(std::min(kBandEdges[b + 1], fMax));
      const QString power = PowerText(powers[b]) + QStringLiteral(" ") + unit + QStringLiteral("²");
      // Centred in the band, or from its left edge when the band is too
      // narrow for the text (VLF on a small picture).
      double at = (left + right) / 2.0;
      Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop;
      if (QFontMetricsF(Font(0.9)).horizontalAdvance(power) > right - left - 0.4 * em_) {
        at = left + 0.3 * em_;
        align = Qt::AlignLeft | Qt::AlignTop;
      }
      const QColor dark = kBandColours[b].darker(140);
      Text(QPointF(at, box.top() + 0.4 * em_), QString::fromLatin1(kBandNames[b]), align, 1.0, true,
           dark);
      Text(QPointF(at, box.top() + 1.7 * em_), power, align, 0.9, false, dark);
      if (b > 0 && sum > 0.0) {
        Text(QPointF(at, box.top() + 2.9 * em_),
             QStringLiteral("%1 n.u.").arg(100.0 * powers[b] / sum, 0, 'f', 1), align, 0.9, false,
             dark);
      }
    }
    const QString ratio = std::isnan(in_.lf_hf)
                              ? QStringLiteral("LF/HF: none")
                              : QStringLiteral("LF/HF %1").arg(in_.lf_hf, 0, 'f', 2);
    Text(QPointF(box.right() - 0.8 * em_, box.top() + 0.4 * em_), ratio,
         Qt::AlignRight | Qt::AlignTop, 1.0, true);
    Text(QPointF(box.right() - 0.8 * em_, box.top() + 1.7 * em_),
         QStringLiteral("total ") + PowerText(in_.vlf + in_.lf + in_.hf) + QStringLiteral(" ") +
             unit + QStringLiteral("²"),
         Qt::AlignRight | Qt::AlignTop, 0.9);
  }

  QPainter& p_;
  QRectF area_;
  const VeskPlotInput& in_;
  double em_;
  double titleRight_ = 0.0;
};

}  // namespace

void DrawFigure(QPainter& painter, const QRectF& area, const VeskPlotInput& input) {
  Drawer(painter, area, input).Draw();
}

}  // namespace vesk::plot
