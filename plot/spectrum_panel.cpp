// The spectrum panel. See spectrum_panel.h.

#include "plot/spectrum_panel.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "plot/marks.h"

namespace vesk::plot {
namespace {

constexpr const char* kBandNames[] = {"VLF", "LF", "HF"};
constexpr Colour kBandColours[] = {Rgb(150, 150, 160), Rgb(70, 120, 200), Rgb(60, 160, 90)};
constexpr Colour kBandText[] = {Rgb(107, 107, 114), Rgb(50, 86, 143), Rgb(43, 114, 64)};

}  // namespace

SpectrumPanel::SpectrumPanel(const PictureSpectrum& spectrum, std::string unit, double height)
    : s_(spectrum), unit_(std::move(unit)), height_(height) {
  double pMax = 0.0;
  for (std::size_t k = 0; k < s_.frequency.size() && s_.frequency[k] <= fMax_; ++k) {
    pMax = std::max(pMax, s_.power[k]);
  }
  pMax_ = pMax > 0.0 ? pMax : 1.0;
}

double SpectrumPanel::Top(double em, bool ratioLow) const {
  const double reserved = std::min(0.6, (ratioLow ? 6.9 : 4.3) * em / height_);
  return pMax_ / (1.0 - reserved);
}

double SpectrumPanel::LabelsWidth(const Canvas& canvas) const {
  return std::max(canvas.LabelsWidth(Ticks(canvas.em(), false)),
                  canvas.LabelsWidth(Ticks(canvas.em(), true)));
}

void SpectrumPanel::Draw(Canvas& canvas, const Box& box) const {
  DisplayList& list = canvas.list();
  const double em = canvas.em();
  const Scale x{0.0, fMax_, box.left, box.right};
  const int nameSize = canvas.AxisSize(), powerSize = canvas.Size(0.9);

  // ---- The band labels: centred in their band, or from its left edge
  // when the band is too narrow for them, in any case clear of the band
  // before. LF/HF and the total at the top right, or under the band labels
  // when they would meet the HF labels.
  struct Label {
    double at;
    int anchor;
    double right;
  };
  Label labels[3];
  std::string powerTexts[3], nuTexts[3];
  double previous = box.left;
  for (int b = 0; b < 3; ++b) {
    const PictureBand& band = s_.bands[b];
    const double l = x(band.lo), r = x(std::min(band.hi, fMax_));
    powerTexts[b] = band.power ? PowerText(*band.power) + " " + unit_ + "²" : "—";
    if (band.nu) nuTexts[b] = FixedText(*band.nu, 1) + " n.u.";
    const double w =
        std::max({TextWidth(kBandNames[b], nameSize, Weight::Bold),
                  TextWidth(powerTexts[b], powerSize), TextWidth(nuTexts[b], powerSize)});
    if (w <= r - l - 0.4 * em && (l + r - w) / 2.0 >= previous + 0.6 * em) {
      labels[b] = {(l + r) / 2.0, VESK_PLOT_ANCHOR_MIDDLE, (l + r + w) / 2.0};
    } else {
      const double start = std::max(l + 0.3 * em, previous + 0.6 * em);
      labels[b] = {start, VESK_PLOT_ANCHOR_START, start + w};
    }
    previous = labels[b].right;
  }
  const std::string ratio = s_.lfHf ? "LF/HF " + FixedText(*s_.lfHf, 2) : "LF/HF: none";
  const std::string total = s_.total ? "total " + PowerText(*s_.total) + " " + unit_ + "²" : "total —";
  const double ratioWidth =
      std::max(TextWidth(ratio, nameSize, Weight::Bold), TextWidth(total, powerSize));
  const double ratioRight = box.right - 0.8 * em;
  const bool ratioLow = labels[2].right + 0.8 * em > ratioRight - ratioWidth;
  const double ratioTop = box.top + (ratioLow ? 4.3 * em : 0.0);

  const AxisTicks yt = Ticks(em, ratioLow);
  const Scale y{0.0, Top(em, ratioLow), box.bottom, box.top};

  // ---- The curve within the panel, and each band's edges on whole
  // pixels, where neighbouring bands meet without a seam.
  std::size_t bins = 0;
  while (bins < s_.frequency.size() && s_.frequency[bins] <= fMax_) ++bins;
  const std::vector<Point> curve = ColumnCurve(bins, [&](std::size_t k) {
    return Point{x(s_.frequency[k]), y(s_.power[k])};
  });
  const auto curveAt = [&](double px) {
    if (px <= curve.front().x) return curve.front().y;
    if (px >= curve.back().x) return curve.back().y;
    const auto it = std::lower_bound(curve.begin(), curve.end(), px,
                                     [](const Point& p, double v) { return p.x < v; });
    const Point& b = *it;
    const Point& a = *(it - 1);
    return b.x == a.x ? b.y : a.y + (b.y - a.y) * ((px - a.x) / (b.x - a.x));
  };
  double lefts[3], rights[3];
  for (int b = 0; b < 3; ++b) {
    lefts[b] = std::round(x(std::min(s_.bands[b].lo, fMax_)));
    rights[b] = std::round(x(std::min(s_.bands[b].hi, fMax_)));
  }

  // ---- Drawn: the bands' light ground, the axes over it, the bands'
  // areas under the curve, the curve, and the labels.
  list.Clip(box.left, box.top, box.Width(), box.Height());
  for (int b = 0; b < 3; ++b) {
    if (rights[b] > lefts[b]) {
      list.Rect(lefts[b], box.top, rights[b] - lefts[b], box.Height(),
                WithAlpha(kBandColours[b], 28));
    }
  }
  list.Unclip();
  // The method and the detrend under the axis, as far as the width allows
  // (the report block names the method too).
  std::string xTitle = "Frequency (Hz)";
  for (const std::string& t :
       {xTitle + "  —  " + CleanText(s_.method) + " spectrum, detrend " + CleanText(s_.detrend),
        xTitle + "  —  detrend " + CleanText(s_.detrend)}) {
    if (TextWidth(t, canvas.AxisSize()) <= box.Width()) {
      xTitle = t;
      break;
    }
  }
  canvas.DrawAxes(box, x, y, canvas.XTicks(0.0, fMax_, 10, box.Width()), yt, xTitle,
                  Titled(TextWidth("Power spectral density", canvas.AxisSize()) * 1.6 > box.Height()
                             ? "PSD"
                             : "Power spectral density",
                         yt.factor, unit_ + "²/Hz"));
  list.Clip(box.left, box.top, box.Width(), box.Height());
  for (int b = 0; b < 3; ++b) {
    const double l = lefts[b], r = rights[b];
    if (!(r > l)) continue;
    std::vector<Point> area{{l, y(0.0)}, {l, curveAt(l)}};
    for (const Point& p : curve) {
      if (p.x > l && p.x < r) area.push_back(p);
    }
    area.push_back({r, curveAt(r)});
    area.push_back({r, y(0.0)});
    list.Polygon(area, WithAlpha(kBandColours[b], 110));
  }
  list.Polyline(curve, kInk, std::max(1.2, em / 10.0));
  list.Unclip();

  for (int b = 0; b < 3; ++b) {
    if (!(rights[b] > lefts[b])) continue;
    const Label& l = labels[b];
    canvas.Text({l.at, box.top + 0.4 * em + Ascent(nameSize)}, kBandNames[b], nameSize, l.anchor,
                kBandText[b], Weight::Bold);
    canvas.Text({l.at, box.top + 1.7 * em + Ascent(powerSize)}, powerTexts[b], powerSize, l.anchor,
                kBandText[b]);
    if (!nuTexts[b].empty()) {
      canvas.Text({l.at, box.top + 2.9 * em + Ascent(powerSize)}, nuTexts[b], powerSize, l.anchor,
                  kBandText[b]);
    }
  }
  canvas.Text({ratioRight, ratioTop + 0.4 * em + Ascent(nameSize)}, ratio, nameSize,
              VESK_PLOT_ANCHOR_END, kInk, Weight::Bold);
  canvas.Text({ratioRight, ratioTop + 1.7 * em + Ascent(powerSize)}, total, powerSize,
              VESK_PLOT_ANCHOR_END);
}

}  // namespace vesk::plot
