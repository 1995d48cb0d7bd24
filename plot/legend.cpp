// The tachogram's legend. See legend.h.

#include "plot/legend.h"

#include <algorithm>
#include <span>
#include <utility>

#include "plot/axis_text.h"

namespace vesk::plot {

Legend::Legend(const PictureData& data, const MarkCounts& counts, bool beyond) {
  const bool corrected = !data.corrected.times.empty();
  entries_.push_back({Kind::Dot, kBeat, VESK_PLOT_CIRCLE,
                      corrected ? "R-R intervals as read" : "R-R intervals at their beats"});
  entries_.push_back(
      {Kind::Line, kCurve, VESK_PLOT_CIRCLE, "resampled, " + RateText(data.rate) + " Hz"});
  if (corrected) {
    entries_.push_back({Kind::Line, kCorrected, VESK_PLOT_CIRCLE,
                        "corrected (" + IntegerText(data.changed) + " changed)"});
  }
  if (beyond)
    entries_.push_back({Kind::Dot, kCurve, VESK_PLOT_TRIANGLE_UP, "curve beyond the scale"});
  // Each marked beat counted once, as it is drawn: the classes, then the
  // rules' ring with the rules that drew it when there are several.
  for (int k = 0; k < kClassStyles; ++k) {
    const MarkStyle& c = kMarkStyles[k];
    if (counts.drawnAs[k] == 0) continue;
    entries_.push_back({Kind::Ring, c.colour, c.shape,
                        std::string(c.name) + " (" + IntegerText(counts.drawnAs[k]) + ")"});
  }
  if (counts.flagged > 0) {
    std::string text = "flagged (" + IntegerText(counts.flagged);
    int rules = 0;
    for (int k = kClassStyles; k < kMarkKinds; ++k) rules += counts.drawnAs[k] > 0;
    if (rules > 1) {
      std::string sep = ": ";
      for (int k = kClassStyles; k < kMarkKinds; ++k) {
        if (counts.drawnAs[k] == 0) continue;
        text += sep + kMarkStyles[k].name + " " + IntegerText(counts.drawnAs[k]);
        sep = ", ";
      }
    }
    entries_.push_back({Kind::Ring, kFlag, VESK_PLOT_CIRCLE, text + ")"});
  }
}

double Legend::EntryWidth(const Canvas& canvas, const Entry& e) const {
  const double em = canvas.em();
  return 1.6 * em + TextWidth(e.text, canvas.TickSize()) + 1.4 * em;
}

void Legend::Place(const Canvas& canvas, const Box& panel, double titleRight, double lineRight) {
  const double em = canvas.em();
  double total = 0.0;
  for (const Entry& e : entries_) total += EntryWidth(canvas, e);
  rows_.clear();
  lineRight_ = lineRight;
  besideTitle_ = lineRight - total > titleRight + 1.5 * em;
  if (besideTitle_) {
    rows_.push_back(entries_);
    return;
  }
  rows_.emplace_back();
  double rowWidth = 0.0;
  width_ = 0.0;
  for (const Entry& e : entries_) {
    const double w = EntryWidth(canvas, e);
    if (!rows_.back().empty() && rowWidth + w > panel.Width() - 1.2 * em) {
      rows_.emplace_back();
      rowWidth = 0.0;
    }
    rowWidth += w;
    width_ = std::max(width_, rowWidth);
    rows_.back().push_back(e);
  }
}

double Legend::Height(const Canvas& canvas) const {
  return besideTitle_ ? 0.0
                      : 1.5 * canvas.em() * static_cast<double>(rows_.size()) + 0.3 * canvas.em();
}

void Legend::Draw(Canvas& canvas, const Box& panel) const {
  const double em = canvas.em();
  if (besideTitle_) {
    DrawRows(canvas, lineRight_, 0.5 * em + 0.7 * em);
    return;
  }
  // On a light ground over the beats.
  const double end = panel.right - 0.6 * em;
  canvas.list().Rect(end - width_ + 0.8 * em, panel.top + 0.3 * em, width_ - 0.2 * em,
                     Height(canvas) - 0.4 * em, WithAlpha(kWhite, 220));
  DrawRows(canvas, end, panel.top + 1.0 * em);
}

void Legend::DrawRows(Canvas& canvas, double right, double y) const {
  DisplayList& list = canvas.list();
  const double em = canvas.em();
  const int ts = canvas.TickSize();
  for (const auto& row : rows_) {
    double x = right;
    for (auto e = row.rbegin(); e != row.rend(); ++e) {
      x -= TextWidth(e->text, ts);
      canvas.Text({x, y + 0.36 * ts}, e->text, ts, VESK_PLOT_ANCHOR_START);
      const Point mark{x - 0.9 * em, y};
      switch (e->kind) {
        case Kind::Dot:
          list.Marks(std::span(&mark, 1), e->shape,
                     e->shape == VESK_PLOT_CIRCLE ? 0.22 * em : kBeyondSize * em, e->colour, 0.0);
          break;
        case Kind::Line: {
          const Point ends[] = {{mark.x - 0.6 * em, y}, {mark.x + 0.6 * em, y}};
          list.Polyline(ends, e->colour, std::max(1.5, em / 8.0));
          break;
        }
        case Kind::Ring:
          list.Marks(std::span(&mark, 1), e->shape,
                     e->shape == VESK_PLOT_CIRCLE ? 0.45 * em : 0.5 * em, e->colour,
                     std::max(1.5, em / 8.0));
          break;
      }
      x -= 3.0 * em;
    }
    y += 1.5 * em;
  }
}

}  // namespace vesk::plot
