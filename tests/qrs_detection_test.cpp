// The QRS detector on real recordings with beats annotated by
// cardiologists, scored beat by beat (tests/support/beat_scoring.h):
//   LUDB records 1 to 20, lead II, inside each record's annotated span:
//     Se and +P at least 99.5 %;
//   MIT-BIH record 100, lead MLII, from 5:00: Se and +P at least 99.95 %,
//     the intervals between matched beats within 4 ms RMS of the
//     annotated ones, and the RMSSD of the normal beats within 2 % of the
//     annotations';
//   the direct fetal ECG of r01 (Direct_1, 1 kHz), with the plausible
//     intervals of a fetus (250 to 1000 ms): Se and +P at least 99.5 %.
// Each test prints what it reached.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/qrs_detector.h"
#include "formats/wfdb_reader.h"
#include "tests/support/beat_scoring.h"
#include "tests/support/ecg_records.h"
#include "tests/support/public_data.h"

namespace vesk {
namespace {

using test_support::Annotation;
using test_support::BeatScore;
using test_support::EcgChannel;
using test_support::PublicData;

constexpr int kNormal = 1;  // N

std::int64_t MatchWindow(double hz) { return std::llround(0.150 * hz); }

std::vector<std::int64_t> Detect(const EcgChannel& channel, double minMs, double maxMs) {
  const QrsDetection detection =
      DetectQrs(channel.samples, {.samplingHz = channel.samplingHz, .minIntervalMs = minMs, .maxIntervalMs = maxMs});
  EXPECT_EQ(detection.verdict, QrsVerdict::Ok);
  return detection.peaks;
}

void Print(const char* what, const BeatScore& score) {
  std::printf("%s: %zu beats, %zu missed, %zu false: Se %.3f %%, +P %.3f %%\n", what,
              score.truePositives + score.falseNegatives, score.falseNegatives, score.falsePositives,
              100 * score.Sensitivity(), 100 * score.PositivePredictivity());
}

TEST(QrsDetectionOnRecordings, LudbLeadIIInsideTheAnnotatedSpans) {
  VESK_NEEDS_PUBLIC_DATA();
  BeatScore total;
  for (int record = 1; record <= 20; ++record) {
    const std::string name = "ecg/ludb/" + std::to_string(record);
    const EcgChannel channel = test_support::ReadWfdbChannel(PublicData(name + ".hea"), "ii");
    const std::vector<Annotation> annotations = test_support::ReadMitAnnotations(PublicData(name + ".ii"));
    ASSERT_FALSE(annotations.empty());
    std::vector<std::int64_t> reference;
    for (const Annotation& a : annotations) {
      if (a.code == kNormal) reference.push_back(a.sample);
    }
    const std::vector<std::int64_t> peaks = Detect(channel, 250, 2500);
    const BeatScore score = test_support::ScoreBeats(reference, peaks, MatchWindow(channel.samplingHz),
                                                     annotations.front().sample, annotations.back().sample);
    if (score.falseNegatives + score.falsePositives > 0) Print(("LUDB " + name).c_str(), score);
    total += score;
  }
  Print("LUDB 1-20, lead II", total);
  EXPECT_GE(total.Sensitivity(), 0.995);
  EXPECT_GE(total.PositivePredictivity(), 0.995);
}

// Every lead of the LUDB records against lead II's annotations (its QRS
// lie within a few tens of ms of theirs), as recorded and disturbed: the
// lead inverted, 2 mV of baseline wander (0.3 Hz, and half of it at 0.05
// Hz), 0.15 mV of mains hum. A guard of our own, below the targets of lead
// II: the limb leads of a few records have a QRS smaller than the T wave.
TEST(QrsDetectionOnRecordings, LudbEveryLeadAsRecordedAndDisturbed) {
  VESK_NEEDS_PUBLIC_DATA();
  const char* leads[] = {"i", "ii", "iii", "avr", "avl", "avf", "v1", "v2", "v3", "v4", "v5", "v6"};
  struct Disturbance {
    const char* what;
    double polarity, wanderMv, mainsMv, mainsHz;
  };
  const Disturbance disturbances[] = {
      {"as recorded", 1, 0, 0, 0},      {"inverted", -1, 0, 0, 0},          {"2 mV wander", 1, 2, 0, 0},
      {"50 Hz mains", 1, 0, 0.15, 50}, {"60 Hz mains", 1, 0, 0.15, 60},
  };
  for (const Disturbance& d : disturbances) {
    BeatScore total;
    for (int record = 1; record <= 20; ++record) {
      const std::string name = "ecg/ludb/" + std::to_string(record);
      const std::vector<Annotation> annotations = test_support::ReadMitAnnotations(PublicData(name + ".ii"));
      std::vector<std::int64_t> reference;
      for (const Annotation& a : annotations) {
        if (a.code == kNormal) reference.push_back(a.sample);
      }
      for (const char* lead : leads) {
        EcgChannel channel = test_support::ReadWfdbChannel(PublicData(name + ".hea"), lead);
        ASSERT_GT(channel.unitsPerMv, 0);
        for (std::size_t i = 0; i < channel.samples.size(); ++i) {
          const double t = static_cast<double>(i) / channel.samplingHz, pi = 3.141592653589793;
          const double mv = d.wanderMv * (std::sin(2 * pi * 0.3 * t) + 0.5 * std::sin(2 * pi * 0.05 * t)) +
                            d.mainsMv * std::sin(2 * pi * d.mainsHz * t);
          channel.samples[i] = static_cast<std::int32_t>(
              std::lround(d.polarity * channel.samples[i] + mv * channel.unitsPerMv));
        }
        total += test_support::ScoreBeats(reference, Detect(channel, 250, 2500), MatchWindow(channel.samplingHz),
                                          annotations.front().sample, annotations.back().sample);
      }
    }
    Print(("LUDB 1-20, all 12 leads, " + std::string(d.what)).c_str(), total);
    EXPECT_GE(total.Sensitivity(), 0.99) << d.what;
    EXPECT_GE(total.PositivePredictivity(), 0.99) << d.what;
  }
}

TEST(QrsDetectionOnRecordings, MitBih100LeadMliiFromFiveMinutes) {
  VESK_NEEDS_PUBLIC_DATA();
  const EcgChannel channel = test_support::ReadWfdbChannel(PublicData("ecg/100.hea"), "MLII");
  const double hz = channel.samplingHz;
  std::vector<std::int64_t> reference;
  std::vector<int> codes;
  for (const Annotation& a : test_support::ReadMitAnnotations(PublicData("ecg/100.atr"))) {
    if (IsWfdbBeat(a.code)) reference.push_back(a.sample), codes.push_back(a.code);
  }
  ASSERT_EQ(reference.size(), 2273u);
  const std::vector<std::int64_t> peaks = Detect(channel, 250, 2500);
  const std::int64_t from = std::llround(300 * hz);
  const BeatScore score = test_support::ScoreBeats(reference, peaks, MatchWindow(hz), from);
  Print("MIT-BIH 100 MLII from 5:00", score);
  EXPECT_GE(score.Sensitivity(), 0.9995);
  EXPECT_GE(score.PositivePredictivity(), 0.9995);

  std::vector<double> errorsMs;
  for (const std::int64_t e : test_support::MatchedIntervalErrors(reference, peaks, score, from)) {
    errorsMs.push_back(static_cast<double>(e) * 1000.0 / hz);
  }
  const double rms = test_support::RootMeanSquare(errorsMs);
  std::printf("MIT-BIH 100: %zu intervals between matched beats, %.2f ms RMS from the annotated ones\n",
              errorsMs.size(), rms);
  EXPECT_LE(rms, 4.0);

  // The successive differences of the intervals between normal beats,
  // over each three normal beats in a row from 5:00 that all matched, as
  // annotated and as detected.
  std::vector<std::int64_t> detectionOf(reference.size(), -1);
  for (const test_support::BeatMatch& m : score.matches) {
    detectionOf[m.reference] = static_cast<std::int64_t>(m.detection);
  }
  const auto difference = [&](const auto& time, std::size_t i) {
    return static_cast<double>((time(i) - time(i - 1)) - (time(i - 1) - time(i - 2))) * 1000.0 / hz;
  };
  const auto annotatedAt = [&](std::size_t i) { return reference[i]; };
  const auto detectedAt = [&](std::size_t i) { return peaks[static_cast<std::size_t>(detectionOf[i])]; };
  std::vector<double> annotated, detected;
  for (std::size_t i = 2; i < reference.size(); ++i) {
    bool usable = reference[i - 2] >= from;
    for (std::size_t k = i - 2; k <= i; ++k) usable = usable && codes[k] == kNormal && detectionOf[k] >= 0;
    if (!usable) continue;
    annotated.push_back(difference(annotatedAt, i));
    detected.push_back(difference(detectedAt, i));
  }
  const double rmssdAnnotated = test_support::RootMeanSquare(annotated);
  const double rmssdDetected = test_support::RootMeanSquare(detected);
  std::printf("MIT-BIH 100: RMSSD of the normal beats %.3f ms annotated, %.3f ms detected (%+.2f %%)\n",
              rmssdAnnotated, rmssdDetected, 100 * (rmssdDetected / rmssdAnnotated - 1));
  EXPECT_LE(std::abs(rmssdDetected / rmssdAnnotated - 1), 0.02);
}

TEST(QrsDetectionOnRecordings, DirectFetalEcgOfR01) {
  VESK_NEEDS_PUBLIC_DATA();
  const EcgChannel channel = test_support::ReadEdfChannel(PublicData("edf/r01.edf"), "Direct_1");
  ASSERT_EQ(channel.samplingHz, 1000.0);
  std::vector<std::int64_t> reference;
  for (const Annotation& a : test_support::ReadMitAnnotations(PublicData("edf/r01.edf.qrs"))) {
    if (IsWfdbBeat(a.code)) reference.push_back(a.sample);
  }
  ASSERT_EQ(reference.size(), 644u);
  const std::vector<std::int64_t> peaks = Detect(channel, 250, 1000);
  const BeatScore score = test_support::ScoreBeats(reference, peaks, MatchWindow(channel.samplingHz));
  Print("r01 Direct_1, range 250:1000 ms", score);
  EXPECT_GE(score.Sensitivity(), 0.995);
  EXPECT_GE(score.PositivePredictivity(), 0.995);
}

}  // namespace
}  // namespace vesk
