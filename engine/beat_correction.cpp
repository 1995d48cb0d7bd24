// The correction of flagged and classified intervals. See beat_correction.h.

#include "engine/beat_correction.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "engine/beat_classes.h"
#include "engine/order_window.h"

namespace vesk {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kMedianWindow = 11;

// One interval of the series being corrected (24 bytes: a day's series is
// held twice over, and its pages' first touch costs more than the work).
struct Entry {
  double value;
  std::uint32_t first, last;  // the input intervals it stands for
  // An input interval as read that no rule flags and no class marks: the
  // support of the interpolation (while no later pass classes it).
  bool support;
  // Made by a correction (merged, split or interpolated): what the classes
  // said of it has been done, and a later pass does not decide it again.
  bool corrected = false;
  // Replaced by the interpolation: drawn again by every later pass, through
  // the supports left then.
  bool interpolated = false;
};

// Whether a later pass corrects entry k, flagged `f` in its series: an
// interval as read, classed or out of range, beside a corrected one (the
// place of a correction, classed again). Intervals classed only once the
// artefacts around them are gone were not classed as read, and are kept.
bool CorrectedAgain(const std::vector<Entry>& entries, std::size_t k, const BeatFlag& f) {
  if (entries[k].corrected || !(f.AnyClass() || f.outOfRange)) return false;
  return (k > 0 && entries[k - 1].corrected) ||
         (k + 1 < entries.size() && entries[k + 1].corrected);
}

// The series being corrected, and what became of each input interval.
struct Work {
  std::vector<Entry> entries;
  std::vector<CorrectionAction> actions;  // per input interval

  // A pass's scratch memory, kept from pass to pass (a day's passes each
  // took it anew, a good part of their time in the pages' first touch).
  std::vector<Entry> next;
  std::vector<double> values, times, best;
  std::vector<std::size_t> lastOf, start;
  std::vector<std::uint8_t> flagged, taken, replace;

  // What `action` did to the input intervals of `e`: merged ones stay
  // merged, split ones split; an interpolated one stays what it was unless
  // it was kept.
  void Mark(const Entry& e, CorrectionAction action) {
    for (std::size_t i = e.first; i <= e.last; ++i) {
      CorrectionAction& a = actions[i];
      if (a == CorrectionAction::Merged) continue;
      if (action == CorrectionAction::Interpolated && a != CorrectionAction::Kept) continue;
      a = action;
    }
  }
};

// The median of the 11 values around v[k] (WindowStart), as the classes
// and RollingMedians take it: the sixth of them in order. Found only where
// step 1 asks for it. A series shorter than a window is its own window,
// whose median RollingMedians gives (`whole`, found once).
class MediansOf11 {
 public:
  explicit MediansOf11(std::span<const double> v) : v_(v) {}
  double At(std::size_t k) {
    const std::size_t n = v_.size();
    if (n < kMedianWindow) {
      if (whole_.empty()) whole_ = RollingMedians(v_, kMedianWindow);
      return whole_[k];
    }
    double w[kMedianWindow];
    std::copy_n(v_.begin() + static_cast<std::ptrdiff_t>(WindowStart(k, n, kMedianWindow)),
                kMedianWindow, w);
    std::nth_element(w, w + kMedianWindow / 2, w + kMedianWindow);
    return w[kMedianWindow / 2];
  }

 private:
  std::span<const double> v_;
  std::vector<double> whole_;
};

// Step 1's groups of the run of flagged entries a .. b - 1 (values `v`,
// their medians `m`): for each entry, the last entry of its group (itself
// when alone). See beat_correction.h. `best` and `start` are scratch
// memory, kept from run to run.
void GroupRun(std::span<const double> v, MediansOf11& m, std::size_t a, std::size_t b,
              std::vector<std::size_t>& lastOf, std::vector<double>& best,
              std::vector<std::size_t>& start) {
  const std::size_t n = b - a;
  if (n < 2) return;  // one interval alone: its own group
  best.assign(n + 1, std::numeric_limits<double>::infinity());
  start.assign(n + 1, 0);
  best[0] = 0.0;
  for (std::size_t s = 0; s < n; ++s) {
    const double median = m.At(a + s);
    double sum = 0.0;
    for (std::size_t e = s; e < n; ++e) {
      sum += v[a + e];
      if (e > s && sum > (1.0 + kMergeShare) * median) break;
      const double off = std::fabs(sum - median);
      if (e > s && !(off <= kMergeShare * median)) continue;
      const double total = best[s] + off / median;
      if (total < best[e + 1]) {
        best[e + 1] = total;
        start[e + 1] = s;
      }
    }
  }
  for (std::size_t end = n; end > 0; end = start[end]) {
    for (std::size_t k = start[end]; k < end; ++k) lastOf[a + k] = a + end - 1;
  }
}

// Replaces the values of the entries marked in `replace` by the line
// between the nearest support entries on either side, at the beat times of
// the series as it stands (see beat_correction.h). Returns false when an
// entry is to be replaced and none is a support.
bool Interpolate(std::vector<Entry>& entries, const std::vector<std::uint8_t>& replace,
                 std::vector<double>& times) {
  const std::size_t n = entries.size();
  times.resize(n);
  double t = 0.0;
  bool anySupport = false, anyReplaced = false;
  for (std::size_t i = 0; i < n; ++i) {
    t = i == 0 ? entries[0].value : t + entries[i].value;
    times[i] = t;
    anySupport = anySupport || entries[i].support;
    anyReplaced = anyReplaced || replace[i] != 0;
  }
  if (!anyReplaced) return true;
  if (!anySupport) return false;
  std::size_t before = n;  // the last support entry seen, n: none yet
  for (std::size_t i = 0; i < n; ++i) {
    if (entries[i].support) {
      before = i;
      continue;
    }
    if (replace[i] == 0) continue;
    std::size_t after = i + 1;
    while (after < n && !entries[after].support) ++after;
    if (before == n) {
      entries[i].value = entries[after].value;
    } else if (after == n) {
      entries[i].value = entries[before].value;
    } else {
      const double y0 = entries[before].value, y1 = entries[after].value;
      const double slope = (y1 - y0) / (times[after] - times[before]);
      entries[i].value = slope * (times[i] - times[before]) + y0;
    }
  }
  return true;
}

enum class PassResult { Changed, Unchanged, NoSupport };

// One pass of auto over work.entries with their flags (one each).
PassResult AutoPass(Work& work, std::span<const BeatFlag> flags, bool firstPass) {
  std::vector<Entry>& entries = work.entries;
  const std::size_t n = entries.size();
  std::vector<double>& v = work.values;
  v.resize(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = entries[k].value;
  MediansOf11 medians(v);
  // The first pass reads every flag of the intervals as read; a later one
  // the classes and the range of its series at the places of corrections.
  std::vector<std::uint8_t>& flaggedHere = work.flagged;
  flaggedHere.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    flaggedHere[k] = firstPass ? flags[k].Any() : CorrectedAgain(entries, k, flags[k]);
  }
  const auto flagged = [&flaggedHere](std::size_t k) { return flaggedHere[k] != 0; };
  for (std::size_t k = 0; k < n; ++k) {
    if (flagged(k)) entries[k].support = false;
  }

  // Step 1: the paper's extra detections, then the groups of each run of
  // flagged entries left.
  std::vector<std::size_t>& lastOf = work.lastOf;
  lastOf.resize(n);
  for (std::size_t k = 0; k < n; ++k) lastOf[k] = k;
  std::vector<std::uint8_t>& taken = work.taken;
  taken.assign(n, 0);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (flags[k].extra && flagged(k) && taken[k] == 0) {
      lastOf[k] = k + 1;
      taken[k] = taken[k + 1] = 1;
      ++k;
    }
  }
  for (std::size_t a = 0; a < n;) {
    if (taken[a] != 0 || !flagged(a)) {
      ++a;
      continue;
    }
    std::size_t b = a;
    while (b < n && taken[b] == 0 && flagged(b)) ++b;
    GroupRun(v, medians, a, b, lastOf, work.best, work.start);
    a = b;
  }
  bool changed = false;
  std::vector<Entry>& merged = work.next;
  std::vector<std::uint8_t>& replace = work.replace;
  merged.clear();
  replace.clear();
  merged.reserve(n + n / 8);
  replace.reserve(n + n / 8);
  for (std::size_t k = 0; k < n; ++k) {
    Entry e = entries[k];
    if (lastOf[k] > k) {
      // Steps 2 and 3 leave a merged interval as it is.
      for (std::size_t j = k + 1; j <= lastOf[k]; ++j) e.value += entries[j].value;
      e.last = entries[lastOf[k]].last;
      e.support = false;
      e.corrected = true;
      work.Mark(e, CorrectionAction::Merged);
      merged.push_back(e);
      replace.push_back(0);
      changed = true;
      k = lastOf[k];
      continue;
    }
    // Step 2: a missed beat's interval split in two.
    if (flags[k].missed && flagged(k)) {
      e.value /= 2.0;
      e.support = false;
      e.corrected = true;
      work.Mark(e, CorrectionAction::Split);
      merged.push_back(e);
      merged.push_back(e);
      replace.push_back(0);
      replace.push_back(0);
      changed = true;
      continue;
    }
    const BeatFlag& f = flags[k];
    const bool replaced =
        flagged(k) && (f.ectopic || f.longInterval || f.shortInterval || f.outOfRange);
    changed = changed || replaced;
    merged.push_back(e);
    replace.push_back(replaced || e.interpolated ? 1 : 0);
  }

  // Step 3: the interpolation.
  if (!Interpolate(merged, replace, work.times)) return PassResult::NoSupport;
  for (std::size_t k = 0; k < merged.size(); ++k) {
    if (replace[k] == 0) continue;
    merged[k].corrected = merged[k].interpolated = true;
    work.Mark(merged[k], CorrectionAction::Interpolated);
  }
  entries.swap(merged);
  return changed ? PassResult::Changed : PassResult::Unchanged;
}

// The flags a later pass reads into `flags`: the classes of the series and
// its range, as FlagBeats finds them (its change rule, which no later pass
// reads, left out), in work's memory of the pass before.
void FlagsOf(Work& work, std::int32_t unitsPerSecond, const FlagRules& rules,
             std::vector<BeatFlag>& flags) {
  const std::size_t n = work.entries.size();
  std::vector<double>& v = work.values;
  v.resize(n);
  for (std::size_t k = 0; k < n; ++k) v[k] = work.entries[k].value;
  flags.assign(n, BeatFlag{});
  const double toMs = 1000.0 / unitsPerSecond;
  for (std::size_t k = 0; k < n; ++k) {
    const double ms = v[k] * toMs;
    flags[k].outOfRange = !(ms >= rules.minMs && ms <= rules.maxMs);
  }
  ClassifyBeats(v, flags);
}

// The first entry a later pass would correct (CorrectedAgain), or
// entries.size().
std::size_t FirstToCorrect(const std::vector<Entry>& entries, std::span<const BeatFlag> flags) {
  for (std::size_t k = 0; k < flags.size(); ++k) {
    if (CorrectedAgain(entries, k, flags[k])) return k;
  }
  return flags.size();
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
                            std::int32_t unitsPerSecond, const CorrectionSettings& settings,
                            const FlagRules& rules) {
  const std::size_t n = rr.size();
  assert(flags.empty() || flags.size() == n);
  assert(settings.method != CorrectionMethod::Auto || flags.size() == n);
  Correction out;
  Work work;
  work.actions.assign(n, CorrectionAction::Kept);
  work.entries.reserve(n);
  assert(n < std::numeric_limits<std::uint32_t>::max());
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::uint32_t>(i);
    work.entries.push_back({rr[i], at, at, flags.empty() || !flags[i].Any()});
  }
  // Counts what became of the input intervals; whether more changed than
  // the settings allow.
  const auto count = [&] {
    out.changed = out.merged = out.split = out.interpolated = 0;
    for (const CorrectionAction a : work.actions) {
      out.changed += a == CorrectionAction::Kept ? 0 : 1;
      out.merged += a == CorrectionAction::Merged ? 1 : 0;
      out.split += a == CorrectionAction::Split ? 1 : 0;
      out.interpolated += a == CorrectionAction::Interpolated ? 1 : 0;
    }
    return static_cast<double>(out.changed) >
           settings.maxChangedShare * static_cast<double>(n);
  };
  const auto refuse = [&](CorrectionVerdict verdict) {
    out.verdict = verdict;
    out.actions = work.actions;
    return out;
  };

  if (settings.method == CorrectionMethod::Auto) {
    // The first pass reads the flags given; each later one those FlagsOf
    // finds in the corrected series.
    std::span<const BeatFlag> passFlags = flags;
    std::vector<BeatFlag> found;
    for (int pass = 1;; ++pass) {
      const PassResult result = AutoPass(work, passFlags, pass == 1);
      if (result == PassResult::NoSupport || work.entries.size() < 2) {
        return refuse(CorrectionVerdict::TooFewIntervals);
      }
      if (count()) return refuse(CorrectionVerdict::TooManyChanged);
      if (result == PassResult::Unchanged) break;
      out.passes = pass;
      FlagsOf(work, unitsPerSecond, rules, found);
      passFlags = found;
      const std::size_t k = FirstToCorrect(work.entries, passFlags);
      if (k == passFlags.size()) break;
      if (pass >= settings.maxPasses) {
        out.index = work.entries[k].first;
        return refuse(CorrectionVerdict::NotSettled);
      }
    }
  } else if (settings.method == CorrectionMethod::Threshold) {
    const double limit = CorrectionThreshold(rr, unitsPerSecond, settings);
    const std::vector<double> med = RollingMedians(rr, kMedianWindow);
    std::vector<std::uint8_t> replace(n);
    for (std::size_t i = 0; i < n; ++i) {
      const bool out = !flags.empty() && flags[i].outOfRange;
      replace[i] = std::fabs(rr[i] - med[i]) > limit || out ? 1 : 0;
      if (replace[i] != 0) {
        work.entries[i].support = false;
        work.actions[i] = CorrectionAction::Interpolated;
      }
    }
    if (count()) return refuse(CorrectionVerdict::TooManyChanged);
    if (n < 2 || !Interpolate(work.entries, replace, work.times)) {
      return refuse(CorrectionVerdict::TooFewIntervals);
    }
  }

  // The series after correction, and the ways between it and the input.
  out.actions = work.actions;
  out.values.assign(n, kNone);
  out.firstOutput.assign(n, 0);
  out.intervals.reserve(work.entries.size());
  out.source.reserve(work.entries.size());
  for (std::size_t k = 0; k < work.entries.size(); ++k) {
    const Entry& e = work.entries[k];
    if (!(e.value > 0.0) || !std::isfinite(e.value)) {
      out.index = e.first;
      return refuse(CorrectionVerdict::NotPositive);
    }
    if (k == 0 || work.entries[k - 1].first != e.first) {
      for (std::size_t i = e.first; i <= e.last; ++i) {
        out.firstOutput[i] = k;
        if (out.actions[i] != CorrectionAction::Merged) out.values[i] = e.value;
      }
    }
    out.intervals.push_back(e.value);
    out.source.push_back(e.first);
  }
  return out;
}

}  // namespace vesk
