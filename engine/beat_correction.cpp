// The correction of classified intervals. See beat_correction.h.

#include "engine/beat_correction.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "engine/order_window.h"
#include "engine/spline.h"

namespace vesk {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The kept intervals on either side of a run of replaced ones that the
// interpolating spline goes through.
constexpr std::size_t kNeighbours = 5;

// One interval of the series being corrected.
struct Entry {
  double value;
  std::size_t source;  // the input interval (the first of a merged pair)
  bool replace;        // to be interpolated
};

// Replaces the entries marked `replace` by the natural spline through
// their kept neighbours (kNeighbours on either side of each run of
// replaced ones), at the beat times of the series as it stands. Returns
// false when no entry is kept (nothing to interpolate from).
bool Interpolate(std::vector<Entry>& entries) {
  const std::size_t n = entries.size();
  std::vector<double> times(n);
  double t = 0.0;
  bool anyKept = false;
  for (std::size_t i = 0; i < n; ++i) {
    t = i == 0 ? entries[0].value : t + entries[i].value;
    times[i] = t;
    anyKept = anyKept || !entries[i].replace;
  }
  if (!anyKept) return false;
  std::vector<double> x, y;
  for (std::size_t a = 0; a < n;) {
    if (!entries[a].replace) {
      ++a;
      continue;
    }
    std::size_t b = a;
    while (b + 1 < n && entries[b + 1].replace) ++b;
    // The kept neighbours of the run a..b, in order.
    x.clear();
    y.clear();
    std::vector<std::size_t> before;
    for (std::size_t i = a; i-- > 0 && before.size() < kNeighbours;) {
      if (!entries[i].replace) before.push_back(i);
    }
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
      x.push_back(times[*it]);
      y.push_back(entries[*it].value);
    }
    for (std::size_t i = b + 1, after = 0; i < n && after < kNeighbours; ++i) {
      if (entries[i].replace) continue;
      x.push_back(times[i]);
      y.push_back(entries[i].value);
      ++after;
    }
    // No extrapolation: before the first kept beat and after the last the
    // nearest kept interval stands in.
    if (before.empty() || x.size() == before.size()) {
      for (std::size_t i = a; i <= b; ++i) entries[i].value = before.empty() ? y.front() : y.back();
    } else {
      const CubicSpline spline(x, y, SplineEnd::kNatural);
      for (std::size_t i = a; i <= b; ++i) entries[i].value = spline(times[i]);
    }
    a = b + 1;
  }
  return true;
}

}  // namespace

double CorrectionThreshold(std::span<const double> rr, std::int32_t unitsPerSecond,
                           const CorrectionSettings& settings) {
  double limit = settings.thresholdMs * unitsPerSecond / 1000.0;
  if (settings.scaledWithRate && !rr.empty()) {
    double sum = 0.0;
    for (const double v : rr) sum += v;
    limit *= sum / static_cast<double>(rr.size()) / unitsPerSecond;
  }
  return limit;
}

Correction CorrectIntervals(std::span<const double> rr, std::span<const BeatFlag> flags,
                            std::int32_t unitsPerSecond, const CorrectionSettings& settings) {
  const std::size_t n = rr.size();
  Correction out;
  out.actions.assign(n, CorrectionAction::Kept);
  out.values.assign(rr.begin(), rr.end());
  out.firstOutput.assign(n, 0);

  std::vector<Entry> entries;
  entries.reserve(n + n / 8);
  std::vector<std::size_t> secondOfPair;  // the second input interval of each merged pair
  if (settings.method == CorrectionMethod::Auto) {
    assert(flags.size() == n);
    // Step 1: extra detections removed, and the intervals on both sides
    // of each merged.
    std::vector<Entry> merged;
    std::vector<std::uint8_t> missed;  // per entry of `merged`
    merged.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (flags[i].extra && i + 1 < n) {
        merged.push_back({rr[i] + rr[i + 1], i, false});
        missed.push_back(0);
        out.actions[i] = out.actions[i + 1] = CorrectionAction::Merged;
        out.values[i] = out.values[i + 1] = kNone;
        secondOfPair.push_back(i + 1);
        ++i;
        continue;
      }
      const BeatFlag& f = flags[i];
      merged.push_back({rr[i], i, f.ectopic || f.longInterval || f.shortInterval});
      missed.push_back(f.missed ? 1 : 0);
    }
    // Step 2: the intervals of missed beats split in two.
    for (std::size_t k = 0; k < merged.size(); ++k) {
      Entry e = merged[k];
      if (missed[k] != 0) {
        e.value /= 2.0;
        e.replace = false;
        out.actions[e.source] = CorrectionAction::Split;
        out.values[e.source] = e.value;
        entries.push_back(e);
      }
      entries.push_back(e);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) entries.push_back({rr[i], i, false});
    if (settings.method == CorrectionMethod::Threshold) {
      const double limit = CorrectionThreshold(rr, unitsPerSecond, settings);
      const std::vector<double> med = RollingMedians(rr, 11);
      for (std::size_t i = 0; i < n; ++i) entries[i].replace = std::fabs(rr[i] - med[i]) > limit;
    }
  }

  // Step 3 (and the threshold method): interpolation.
  for (const Entry& e : entries) {
    if (e.replace) out.actions[e.source] = CorrectionAction::Interpolated;
  }
  for (const CorrectionAction a : out.actions) {
    out.changed += a == CorrectionAction::Kept ? 0 : 1;
    out.merged += a == CorrectionAction::Merged ? 1 : 0;
    out.split += a == CorrectionAction::Split ? 1 : 0;
    out.interpolated += a == CorrectionAction::Interpolated ? 1 : 0;
  }
  if (static_cast<double>(out.changed) > settings.maxChangedShare * static_cast<double>(n)) {
    out.verdict = CorrectionVerdict::TooManyChanged;
    return out;
  }
  if (entries.size() < 2 || !Interpolate(entries)) {
    out.verdict = CorrectionVerdict::TooFewIntervals;
    return out;
  }
  out.intervals.reserve(entries.size());
  out.source.reserve(entries.size());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    if (out.intervals.empty() || out.source.back() != e.source) out.firstOutput[e.source] = k;
    if (e.replace) {
      out.values[e.source] = e.value;
      if (!(e.value > 0.0) || !std::isfinite(e.value)) {
        out.verdict = CorrectionVerdict::NotPositive;
        out.index = e.source;
        return out;
      }
    }
    out.intervals.push_back(e.value);
    out.source.push_back(e.source);
  }
  // The second of a merged pair went into its first's interval.
  for (const std::size_t i : secondOfPair) out.firstOutput[i] = out.firstOutput[i - 1];
  return out;
}

}  // namespace vesk
