// The flags and their message. See flag.h.

#include "pipeline/flag.h"

#include <iterator>
#include <sstream>
#include <string>

#include "engine/beat_classes.h"
#include "formats/wfdb_reader.h"
#include "os/fan_out.h"
#include "writers/report_csv.h"

namespace vesk {
namespace {

constexpr std::size_t kMaxListed = 20;  // places named in the message
// The fewest intervals the rules must flag beyond the classes for
// DenseArtefacts to speak: a short series's few flags are no density.
constexpr std::size_t kDenseAtLeast = 10;

// Below this many intervals a piece of the classes takes less time than
// starting a thread for it: 16384 take about 0.1 ms (a day's 110000 beats
// in 6 pieces; in 13 of half the size the day took 0.15 ms longer on 15
// CPUs).
constexpr std::size_t kMinIntervalsPerPiece = std::size_t{1} << 14;

// Fills the places of the first `count` intervals of a plain recording,
// which its parse does not keep.
void EnsureSources(LoadedInput& input, std::size_t count) {
  Recording& rec = input.recording;
  count = std::min(count, rec.intervals.size());
  if (rec.sources.size() >= count) return;
  rec.sources = input.Lines(count);
  // The file may have changed since it was parsed; 0 is no line.
  rec.sources.resize(count, 0);
}

}  // namespace

Flagged FlagAndClassify(const Recording& rec, std::int32_t unitsPerSecond, const FlagRules& rules) {
  std::vector<std::uint8_t> notNormal;
  for (const std::uint8_t code : rec.beatCodes) notNormal.push_back(code != kWfdbNormal ? 1 : 0);
  FlagRules perInterval = rules;
  perInterval.classes = false;
  Flagged out;
  out.flags = FlagBeats(rec.intervals, unitsPerSecond, notNormal, perInterval);
  std::vector<BeatFlag>& flags = out.flags;
  if (rules.classes) {
    // The classes of every piece are those of the whole series
    // (ClassifyBeatRange reads it all).
    const std::size_t n = flags.size();
    const std::size_t pieces = ThreadsFor(n, kMinIntervalsPerPiece);
    const ClassSettings settings;
    const BeatClassifier classifier(rec.intervals, settings);
    FanOut(pieces, [&](std::size_t k) {
      const std::size_t first = n * k / pieces;
      classifier.Classify(flags, first, n * (k + 1) / pieces - first);
    });
  }
  out.count = CountFlagged(flags);
  out.classified = rules.classes;
  for (const BeatFlag& f : flags) {
    if (!f.Any()) continue;  // most: one comparison
    out.ruled += f.outOfRange || f.suddenChange ? 1 : 0;
    out.classed += f.AnyClass() ? 1 : 0;
  }
  return out;
}

std::optional<std::string> DenseArtefacts(const Flagged& flagged) {
  const std::size_t n = flagged.flags.size();
  if (!flagged.classified || flagged.ruled < 2 * flagged.classed) return std::nullopt;
  const std::size_t more = flagged.ruled - flagged.classed;
  if (more < kDenseAtLeast || 20 * more < n) return std::nullopt;
  return "the range and 20 % rules flag " + std::to_string(flagged.ruled) + " of " +
         std::to_string(n) + " intervals, the beat classes " + std::to_string(flagged.classed) +
         ": artefacts this dense raise the thresholds of the classes, which come from the "
         "beats around, until they see few of them, and --correct auto corrects only what "
         "they see; look at the report (--report) before taking the figures";
}

void SayFlags(LoadedInput& input, const Flagged& flagged, bool everyPlace,
              Diagnostics& diagnostics) {
  const std::vector<BeatFlag>& flags = flagged.flags;
  Recording& rec = input.recording;
  // Phase 1: the places the message lists, or every place. A plain file is
  // read again for them, only as far as they go.
  std::size_t needed = 0;
  if (everyPlace) {
    needed = flags.size();
  } else {
    for (std::size_t i = 0, listed = 0; i < flags.size() && listed < kMaxListed; ++i) {
      if (flags[i].Any()) {
        ++listed;
        needed = i + 1;
      }
    }
  }
  EnsureSources(input, needed);
  if (flagged.count == 0) return;

  // Phase 2: the counts by rule and class, and the list.
  std::size_t range = 0, change = 0, annotated = 0;
  std::size_t classes[std::size(kBeatClassNames)] = {};
  std::ostringstream list;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i].Any()) continue;
    range += flags[i].outOfRange;
    change += flags[i].suddenChange;
    annotated += flags[i].annotated;
    for (std::size_t c = 0; c < std::size(kBeatClassNames); ++c) {
      classes[c] += flags[i].*kBeatClassNames[c].field;
    }
    if (listed == kMaxListed) continue;
    list << (listed++ == 0 ? "" : ", ") << rec.sources[i];
  }
  if (flagged.count > listed) list << ", ... (" << flagged.count - listed << " more)";
  std::string rules;
  const auto add = [&](const char* name, std::size_t n) {
    if (n > 0) rules += (rules.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(n);
  };
  add("range", range);
  add("change", change);
  add("annotation", annotated);
  for (std::size_t c = 0; c < std::size(kBeatClassNames); ++c) {
    add(kBeatClassNames[c].name, classes[c]);
  }
  diagnostics.Note(input.where,
                   std::to_string(flagged.count) + " of " + std::to_string(flags.size()) +
                       " intervals flagged (by reason: " + rules +
                       "): " + SourceNoun(rec.sourceKind, flagged.count != 1) + " " + list.str());
  if (const std::optional<std::string> dense = DenseArtefacts(flagged)) {
    diagnostics.Say(input.where, *dense);
  }
}

}  // namespace vesk
