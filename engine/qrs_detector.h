// R peaks of one ECG channel, found from its samples alone.
//
// The detector is that of J. Pan and W. J. Tompkins, "A real-time QRS
// detection algorithm", IEEE Transactions on Biomedical Engineering 32
// (1985) 230-236 (band-pass filter, derivative, squaring, moving-window
// integration; T-wave discrimination by slope; a search back for a missed
// beat), with the detection rules that P. S. Hamilton and W. J. Tompkins
// found best on the MIT-BIH database, "Quantitative investigation of QRS
// detection rules using the MIT/BIH arrhythmia database", IEEE Trans.
// Biomed. Eng. 33 (1986) 1157-1165 (the threshold between the medians of
// the last eight QRS and noise peaks), and those of P. S. Hamilton, "Open
// source ECG analysis", Computers in Cardiology 29 (2002) 101-104 (a peak
// within 200 ms of a larger one is no peak; the threshold learnt from the
// largest peak of each of the first 8 seconds; the search back after 1.5
// average intervals). Every filter is a centred moving sum, so the signals
// are not delayed, and every window is given in time, so the same
// detector runs at any sampling rate from 125 to 2000 Hz.
//
// Phase 1, the signals (x the samples, n from 0; beyond either end the
// channel continues with its first or last sample):
//   low-pass   L[n] = the sum of x over 2 centred windows in a row of a
//              samples each, a = 20 ms: together a triangle 40 ms wide,
//              which damps muscle noise and whose first zero, near 50 Hz,
//              sinks the mains hum of Europe
//   band-pass  B[n] = c * L[n] - (the sum of L over a centred window of c
//              samples), c = 160 ms: the baseline (wander, electrode
//              steps) taken out. -3 dB at about 5 and 13 Hz; the
//              derivative below moves the feature's band to about 7-26 Hz,
//              where the QRS of an adult and of a fetus have their energy
//   derivative D[n] = B[n + k] - B[n - k], k = 5 ms (at least 1 sample)
//   energy     E[n] = the sum of D^2 over a centred window of m samples,
//              m = 150 ms, the width of a wide QRS complex
// Every window (a, c, m) is that time in samples, rounded, and made odd
// (one more sample if even) so that it has a centre. Each of these is an
// exact integer (E in 128 bits), whatever the gain of the channel, so
// the detector does not depend on its scale at all, nor on its baseline,
// nor on how the samples are handed to it.
//
// Phase 2, the candidates: the local maxima of E (E[n - 1] < E[n] >=
// E[n + 1], and E[n] > 0) that have no larger local maximum within w
// before or after them (of two equal ones, the earlier is taken), w =
// 200 ms, or the shortest interval of the range when that is shorter (but
// not under 100 ms). For each: its height E[n], its slope (the largest |D|
// within q of n), and the places and values of the largest and smallest B
// within q of n, q = 80 ms (at most 0.4 w). A QRS's E is a plateau about
// as wide as m, so two QRS complexes less than about 250 ms apart give one
// candidate.
//
// Phase 3, the R peak a peak takes as a QRS: the largest or the smallest B
// within q of it, by the lead's polarity. Each QRS votes for the sign of
// its larger extremum (ties positive). The polarity is first the sign that
// most of the learning's peaks (below) voted for, ties positive, and turns
// when all of the last 16 QRS, this one with them, voted for the other
// sign: a QRS of R and S waves of like size stays on one of them. A QRS
// whose extremum of the other sign is more than 1.5 times the size of its
// extremum of the lead's sign (an inverted ventricular beat) takes that
// one. B has no delay and its band is narrow, so the R peak sits where the
// QRS does, not a sample to and fro with the noise. Every interval below
// is one between R peaks.
//
// Phase 4, the decisions, peak by peak in time order:
//   learning   the QRS levels are the largest peak height of each of the
//              first 8 seconds (0 for a second without a peak), the noise
//              levels eight zeros, and those largest peaks are the first
//              votes for the lead's polarity;
//   threshold  T = N + 0.3125 (Q - N), Q and N the medians of the QRS and
//              noise levels (of an even count, the mean of the middle two);
//   a peak above T is a QRS, unless it lies less than the shortest
//              interval of the range after the last QRS, or less than
//              360 ms after it with less than half its slope (a T wave);
//              a QRS height replaces the oldest of the eight QRS levels,
//              every other peak the oldest of the noise levels;
//   search back: when a peak comes later after the last QRS than 1.5 times
//              the mean of the last eight intervals that lie within the
//              range (or the range's longest interval, when sooner or when
//              there are none), the largest peak since the last QRS that
//              was taken for noise, is above T / 2, lies at least the
//              shortest interval after it and is no T wave by the rule
//              above is a QRS too; then the peak is decided again. At the
//              end of the channel the same search is made;
//   a loss:    when a peak comes later than twice the range's longest
//              interval after the last QRS (or after the start of the
//              learning, before any QRS), the levels are learnt again, as
//              at the start, from the 8 seconds from that peak on, and no
//              interval before it is kept: a lead whose QRS shrank (a
//              new electrode, another gain) is found again.
// The learning reads 8 seconds ahead, which a detector over a recording
// may: a beat in the first seconds is found as any other. No two R peaks
// lie closer than the range's shortest interval.
//
// Nothing here does I/O. The samples are read in blocks of 16384 and no
// copy of the channel is made: the detector keeps the signals of one block
// with its margins (about 1.5 MB), the peaks of the 8 seconds it reads
// ahead, and the R peaks found.

#ifndef VESK_ENGINE_QRS_DETECTOR_H_
#define VESK_ENGINE_QRS_DETECTOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vesk {

struct QrsSettings {
  double samplingHz = 360.0;     // 125 to 2000
  double minIntervalMs = 250.0;  // the plausible intervals (--range); a
  double maxIntervalMs = 2500.0; // fetal ECG: 250 to 1000
};

enum class QrsVerdict {
  Ok,
  SamplingRateOutOfRange,  // not a number from 125 to 2000
  IntervalRangeInvalid,    // not 0 <= min < max, both finite
};

// Why the settings were refused, for a message ("" for Ok).
const char* QrsVerdictText(QrsVerdict verdict);

// The verdict on `settings`, as DetectQrs and QrsDetector give it.
QrsVerdict CheckQrsSettings(const QrsSettings& settings);

struct QrsDetection {
  QrsVerdict verdict = QrsVerdict::Ok;
  // The R peaks: indices of samples in the channel (from 0), increasing.
  // Empty when the verdict is not Ok.
  std::vector<std::int64_t> peaks;
};

// The detector over a channel handed to it in pieces, as a reader decodes
// them: Append the samples in order, as many times as needed (pieces of
// any size, empty ones too), then Finish once. The result is the same
// however the channel is cut.
class QrsDetector {
 public:
  explicit QrsDetector(const QrsSettings& settings);
  ~QrsDetector();
  QrsDetector(QrsDetector&&) noexcept;
  QrsDetector& operator=(QrsDetector&&) noexcept;

  // The next samples of the channel, as digital values (the gain and the
  // baseline of the channel do not matter).
  void Append(std::span<const std::int32_t> samples);

  // The R peaks of everything appended. Call once: later calls, and
  // samples appended after it, give nothing.
  QrsDetection Finish();

 private:
  struct Candidate {
    std::int64_t at = 0;      // the peak of E
    double height = 0;        // E there
    std::int64_t slope = 0;   // the largest |D| within q
    std::int64_t maxAt = 0;   // the largest B within q, and where
    std::int64_t maxValue = 0;
    std::int64_t minAt = 0;   // the smallest
    std::int64_t minValue = 0;
  };
  struct Signals;  // a block's signals, kept from block to block

  // The last eight heights of QRS or of noise: a ring, the oldest first
  // until it is full, and the same heights in order, for their median.
  struct Levels {
    std::array<double, 8> ring{}, sorted{};
    std::size_t count = 0, oldest = 0;
    void Clear() { count = oldest = 0; }
    void Push(double height);  // replacing the oldest of eight
    double Median() const;     // of an even count, the mean of the middle two
  };

  void ScanBlock(std::int64_t begin, std::int64_t end, std::span<const std::int32_t> piece,
                 std::int64_t channelEnd);
  void DecideReady(bool finishing);
  void Learn(std::int64_t from, bool finishing);
  void Decide(const Candidate& peak);
  bool SearchBack(std::int64_t now);
  double Threshold() const;
  static int Vote(const Candidate& peak) { return peak.maxValue >= -peak.minValue ? 1 : -1; }
  bool PolarityAfter(int vote) const;
  void AddVote(int vote);
  std::int64_t RPeakOf(const Candidate& peak) const;
  bool TooSoon(std::int64_t at) const;
  bool IsTWave(const Candidate& peak, std::int64_t at) const;
  void Accept(const Candidate& qrs);

  QrsVerdict verdict_;
  // The windows in samples: the half widths of a, c and m, the step k, w,
  // q, the 360 ms of a T wave, one second; the range; and how far a
  // block's signals reach beyond it each side.
  std::int64_t lowHalf_ = 0, highHalf_ = 0, energyHalf_ = 0, step_ = 0;
  std::int64_t spacing_ = 0, around_ = 0, tWave_ = 0, second_ = 0;
  double minInterval_ = 0, maxInterval_ = 0;
  std::int64_t margin_ = 0;

  // The samples the next block reads: tail_[0] is sample tailStart_, the
  // last is sample total_ - 1.
  std::vector<std::int32_t> tail_;
  std::int64_t tailStart_ = 0;
  std::int64_t total_ = 0;    // samples appended
  std::int64_t scanned_ = 0;  // every peak before this sample is found
  std::int32_t first_ = 0;    // the first sample, which continues before 0
  bool finished_ = false;
  std::unique_ptr<Signals> signals_;

  std::deque<Candidate> found_;  // found, not yet decided, in time order

  // The decisions: the levels, the intervals between R peaks within the
  // range, the last QRS, the peaks since it taken for noise, and the
  // polarity votes.
  Levels qrsLevels_, noiseLevels_;
  std::array<std::int64_t, 8> intervals_{};
  std::size_t intervalCount_ = 0, intervalNext_ = 0;
  bool learnt_ = false;
  std::int64_t learntAt_ = 0;
  bool haveLast_ = false;
  std::int64_t lastPeak_ = 0;  // the last QRS's R peak, and its slope
  std::int64_t lastSlope_ = 0;
  std::vector<Candidate> noiseSinceLast_;
  std::array<int, 16> votes_{};
  std::size_t voteCount_ = 0, voteNext_ = 0;
  int voteSum_ = 0;
  bool positive_ = true;

  std::vector<std::int64_t> peaks_;
};

// The R peaks of a whole channel: QrsDetector over `samples` at once.
QrsDetection DetectQrs(std::span<const std::int32_t> samples, const QrsSettings& settings);

}  // namespace vesk

#endif  // VESK_ENGINE_QRS_DETECTOR_H_
