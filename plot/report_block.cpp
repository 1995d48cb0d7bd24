// The report block. See report_block.h.

#include "plot/report_block.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "plot/axis_text.h"

namespace vesk::plot {
namespace {

constexpr Colour kGround = Rgb(246, 246, 249);
constexpr Colour kRule = Rgb(200, 200, 208);
constexpr Colour kSoft = Rgb(105, 105, 115);
constexpr const char* kNone = "—";

std::string Fixed(const std::optional<double>& v, int decimals) {
  return v ? FixedText(*v, decimals) : kNone;
}

std::string Percent(std::size_t part, std::size_t whole) {
  return "(" + FixedText(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + " %)";
}

// Seconds as h:mm:ss, rounded to the second.
std::string Clock(double seconds) {
  const long s = std::lround(seconds);
  const auto two = [](long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(s / 3600) + ":" + two(s / 60 % 60) + ":" + two(s % 60);
}

// ISO 8601 as people read it: a space for the T, UTC for Z.
std::string StartText(std::string_view iso) {
  if (iso.empty()) return kNone;
  std::string s = CleanText(iso);
  if (const std::size_t t = s.find('T'); t != std::string::npos) s[t] = ' ';
  if (s.ends_with('Z')) s.replace(s.size() - 1, 1, " UTC");
  return s;
}

}  // namespace

ReportBlock::ReportBlock(const PictureData& d, const MarkCounts& counts) {
  const PictureFigures& f = d.figures;
  const std::size_t n = d.beats.times.size();
  const auto header = [this](std::string name) {
    rows_.push_back({true, std::move(name), {}, ""});
  };
  const auto row = [this](std::string name, std::string value, std::string unit,
                          std::string_view settings = {}) {
    Row r{false, std::move(name), {}, CleanText(settings)};
    if (value == kNone) unit.clear();  // a unit stands beside a value only
    r.values.emplace_back(std::move(value), std::move(unit));
    rows_.push_back(std::move(r));
  };
  const auto figure = [&](std::string name, const std::optional<double>& v, int decimals,
                          std::string unit, std::string_view settings = {}) {
    row(std::move(name), Fixed(v, decimals), std::move(unit), settings);
  };

  header("Recording");
  row("Start", StartText(f.start), "");
  row("Duration", Clock(d.beats.times.back()), "", "h:min:s");
  row("Beats", IntegerText(n), "");
  row("Flagged", IntegerText(counts.marked), Percent(counts.marked, n));
  if (d.corrected.times.empty()) {
    row("Corrected", "none", "");
  } else {
    row("Corrected", IntegerText(d.changed), Percent(d.changed, n), f.correction);
  }

  header("Time domain");
  figure("Mean RR", f.meanRr, 1, "ms");
  figure("Mean HR", f.meanHr, 1, "bpm");
  figure("SDNN", f.sdnn, 1, "ms");
  figure("RMSSD", f.rmssd, 1, "ms");
  figure("pNN50", f.pnn50, 1, "%");
  // HTI and TINN read one histogram: its bins are named once, beside HTI.
  figure("HTI", f.hti, 1, "", f.histogramSettings);
  figure("TINN", f.tinn, 1, "ms");

  header("Frequency domain, " + CleanText(d.spectrum.method));
  const auto band = [&](const char* name, const std::optional<double>& ms2, const PictureBand& b) {
    Row r{false, name, {}, ""};
    r.values.emplace_back(ms2 ? PowerText(*ms2) : kNone, ms2 ? "ms²" : "");
    if (b.nu) r.values.emplace_back(FixedText(*b.nu, 1), "n.u.");
    rows_.push_back(std::move(r));
  };
  band("LF", f.lf, d.spectrum.bands[1]);
  band("HF", f.hf, d.spectrum.bands[2]);
  figure("LF/HF", d.spectrum.lfHf, 2, "");

  header("Nonlinear");
  figure("SD1", f.sd1, 1, "ms");
  figure("SD2", f.sd2, 1, "ms");
  figure("SampEn", f.sampen, 2, "", f.sampenSettings);
  figure("DFA α1", f.dfaAlpha1, 2, "", f.dfaAlpha1Settings);
  figure("DFA α2", f.dfaAlpha2, 2, "", f.dfaAlpha2Settings);
}

double ReportBlock::RowWidth(const Row& r) const {
  if (r.header) return TextWidth(r.name, size_, Weight::Bold);
  const double space = TextWidth(" ", size_);
  double w = nameWidth_ + 0.8 * em_;
  for (std::size_t k = 0; k < r.values.size(); ++k) {
    if (k > 0) w += 0.7 * em_;
    w += TextWidth(r.values[k].first, size_, Weight::Bold);
    if (!r.values[k].second.empty()) w += space + TextWidth(r.values[k].second, size_);
  }
  if (!r.settings.empty()) w += 0.7 * em_ + TextWidth(r.settings, size_ - 1);
  return w;
}

double ReportBlock::Plan(const Canvas& canvas, double height) {
  em_ = canvas.em();
  // In lines: the rows, half a line more before each header after the
  // first (its rule in the middle), and a line's room at the ends.
  double lines = 1.0;
  for (std::size_t i = 0; i < rows_.size(); ++i) lines += rows_[i].header && i > 0 ? 1.5 : 1.0;
  // The tick labels' size, smaller where the rows would not fit: a line
  // needs its glyphs' height and a tenth of it.
  size_ = canvas.TickSize();
  while (size_ > 6 && (Ascent(size_) + Descent(size_)) * 1.1 * lines > height) --size_;
  pitch_ = std::min(1.6 * size_, height / lines);
  height_ = pitch_ * lines;
  nameWidth_ = 0.0;
  for (const Row& r : rows_) {
    if (!r.header) nameWidth_ = std::max(nameWidth_, TextWidth(r.name, size_));
  }
  width_ = 0.0;
  for (const Row& r : rows_) width_ = std::max(width_, RowWidth(r));
  width_ += 1.2 * em_;  // the ground's margins
  return width_;
}

void ReportBlock::Draw(Canvas& canvas, const Box& box) const {
  DisplayList& list = canvas.list();
  list.Rect(box.left, box.top, box.Width(), std::min(box.Height(), height_), kGround);
  const double left = box.left + 0.6 * em_;
  const double space = TextWidth(" ", size_);
  // Each line's glyphs centred in it.
  const double drop = (pitch_ + Ascent(size_) - Descent(size_)) / 2.0;
  double baseline = box.top + 0.5 * pitch_ + drop;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    if (r.header) {
      if (i > 0) {
        const double at = baseline - drop + 0.25 * pitch_;
        const Point rule[] = {{left, at}, {box.right - 0.6 * em_, at}};
        list.Lines(rule, kRule, 1.0);
        baseline += 0.5 * pitch_;
      }
      canvas.Text({left, baseline}, r.name, size_, VESK_PLOT_ANCHOR_START, kInk, Weight::Bold);
    } else {
      canvas.Text({left, baseline}, r.name, size_, VESK_PLOT_ANCHOR_START, kSoft);
      double x = left + nameWidth_ + 0.8 * em_;
      for (std::size_t k = 0; k < r.values.size(); ++k) {
        if (k > 0) x += 0.7 * em_;
        x += canvas.Text({x, baseline}, r.values[k].first, size_, VESK_PLOT_ANCHOR_START, kInk,
                         Weight::Bold);
        if (!r.values[k].second.empty()) {
          x += space + canvas.Text({x + space, baseline}, r.values[k].second, size_,
                                   VESK_PLOT_ANCHOR_START);
        }
      }
      if (!r.settings.empty()) {
        canvas.Text({x + 0.7 * em_, baseline}, r.settings, size_ - 1, VESK_PLOT_ANCHOR_START,
                    kSoft);
      }
    }
    baseline += pitch_;
  }
}

}  // namespace vesk::plot
