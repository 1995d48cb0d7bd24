// The QRS detector on ECG made here, beat by beat known: every sampling
// rate and polarity, wander, noise and mains hum; the rules that decide a
// peak (the search back, T waves, the range, a lost lead), the placing of
// the R peak, and the contract (pieces, gain, settings). The detector on
// real recordings is tested in tests/qrs_detection_test.cpp.

#include "engine/qrs_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

// A wave of the beat: amplitude (mV), centre and width (s) from the R peak.
struct Wave {
  double mv, at, width;
};

// P, Q, R, S and T of a lead II at 60 beats a minute.
const std::vector<Wave> kNormalBeat = {
    {0.15, -0.16, 0.025}, {-0.12, -0.025, 0.008}, {1.2, 0.0, 0.010}, {-0.3, 0.025, 0.010}, {0.35, 0.28, 0.045}};

// The beat at another rate: P and T move in and out as the square root of
// the interval (Bazett's QT), the QRS stays.
std::vector<Wave> NormalBeat(double intervalS) {
  std::vector<Wave> beat = kNormalBeat;
  beat.front().at *= std::sqrt(intervalS);
  beat.back().at *= std::sqrt(intervalS);
  return beat;
}

struct EcgShape {
  double hz = 360;
  double seconds = 60;
  double meanIntervalS = 0.8;  // the rhythm swings 12 % about it
  double polarity = 1;
  double wanderMv = 0;  // at 0.3 Hz, and half of it at 0.05 Hz
  double noiseMv = 0;   // white, the RMS
  double mainsMv = 0;
  double mainsHz = 50;
};

struct Ecg {
  std::vector<std::int32_t> samples;  // 200 a mV, as MIT-BIH
  std::vector<std::int64_t> rPeaks;   // where each beat's R wave peaks
  std::vector<double> beatTimes;
};

// The beats of `shape`, the k-th of them drawn with the waves `beat(k)`
// (NormalBeat at the mean interval when not given).
template <typename BeatOf>
Ecg MakeEcg(const EcgShape& shape, BeatOf beat) {
  Ecg ecg;
  for (double t = 0.3; t < shape.seconds - 0.5;) {
    ecg.beatTimes.push_back(t);
    ecg.rPeaks.push_back(std::llround(t * shape.hz));
    const double k = static_cast<double>(ecg.beatTimes.size());
    t += shape.meanIntervalS * (1 + 0.08 * std::sin(2 * std::numbers::pi * k / 9.3) +
                                0.04 * std::sin(2 * std::numbers::pi * k / 2.7));
  }
  const auto n = static_cast<std::size_t>(shape.seconds * shape.hz);
  std::vector<double> mv(n, 0.0);
  for (std::size_t b = 0; b < ecg.beatTimes.size(); ++b) {
    for (const Wave& w : beat(b)) {
      const double centre = ecg.beatTimes[b] + w.at;
      const auto first = static_cast<std::int64_t>(std::max(0.0, (centre - 5 * w.width) * shape.hz));
      const auto last = std::min<std::int64_t>(static_cast<std::int64_t>(n) - 1,
                                               static_cast<std::int64_t>((centre + 5 * w.width) * shape.hz));
      for (std::int64_t i = first; i <= last; ++i) {
        const double u = (static_cast<double>(i) / shape.hz - centre) / w.width;
        mv[static_cast<std::size_t>(i)] += w.mv * std::exp(-0.5 * u * u);
      }
    }
  }
  std::mt19937 random(7);  // its outputs are the same everywhere
  const auto uniform = [&] { return (static_cast<double>(random()) + 0.5) / 4294967296.0; };
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / shape.hz;
    double v = shape.polarity * mv[i];
    v += shape.wanderMv * (std::sin(2 * std::numbers::pi * 0.3 * t) + 0.5 * std::sin(2 * std::numbers::pi * 0.05 * t));
    v += shape.mainsMv * std::sin(2 * std::numbers::pi * shape.mainsHz * t);
    if (shape.noiseMv > 0) {  // Box and Muller
      v += shape.noiseMv * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform());
    }
    ecg.samples.push_back(static_cast<std::int32_t>(std::lround(200 * v)));
  }
  return ecg;
}

Ecg MakeEcg(const EcgShape& shape) {
  return MakeEcg(shape, [&](std::size_t) { return NormalBeat(shape.meanIntervalS); });
}

std::vector<std::int64_t> Detect(const std::vector<std::int32_t>& samples, double hz, double minMs = 250,
                                 double maxMs = 2500) {
  const QrsDetection d = DetectQrs(samples, {.samplingHz = hz, .minIntervalMs = minMs, .maxIntervalMs = maxMs});
  EXPECT_EQ(d.verdict, QrsVerdict::Ok);
  return d.peaks;
}

// Every beat found once, each within `toleranceMs` of its R peak.
void ExpectBeats(const std::vector<std::int64_t>& peaks, const std::vector<std::int64_t>& rPeaks, double hz,
                 double toleranceMs) {
  ASSERT_EQ(peaks.size(), rPeaks.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    ASSERT_LE(std::abs(static_cast<double>(peaks[i] - rPeaks[i])) * 1000 / hz, toleranceMs) << "beat " << i;
  }
}

TEST(QrsDetector, FindsEveryBeatAtAnyRatePolarityAndDisturbance) {
  struct Case {
    const char* what;
    EcgShape shape;
    double toleranceMs;
  };
  const Case cases[] = {
      {"125 Hz", {.hz = 125}, 8},
      {"360 Hz", {.hz = 360}, 3},
      {"2000 Hz", {.hz = 2000}, 1},
      {"inverted, 500 Hz", {.hz = 500, .polarity = -1}, 2},
      {"baseline wander of 2 mV", {.wanderMv = 2}, 3},
      {"noise of 0.05 mV RMS", {.noiseMv = 0.05}, 6},
      {"50 Hz mains of 0.3 mV, 500 Hz", {.hz = 500, .mainsMv = 0.3}, 3},
      {"60 Hz mains of 0.3 mV, 1000 Hz", {.hz = 1000, .mainsMv = 0.3, .mainsHz = 60}, 3},
      {"180 beats a minute", {.meanIntervalS = 0.333}, 3},
      {"35 beats a minute", {.meanIntervalS = 1.7}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ecg ecg = MakeEcg(c.shape);
    ExpectBeats(Detect(ecg.samples, c.shape.hz), ecg.rPeaks, c.shape.hz, c.toleranceMs);
  }
}

// The R peak lies at the same place in every beat of the same shape, so
// the intervals carry no jitter of the detector's own: each within a
// sample of the beat's true time less the mean offset.
TEST(QrsDetector, PlacesTheRPeakAtTheSamePlaceOfEveryBeat) {
  const EcgShape shape{.hz = 360};
  const Ecg ecg = MakeEcg(shape);
  const std::vector<std::int64_t> peaks = Detect(ecg.samples, shape.hz);
  ASSERT_EQ(peaks.size(), ecg.rPeaks.size());
  std::vector<double> offsets;
  double mean = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    offsets.push_back(static_cast<double>(peaks[i]) - ecg.beatTimes[i] * shape.hz);
    mean += offsets.back() / static_cast<double>(peaks.size());
  }
  EXPECT_LE(std::abs(mean), 1.0);
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_LE(std::abs(offsets[i] - mean), 1.0) << "beat " << i;
}

// R and S of nearly one size, in noise: beat by beat the larger of the two
// changes, the lead's polarity does not, and every R peak stays on the R
// wave (or every one on the S wave), never one here and the next there.
TEST(QrsDetector, KeepsAnRsComplexOnOneOfItsWaves) {
  const EcgShape shape{.hz = 500, .noiseMv = 0.04};
  const Ecg ecg = MakeEcg(shape, [](std::size_t) {
    return std::vector<Wave>{{0.15, -0.15, 0.025}, {0.8, 0.0, 0.011}, {-0.78, 0.03, 0.011}, {0.3, 0.26, 0.045}};
  });
  const std::vector<std::int64_t> peaks = Detect(ecg.samples, shape.hz);
  ASSERT_EQ(peaks.size(), ecg.rPeaks.size());
  std::int64_t onR = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const double offsetMs = static_cast<double>(peaks[i] - ecg.rPeaks[i]) * 1000 / shape.hz;
    ASSERT_TRUE(std::abs(offsetMs) <= 6 || std::abs(offsetMs - 30) <= 6) << "beat " << i << ": " << offsetMs;
    onR += std::abs(offsetMs) <= 6 ? 1 : 0;
  }
  EXPECT_TRUE(onR == 0 || onR == static_cast<std::int64_t>(peaks.size())) << onR << " on R";
}

TEST(QrsDetector, GivesTheSameBeatsHoweverTheChannelIsCut) {
  const EcgShape shape{.hz = 2000, .noiseMv = 0.02};
  const Ecg ecg = MakeEcg(shape);
  const std::vector<std::int64_t> whole = Detect(ecg.samples, shape.hz);
  ASSERT_EQ(whole.size(), ecg.rPeaks.size());
  std::mt19937 random(3);
  for (const std::size_t largest : {1u, 100u, 5000u, 40000u}) {
    SCOPED_TRACE(largest);
    QrsDetector detector({.samplingHz = shape.hz});
    const std::span<const std::int32_t> all(ecg.samples);
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t size = std::min<std::size_t>(random() % (largest + 1), all.size() - at);
      detector.Append(all.subspan(at, size));  // empty pieces too
      at += size;
    }
    const QrsDetection pieces = detector.Finish();
    EXPECT_EQ(pieces.verdict, QrsVerdict::Ok);
    EXPECT_EQ(pieces.peaks, whole);
    EXPECT_TRUE(detector.Finish().peaks.empty());  // once
  }
}

TEST(QrsDetector, DoesNotDependOnTheGainOrBaseline) {
  const EcgShape shape{.noiseMv = 0.03, .mainsMv = 0.1};
  const Ecg ecg = MakeEcg(shape);
  std::vector<std::int32_t> scaled;
  for (const std::int32_t v : ecg.samples) scaled.push_back(64 * v - 1'000'000);
  EXPECT_EQ(Detect(scaled, shape.hz), Detect(ecg.samples, shape.hz));
}

// A beat of half the height has a quarter of the energy, below the
// threshold; the search back after 1.5 intervals finds it.
TEST(QrsDetector, FindsASmallBeatBySearchingBack) {
  const EcgShape shape;
  const Ecg ecg = MakeEcg(shape, [&](std::size_t k) {
    std::vector<Wave> beat = NormalBeat(shape.meanIntervalS);
    if (k == 30) {
      for (Wave& w : beat) w.mv *= 0.45;
    }
    return beat;
  });
  ExpectBeats(Detect(ecg.samples, shape.hz), ecg.rPeaks, shape.hz, 3);
}

// A tall, steep T wave 300 ms after each R peak, above the threshold but
// with less than half the slope of the QRS before it.
TEST(QrsDetector, TakesASlowPeakSoonAfterAQrsForATWave) {
  const EcgShape shape;
  const Ecg ecg = MakeEcg(shape, [&](std::size_t) {
    std::vector<Wave> beat = NormalBeat(shape.meanIntervalS);
    beat.back() = {1.1, 0.30, 0.030};
    return beat;
  });
  ExpectBeats(Detect(ecg.samples, shape.hz), ecg.rPeaks, shape.hz, 3);
}

// A second QRS 280 ms after every tenth beat: a beat of its own with the
// default range (250 ms at the shortest), none with a range from 300 ms.
TEST(QrsDetector, TakesTheShortestIntervalFromTheRange) {
  const EcgShape shape;
  const Ecg ecg = MakeEcg(shape, [&](std::size_t k) {
    std::vector<Wave> beat = NormalBeat(shape.meanIntervalS);
    if (k % 10 == 5) beat.push_back({1.2, 0.28, 0.010});
    return beat;
  });
  ExpectBeats(Detect(ecg.samples, shape.hz, 300, 2500), ecg.rPeaks, shape.hz, 3);
  EXPECT_EQ(Detect(ecg.samples, shape.hz).size(), ecg.rPeaks.size() + 7);
}

// An inverted ventricular beat, wide and deep, in an upright lead: its R
// peak is its nadir, not the small hump beside it.
TEST(QrsDetector, PlacesAnInvertedBeatAtItsNadir) {
  const EcgShape shape;
  const Ecg ecg = MakeEcg(shape, [&](std::size_t k) {
    if (k != 20) return NormalBeat(shape.meanIntervalS);
    return std::vector<Wave>{{0.3, -0.06, 0.02}, {-1.8, 0.0, 0.025}, {-0.4, 0.3, 0.05}};
  });
  const std::vector<std::int64_t> peaks = Detect(ecg.samples, shape.hz);
  ExpectBeats(peaks, ecg.rPeaks, shape.hz, 6);
}

// The QRS shrinks to a tenth at 30 s (another electrode, another gain):
// the levels are learnt again once no QRS came for twice the range's
// longest interval, and every beat from then on is found.
TEST(QrsDetector, FindsTheBeatsAgainAfterTheLeadLostItsHeight) {
  const EcgShape shape;
  const Ecg ecg = MakeEcg(shape);
  std::vector<std::int32_t> samples = ecg.samples;
  const auto from = static_cast<std::size_t>(30 * shape.hz);
  for (std::size_t i = from; i < samples.size(); ++i) samples[i] /= 10;
  const std::vector<std::int64_t> peaks = Detect(samples, shape.hz);
  std::vector<std::int64_t> expected, found;
  const auto lostUntil = static_cast<std::int64_t>((30 + 2 * 2.5 + 1) * shape.hz);
  for (const std::int64_t r : ecg.rPeaks) {
    if (r < static_cast<std::int64_t>(from) || r > lostUntil) expected.push_back(r);
  }
  for (const std::int64_t p : peaks) {
    if (p < static_cast<std::int64_t>(from) || p > lostUntil) found.push_back(p);
  }
  ExpectBeats(found, expected, shape.hz, 3);
}

// The first 8 seconds at a third of the height: the levels learnt from
// them find them, and the taller beats after them too.
TEST(QrsDetector, LearnsItsLevelsFromTheFirstSeconds) {
  const EcgShape shape;
  Ecg ecg = MakeEcg(shape);
  const auto until = static_cast<std::size_t>(8 * shape.hz);
  for (std::size_t i = 0; i < until; ++i) ecg.samples[i] /= 3;
  ExpectBeats(Detect(ecg.samples, shape.hz), ecg.rPeaks, shape.hz, 3);
}

TEST(QrsDetector, FetalRhythmWithTheFetalRange) {
  // 150 beats a minute, narrow complexes, at 1 kHz.
  const EcgShape shape{.hz = 1000, .meanIntervalS = 0.4, .noiseMv = 0.01};
  const Ecg ecg = MakeEcg(shape, [](std::size_t) {
    return std::vector<Wave>{{-0.05, -0.012, 0.004}, {0.5, 0.0, 0.005}, {-0.15, 0.012, 0.005}, {0.08, 0.2, 0.03}};
  });
  ExpectBeats(Detect(ecg.samples, shape.hz, 250, 1000), ecg.rPeaks, shape.hz, 2);
}

TEST(QrsDetector, ChannelsWithoutBeats) {
  EXPECT_TRUE(Detect({}, 360).empty());
  EXPECT_TRUE(Detect(std::vector<std::int32_t>(36000, -17), 360).empty());  // flat
  // Two seconds, two beats: the learning reads what there is.
  const Ecg ecg = MakeEcg({.seconds = 2.0});
  ExpectBeats(Detect(ecg.samples, 360), ecg.rPeaks, 360, 3);
}

TEST(QrsDetector, RefusesSettingsOutsideItsRange) {
  struct Case {
    QrsSettings settings;
    QrsVerdict verdict;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {{.samplingHz = 125}, QrsVerdict::Ok},
      {{.samplingHz = 2000}, QrsVerdict::Ok},
      {{.samplingHz = 124.9}, QrsVerdict::SamplingRateOutOfRange},
      {{.samplingHz = 2000.1}, QrsVerdict::SamplingRateOutOfRange},
      {{.samplingHz = nan}, QrsVerdict::SamplingRateOutOfRange},
      {{.minIntervalMs = 0, .maxIntervalMs = 1}, QrsVerdict::Ok},
      {{.minIntervalMs = -1}, QrsVerdict::IntervalRangeInvalid},
      {{.minIntervalMs = 1000, .maxIntervalMs = 1000}, QrsVerdict::IntervalRangeInvalid},
      {{.maxIntervalMs = INFINITY}, QrsVerdict::IntervalRangeInvalid},
      {{.minIntervalMs = nan}, QrsVerdict::IntervalRangeInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.settings.samplingHz << " Hz, " << c.settings.minIntervalMs << ":"
                                    << c.settings.maxIntervalMs);
    EXPECT_EQ(CheckQrsSettings(c.settings), c.verdict);
    const std::vector<std::int32_t> samples(1000, 0);
    const QrsDetection d = DetectQrs(samples, c.settings);
    EXPECT_EQ(d.verdict, c.verdict);
    EXPECT_TRUE(d.peaks.empty());
    EXPECT_EQ(std::string(QrsVerdictText(c.verdict)).empty(), c.verdict == QrsVerdict::Ok);
  }
}

}  // namespace
}  // namespace vesk
