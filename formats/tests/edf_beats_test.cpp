// The time line of an EDF file (plain, EDF+C, EDF+D with gaps) and the
// beats its annotations name: the labels, the order, the intervals to the
// nanosecond, and what a gap leaves out.

#include "formats/edf_beats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {
namespace {

constexpr std::int64_t kS = 1'000'000'000;  // ns a second

// A header of `records` records of one second, one signal of 4 samples a
// record and an annotation signal.
EdfHeader Header(EdfKind kind, std::int64_t records) {
  EdfHeader h;
  h.kind = kind;
  h.discontinuous = kind == EdfKind::EdfPlus;
  h.records = records;
  h.recordDurationNs = kS;
  EdfSignal ecg;
  ecg.samplesPerRecord = 4;
  EdfSignal tal;
  tal.annotations = true;
  h.signals = {ecg, tal};
  return h;
}

// EDF+D: records at 0, 1 s, then a gap, at 5 and 6 s: two stretches, [0,
// 2 s) and [5 s, 7 s).
const std::vector<std::int64_t> kGappedOnsets = {0, 1 * kS, 5 * kS, 6 * kS};

TEST(EdfTimeline, StretchesAreRecordsWithoutAGapBetween) {
  const EdfHeader h = Header(EdfKind::EdfPlus, 4);
  const EdfTimeline t(h, kGappedOnsets);
  EXPECT_EQ(t.stretches(), 2u);
  struct At {
    std::int64_t ns, stretch;
  };
  for (const At a : {At{0, 0}, At{kS + kS / 2, 0}, At{2 * kS, -1}, At{3 * kS, -1}, At{5 * kS, 1},
                     At{7 * kS - 1, 1}, At{7 * kS, -1}, At{-1, -1}}) {
    EXPECT_EQ(t.StretchAt(a.ns), a.stretch) << a.ns;
  }
  EXPECT_EQ(t.StretchOfSample(7, 4), 0);
  EXPECT_EQ(t.StretchOfSample(8, 4), 1);
  EXPECT_EQ(t.TimeOfSample(9, 4), 5 * kS + kS / 4);
  EXPECT_EQ(t.TimeOfSample(3, 4), 3 * kS / 4);
  // Nearest samples: within a record, across a record's end without a gap,
  // and before a gap, where the next sample is seconds away.
  EXPECT_EQ(t.SampleNearest(5 * kS + 3 * kS / 10, 4), 9);
  EXPECT_EQ(t.SampleNearest(9 * kS / 10, 4), 4);
  EXPECT_EQ(t.SampleNearest(kS + 9 * kS / 10, 4), 7);
  EXPECT_EQ(t.SampleNearest(6 * kS + 9 * kS / 10, 4), 15);
}

TEST(EdfTimeline, PlainEdfAndEdfPlusCAreOneStretch) {
  const EdfTimeline plain(Header(EdfKind::Edf, 3), {});
  EXPECT_EQ(plain.stretches(), 1u);
  EXPECT_EQ(plain.StretchAt(3 * kS - 1), 0);
  EXPECT_EQ(plain.StretchAt(3 * kS), -1);
  EXPECT_EQ(plain.TimeOfSample(5, 4), kS + kS / 4);
  // EDF+C that starts 0.25 s after the header's start time.
  EdfHeader c = Header(EdfKind::EdfPlus, 3);
  c.discontinuous = false;
  const EdfTimeline continuous(c, std::vector<std::int64_t>{kS / 4, kS + kS / 4, 2 * kS + kS / 4});
  EXPECT_EQ(continuous.stretches(), 1u);
  EXPECT_EQ(continuous.StretchAt(0), -1);
  EXPECT_EQ(continuous.TimeOfSample(0, 4), kS / 4);
  // Records of no time (annotations alone) hold no stretch.
  EdfHeader none = Header(EdfKind::EdfPlus, 1);
  none.recordDurationNs = 0;
  EXPECT_EQ(EdfTimeline(none, std::vector<std::int64_t>{0}).stretches(), 0u);
}

EdfAnnotation At(std::int64_t ns, std::string text, std::int64_t byte = 0) {
  return {ns, std::nullopt, std::move(text), byte};
}

TEST(EdfBeats, LabelsInAnyCaseTrimmedOfSpaces) {
  for (const char* text : {"QRS", "qrs", " R ", "N", "beat", "Beat", "BEAT"}) {
    EXPECT_TRUE(IsEdfBeatLabel(text, "")) << text;
  }
  for (const char* text : {"QRS complex", "fQRS", "T", "", "Recording starts", "n\t"}) {
    EXPECT_FALSE(IsEdfBeatLabel(text, "")) << text;
  }
  EXPECT_TRUE(IsEdfBeatLabel(" fqrs", "fQRS"));
  EXPECT_FALSE(IsEdfBeatLabel("QRS", "fQRS"));
}

TEST(EdfBeats, IntervalsFromTheOnsetsNoneAcrossAGap) {
  const EdfHeader h = Header(EdfKind::EdfPlus, 4);
  const EdfTimeline t(h, kGappedOnsets);
  // Two annotation signals, each in order, merged by onset; a beat in the
  // gap and one after the last record are outside.
  const std::vector<EdfAnnotation> annotations = {
      At(100'000'001, "QRS", 10), At(1'900'000'000, "QRS", 12), At(3 * kS, "QRS", 14),
      At(5'200'000'000, "QRS", 16), At(9 * kS, "QRS", 18), At(0, "Recording starts", 20),
      At(900'000'000, "R", 30), At(6'000'000'123, "beat", 32)};
  const EdfBeats beats = FindEdfBeats(annotations, t, "");
  EXPECT_EQ(beats.named, 7u);
  EXPECT_EQ(beats.outside, 2u);
  EXPECT_EQ(beats.acrossGaps, 1u);
  EXPECT_EQ(beats.onsetsNs, (std::vector<std::int64_t>{100'000'001, 900'000'000, 1'900'000'000,
                                                        5'200'000'000, 6'000'000'123}));
  EXPECT_EQ(beats.bytes, (std::vector<std::int64_t>{10, 30, 12, 16, 32}));
  // Exactly the onsets' differences, in ms.
  EXPECT_EQ(beats.intervals, (std::vector<double>{799.999999, 1000.0, 800.000123}));
  EXPECT_EQ(beats.ends, (std::vector<std::size_t>{1, 2, 4}));
  // Another label takes those alone.
  const EdfBeats r = FindEdfBeats(annotations, t, "r");
  EXPECT_EQ(r.named, 1u);
  EXPECT_TRUE(r.intervals.empty());
}

}  // namespace
}  // namespace vesk
