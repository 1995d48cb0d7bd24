// The time line of an EDF file and the beats of its annotations. See
// edf_beats.h.

#include "formats/edf_beats.h"

#include <algorithm>

#include "formats/text_helpers.h"

namespace vesk {
namespace {

// Products of a time in ns and a count of samples exceed 64 bits in a
// header of extreme values.
__extension__ typedef __int128 Wide;

// Only the space character is trimmed; tabs and other white space stay. Text of spaces alone gives
// an empty view.
std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

EdfTimeline::EdfTimeline(const EdfHeader& header, std::span<const std::int64_t> recordOnsetsNs)
    : records_(header.records), durationNs_(header.recordDurationNs) {
  // The given onsets count only when there is exactly one per record; otherwise onsets_ stays
  // empty and OnsetOf spaces the records evenly from 0.
  if (header.Plus() && static_cast<std::int64_t>(recordOnsetsNs.size()) == records_) {
    onsets_.assign(recordOnsetsNs.begin(), recordOnsetsNs.end());
  }
  if (durationNs_ <= 0) return;  // records of no time: no stretch
  for (std::int64_t r = 0; r < records_; ++r) {
    const std::int64_t onset = OnsetOf(r);
    // A stretch goes on only while a record starts exactly where the last one ended, so a gap or
    // an overlap opens a new one. With records of 1 s at 0, 1 and 5 s, the stretches are 0 to 2 s
    // and 5 to 6 s, with first records 0 and 2.
    if (stretchEnd_.empty() || onset != stretchEnd_.back()) {
      stretchRecord_.push_back(r);
      stretchStart_.push_back(onset);
      stretchEnd_.push_back(onset);
    }
    stretchEnd_.back() = onset + durationNs_;
  }
}

std::int64_t EdfTimeline::OnsetOf(std::int64_t record) const {
  return onsets_.empty() ? record * durationNs_ : onsets_[static_cast<std::size_t>(record)];
}

// The candidate is the last stretch starting at or before `ns`, which needs the starts in
// ascending order. The end is exclusive: in stretches 0 to 2 s and 5 to 6 s, 2 s gives -1 and 5 s
// gives 1.
std::int64_t EdfTimeline::StretchAt(std::int64_t ns) const {
  const auto after = std::upper_bound(stretchStart_.begin(), stretchStart_.end(), ns);
  if (after == stretchStart_.begin()) return -1;
  const std::size_t k = static_cast<std::size_t>(after - stretchStart_.begin()) - 1;
  return ns < stretchEnd_[k] ? static_cast<std::int64_t>(k) : -1;
}

std::int64_t EdfTimeline::RecordAt(std::int64_t ns) const {
  const std::int64_t k = StretchAt(ns);
  // Without a positive duration there are no stretches, so this return also keeps the division
  // below from dividing by zero.
  if (k < 0) return -1;
  const std::size_t s = static_cast<std::size_t>(k);
  return stretchRecord_[s] + (ns - stretchStart_[s]) / durationNs_;
}

std::int64_t EdfTimeline::StretchOfSample(std::int64_t j, std::int64_t perRecord) const {
  const std::int64_t record = j / perRecord;
  const auto after = std::upper_bound(stretchRecord_.begin(), stretchRecord_.end(), record);
  return static_cast<std::int64_t>(after - stretchRecord_.begin()) - 1;
}

std::int64_t EdfTimeline::TimeOfSample(std::int64_t j, std::int64_t perRecord) const {
  const std::int64_t record = j / perRecord;
  // Wide holds the product before the division, which drops any part of a nanosecond.
  return OnsetOf(record) +
         static_cast<std::int64_t>(Wide{j % perRecord} * durationNs_ / perRecord);
}

// Requires `ns` within a stretch, since RecordAt gives -1 elsewhere.
std::int64_t EdfTimeline::SampleNearest(std::int64_t ns, std::int64_t perRecord) const {
  const std::int64_t record = RecordAt(ns);
  const Wide offset = ns - OnsetOf(record);
  // Adding half a divisor rounds to the nearest sample, halves upward: 0.996 s into a 1 s record
  // of 100 samples is 99.6, which gives 100, one past the last index.
  std::int64_t within =
      static_cast<std::int64_t>((2 * offset * perRecord + durationNs_) / (2 * Wide{durationNs_}));
  // Nearer the record's end than its last sample: the next record's first,
  // where one follows without a gap.
  if (within >= perRecord &&
      (record + 1 >= records_ || OnsetOf(record + 1) != OnsetOf(record) + durationNs_)) {
    within = perRecord - 1;
  }
  return record * perRecord + within;
}

bool IsEdfBeatLabel(std::string_view text, std::string_view label) {
  const std::string_view trimmed = TrimSpaces(text);
  // A given label replaces the built-in names below rather than adding to them.
  if (!label.empty()) return formats::EqualsIgnoringAsciiCase(trimmed, TrimSpaces(label));
  for (const std::string_view name : {"QRS", "R", "N", "beat"}) {
    if (formats::EqualsIgnoringAsciiCase(trimmed, name)) return true;
  }
  return false;
}

EdfBeats FindEdfBeats(std::span<const EdfAnnotation> annotations, const EdfTimeline& timeline,
                      std::string_view label) {
  EdfBeats beats;
  std::vector<std::size_t> named;
  for (std::size_t i = 0; i < annotations.size(); ++i) {
    if (IsEdfBeatLabel(annotations[i].text, label)) named.push_back(i);
  }
  beats.named = named.size();
  // Each annotation signal is in order; several are merged by onset.
  std::stable_sort(named.begin(), named.end(), [&](std::size_t a, std::size_t b) {
    return annotations[a].onsetNs < annotations[b].onsetNs;
  });
  std::int64_t lastStretch = -1;
  for (const std::size_t i : named) {
    const EdfAnnotation& a = annotations[i];
    const std::int64_t stretch = timeline.StretchAt(a.onsetNs);
    if (stretch < 0) {
      ++beats.outside;
      continue;
    }
    if (!beats.onsetsNs.empty()) {
      if (stretch == lastStretch) {
        // Nanoseconds become milliseconds. The end is the index this beat is about to get in
        // onsetsNs, so it must be taken before the push below. Beats at 0.2 and 1.0 s in one
        // stretch give interval 800 and end 1.
        beats.intervals.push_back(static_cast<double>(a.onsetNs - beats.onsetsNs.back()) / 1e6);
        beats.ends.push_back(beats.onsetsNs.size());
      } else {
        ++beats.acrossGaps;
      }
    }
    beats.onsetsNs.push_back(a.onsetNs);
    beats.bytes.push_back(a.byte);
    lastStretch = stretch;
  }
  return beats;
}

}  // namespace vesk
