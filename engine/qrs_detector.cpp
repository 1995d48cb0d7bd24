#include "engine/qrs_detector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk {
namespace {

__extension__ typedef unsigned __int128 Uint128;

// Samples of a block's candidates; its signals reach margin_ further each
// side. The blocks lie at fixed places (multiples of this), so the
// candidates do not depend on how the channel is handed in.
constexpr std::int64_t kBlock = 16384;

constexpr double kThresholdShare = 0.3125;
constexpr double kSearchBackIntervals = 1.5;
constexpr double kLossIntervals = 2.0;  // of the range's longest
constexpr int kLearnSeconds = 8;

std::int64_t Samples(double ms, double hz) { return std::llround(ms * hz / 1000.0); }

// The half width of a centred window of `ms`, rounded to samples and made
// odd.
std::int64_t HalfWindow(double ms, double hz) {
  std::int64_t n = Samples(ms, hz);
  if (n % 2 == 0) ++n;
  return (n - 1) / 2;
}

// out[i] = in[i] + ... + in[i + 2 * half], for every i the input covers.
template <typename T>
void MovingSum(const std::vector<T>& in, std::int64_t half, std::vector<T>& out) {
  const std::size_t width = static_cast<std::size_t>(2 * half + 1);
  out.resize(in.size() - width + 1);
  T sum = 0;
  for (std::size_t i = 0; i < width; ++i) sum += in[i];
  out[0] = sum;
  for (std::size_t i = 1; i < out.size(); ++i) {
    sum += in[i + width - 1];
    sum -= in[i - 1];
    out[i] = sum;
  }
}

std::int64_t Magnitude(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

// The signals of one block and its margins. Each stage covers less than
// the one before by its half width each side; *From is the sample index of
// a stage's first value.
struct QrsDetector::Signals {
  std::vector<std::int64_t> x, sum, low, band, derivative;
  std::vector<Uint128> squares, energy;
  std::vector<std::int64_t> maxima;
  std::int64_t bandFrom = 0, derivativeFrom = 0, energyFrom = 0;

  std::int64_t Band(std::int64_t n) const { return band[static_cast<std::size_t>(n - bandFrom)]; }
  std::int64_t Slope(std::int64_t n) const {
    return Magnitude(derivative[static_cast<std::size_t>(n - derivativeFrom)]);
  }
  Uint128 Energy(std::int64_t n) const { return energy[static_cast<std::size_t>(n - energyFrom)]; }

  // x holds samples from `from` on; the halves are those of a, c and m,
  // and the step k.
  void Filter(std::int64_t from, std::int64_t lowHalf, std::int64_t highHalf, std::int64_t step,
              std::int64_t energyHalf) {
    MovingSum(x, lowHalf, sum);
    MovingSum(sum, lowHalf, low);
    // B[i] = width * L[i + highHalf] - (L[i] + ... + L[i + 2 highHalf]).
    const std::size_t span = static_cast<std::size_t>(2 * highHalf);
    const std::int64_t width = 2 * highHalf + 1;
    band.resize(low.size() - span);
    std::int64_t around = 0;
    for (std::size_t i = 0; i < span; ++i) around += low[i];
    for (std::size_t i = 0; i < band.size(); ++i) {
      around += low[i + span];
      band[i] = width * low[i + static_cast<std::size_t>(highHalf)] - around;
      around -= low[i];
    }
    bandFrom = from + 2 * lowHalf + highHalf;
    const std::size_t steps = static_cast<std::size_t>(2 * step);
    derivative.resize(band.size() - steps);
    squares.resize(derivative.size());
    for (std::size_t i = 0; i < derivative.size(); ++i) {
      const std::int64_t d = band[i + steps] - band[i];
      derivative[i] = d;
      const auto magnitude = static_cast<std::uint64_t>(Magnitude(d));
      squares[i] = static_cast<Uint128>(magnitude) * magnitude;
    }
    derivativeFrom = bandFrom + step;
    MovingSum(squares, energyHalf, energy);
    energyFrom = derivativeFrom + energyHalf;
  }
};

void QrsDetector::Levels::Push(double height) {
  std::size_t at;  // the place in `sorted` that is free for `height`
  if (count < ring.size()) {
    ring[count] = height;
    at = count++;
  } else {
    const double leaving = ring[oldest];
    ring[oldest] = height;
    oldest = (oldest + 1) % ring.size();
    at = 0;
    while (sorted[at] != leaving) ++at;
  }
  for (; at > 0 && sorted[at - 1] > height; --at) sorted[at] = sorted[at - 1];
  for (; at + 1 < count && sorted[at + 1] < height; ++at) sorted[at] = sorted[at + 1];
  sorted[at] = height;
}

double QrsDetector::Levels::Median() const {
  if (count % 2 == 1) return sorted[count / 2];
  return (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
}

const char* QrsVerdictText(QrsVerdict verdict) {
  switch (verdict) {
    case QrsVerdict::Ok: return "";
    case QrsVerdict::SamplingRateOutOfRange:
      return "the QRS detector needs a sampling frequency from 125 to 2000 Hz";
    case QrsVerdict::IntervalRangeInvalid:
      return "the QRS detector needs a range of intervals MIN:MAX in ms with 0 <= MIN < MAX";
  }
  return "";
}

QrsVerdict CheckQrsSettings(const QrsSettings& settings) {
  if (!(settings.samplingHz >= 125.0 && settings.samplingHz <= 2000.0)) {
    return QrsVerdict::SamplingRateOutOfRange;
  }
  if (!(std::isfinite(settings.minIntervalMs) && std::isfinite(settings.maxIntervalMs) &&
        settings.minIntervalMs >= 0.0 && settings.minIntervalMs < settings.maxIntervalMs)) {
    return QrsVerdict::IntervalRangeInvalid;
  }
  return QrsVerdict::Ok;
}

QrsDetector::QrsDetector(const QrsSettings& settings)
    : verdict_(CheckQrsSettings(settings)), signals_(std::make_unique<Signals>()) {
  if (verdict_ != QrsVerdict::Ok) return;
  const double hz = settings.samplingHz;
  lowHalf_ = HalfWindow(20.0, hz);
  highHalf_ = HalfWindow(160.0, hz);
  energyHalf_ = HalfWindow(150.0, hz);
  step_ = std::max<std::int64_t>(1, Samples(5.0, hz));
  const double spacingMs = std::clamp(settings.minIntervalMs, 100.0, 200.0);
  spacing_ = Samples(spacingMs, hz);
  around_ = Samples(std::min(80.0, 0.4 * spacingMs), hz);
  tWave_ = Samples(360.0, hz);
  second_ = Samples(1000.0, hz);
  minInterval_ = settings.minIntervalMs * hz / 1000.0;
  maxInterval_ = settings.maxIntervalMs * hz / 1000.0;
  margin_ = spacing_ + 1 + energyHalf_ + step_ + highHalf_ + 2 * lowHalf_;
}

QrsDetector::~QrsDetector() = default;
QrsDetector::QrsDetector(QrsDetector&&) noexcept = default;
QrsDetector& QrsDetector::operator=(QrsDetector&&) noexcept = default;

// Phase 1 and 2 --------------------------------------------------------------

// Finds the candidates at [begin, end) from the samples [begin - margin_,
// end + margin_): those before total_ from tail_, the others from `piece`
// (which starts at total_), and beyond the channel's ends its first or last
// sample. `channelEnd` is where the channel ends when known (Finish), else
// beyond every sample this block reads.
void QrsDetector::ScanBlock(std::int64_t begin, std::int64_t end,
                            std::span<const std::int32_t> piece, std::int64_t channelEnd) {
  Signals& s = *signals_;
  const std::int64_t lo = begin - margin_;
  const std::int64_t hi = end + margin_;
  const std::int64_t lastSample = total_ + static_cast<std::int64_t>(piece.size()) - 1;
  // The samples, in runs: before the channel, from the tail, from the
  // piece, after the channel.
  s.x.resize(static_cast<std::size_t>(hi - lo));
  auto out = s.x.begin();
  const std::int64_t tailEnd = std::clamp(hi, lo, total_);
  const std::int64_t pieceEnd = std::clamp(hi, tailEnd, lastSample + 1);
  const auto at = [](std::int64_t i) { return static_cast<std::ptrdiff_t>(i); };
  out = std::fill_n(out, std::max<std::int64_t>(0, std::min<std::int64_t>(hi, 0) - lo), first_);
  if (const std::int64_t from = std::max<std::int64_t>(lo, 0); from < tailEnd) {
    out = std::copy(tail_.begin() + at(from - tailStart_), tail_.begin() + at(tailEnd - tailStart_), out);
  }
  if (const std::int64_t from = std::max(lo, tailEnd); from < pieceEnd) {
    out = std::copy(piece.begin() + at(from - total_), piece.begin() + at(pieceEnd - total_), out);
  }
  const std::int32_t lastValue =
      lastSample < total_ ? tail_[static_cast<std::size_t>(lastSample - tailStart_)]
                          : piece[static_cast<std::size_t>(lastSample - total_)];
  std::fill(out, s.x.end(), lastValue);
  s.Filter(lo, lowHalf_, highHalf_, step_, energyHalf_);  // E from begin - spacing_ - 1 on

  // The local maxima of E that a peak of the block is compared with: n
  // where E rises into n and does not rise out of it.
  std::vector<std::int64_t>& maxima = s.maxima;
  const std::int64_t from = std::max<std::int64_t>(0, begin - spacing_);
  const std::int64_t to = std::min(end + spacing_, channelEnd);
  maxima.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, to - from) + 1));
  std::int64_t* next = maxima.data();
  if (from < to) {
    const Uint128* e = &s.energy[static_cast<std::size_t>(from - s.energyFrom)];
    bool rising = from == 0 ? e[0] > 0 : e[-1] < e[0];
    const std::int64_t last = to == channelEnd ? to - 1 : to;  // E goes on after it
    for (std::int64_t n = from; n < last; ++n, ++e) {
      const bool risingOn = e[0] < e[1];
      *next = n;  // kept where E[n] > E[n - 1] >= 0 and E[n + 1] <= E[n]
      next += rising && !risingOn;
      rising = risingOn;
    }
    *next = last;
    next += last < to && rising;
  }
  maxima.resize(static_cast<std::size_t>(next - maxima.data()));
  for (std::size_t k = 0; k < maxima.size(); ++k) {
    const std::int64_t n = maxima[k];
    if (n < begin || n >= end) continue;
    const Uint128 e = s.Energy(n);
    bool peak = true;
    for (std::size_t i = k; i-- > 0 && maxima[i] >= n - spacing_ && peak;) peak = s.Energy(maxima[i]) < e;
    for (std::size_t i = k + 1; i < maxima.size() && maxima[i] <= n + spacing_ && peak; ++i) {
      peak = s.Energy(maxima[i]) <= e;
    }
    if (!peak) continue;

    Candidate c;
    c.at = n;
    c.height = static_cast<double>(e);
    const std::int64_t first = std::max<std::int64_t>(0, n - around_);
    const std::int64_t last = std::min(n + around_, channelEnd - 1);
    c.maxAt = c.minAt = first;
    c.maxValue = c.minValue = s.Band(first);
    for (std::int64_t j = first; j <= last; ++j) {
      const std::int64_t b = s.Band(j);
      if (b > c.maxValue) c.maxValue = b, c.maxAt = j;
      if (b < c.minValue) c.minValue = b, c.minAt = j;
      c.slope = std::max(c.slope, s.Slope(j));
    }
    found_.push_back(c);
  }
}

void QrsDetector::Append(std::span<const std::int32_t> piece) {
  if (verdict_ != QrsVerdict::Ok || finished_ || piece.empty()) return;
  if (total_ == 0) first_ = piece[0];
  const std::int64_t available = total_ + static_cast<std::int64_t>(piece.size());
  while (scanned_ + kBlock + margin_ <= available) {
    ScanBlock(scanned_, scanned_ + kBlock, piece, INT64_MAX);
    scanned_ += kBlock;
    DecideReady(false);
  }
  // Keep what the next block reads, from its margin on: the samples before
  // it leave the tail (once a block, so each sample moves a few times at
  // most), and the piece's samples after it join.
  const std::int64_t keepFrom = std::max<std::int64_t>(0, scanned_ - margin_);
  if (keepFrom > tailStart_) {
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(std::min(keepFrom, total_) - tailStart_));
    tailStart_ = keepFrom;
  }
  tail_.insert(tail_.end(), piece.begin() + static_cast<std::ptrdiff_t>(std::max(keepFrom, total_) - total_),
               piece.end());
  total_ = available;
}

QrsDetection QrsDetector::Finish() {
  QrsDetection result;
  result.verdict = verdict_;
  if (verdict_ != QrsVerdict::Ok || finished_) return result;
  finished_ = true;
  while (scanned_ < total_) {
    const std::int64_t end = std::min(scanned_ + kBlock, total_);
    ScanBlock(scanned_, end, {}, total_);
    scanned_ = end;
  }
  DecideReady(true);
  if (learnt_) {
    while (SearchBack(total_ - 1)) {
    }
  }
  result.peaks = std::move(peaks_);
  return result;
}

// Phase 3 and 4 --------------------------------------------------------------

void QrsDetector::DecideReady(bool finishing) {
  const std::int64_t ahead = kLearnSeconds * second_;
  while (!found_.empty()) {
    const Candidate peak = found_.front();
    if (!finishing && peak.at + ahead > scanned_) break;  // learning may read that far
    if (!learnt_) Learn(0, finishing);
    Decide(peak);
    found_.pop_front();
  }
}

// The QRS levels and the polarity votes from the largest peak of each
// second of the 8 from `from` (those the channel has), the noise levels
// zero, and nothing kept of what came before.
void QrsDetector::Learn(std::int64_t from, bool finishing) {
  std::int64_t end = from + kLearnSeconds * second_;
  if (finishing) end = std::min(end, total_);
  qrsLevels_.Clear();
  auto peak = found_.begin();
  while (peak != found_.end() && peak->at < from) ++peak;
  votes_.fill(0);
  voteCount_ = voteNext_ = 0;
  voteSum_ = 0;
  for (std::int64_t second = from; second < end; second += second_) {
    const std::int64_t secondEnd = std::min(second + second_, end);
    const Candidate* largest = nullptr;
    for (; peak != found_.end() && peak->at < secondEnd; ++peak) {
      if (largest == nullptr || peak->height > largest->height) largest = &*peak;
    }
    qrsLevels_.Push(largest != nullptr ? largest->height : 0.0);
    if (largest != nullptr) AddVote(Vote(*largest));
  }
  positive_ = voteSum_ >= 0;
  noiseLevels_.Clear();
  for (std::size_t i = 0; i < noiseLevels_.ring.size(); ++i) noiseLevels_.Push(0.0);
  intervalCount_ = intervalNext_ = 0;
  haveLast_ = false;
  noiseSinceLast_.clear();
  learnt_ = true;
  learntAt_ = from;
}

double QrsDetector::Threshold() const {
  const double noise = noiseLevels_.Median();
  const double qrs = qrsLevels_.Median();
  return noise + kThresholdShare * (qrs - noise);
}

// The R peak `peak` takes when it is a QRS: its extremum of the lead's
// polarity, which its own vote counts in, unless the other is much larger.
std::int64_t QrsDetector::RPeakOf(const Candidate& peak) const {
  bool positive = PolarityAfter(Vote(peak));
  if (positive && -2 * peak.minValue > 3 * peak.maxValue) {
    positive = false;
  } else if (!positive && 2 * peak.maxValue > -3 * peak.minValue) {
    positive = true;
  }
  return positive ? peak.maxAt : peak.minAt;
}

// The lead's polarity once `vote` is counted: it turns when all of the
// last 16 votes are against it.
bool QrsDetector::PolarityAfter(int vote) const {
  const int full = static_cast<int>(votes_.size());
  int sum = voteSum_ + vote;
  std::size_t count = voteCount_ + 1;
  if (voteCount_ == votes_.size()) sum -= votes_[voteNext_], count = votes_.size();  // the oldest makes way
  if (count == votes_.size() && sum == (positive_ ? -full : full)) return !positive_;
  return positive_;
}

void QrsDetector::AddVote(int vote) {
  positive_ = PolarityAfter(vote);
  if (voteCount_ == votes_.size()) voteSum_ -= votes_[voteNext_];
  votes_[voteNext_] = vote;
  voteSum_ += vote;
  voteNext_ = (voteNext_ + 1) % votes_.size();
  voteCount_ = std::min(voteCount_ + 1, votes_.size());
}

bool QrsDetector::TooSoon(std::int64_t at) const {
  return haveLast_ && static_cast<double>(at - lastPeak_) < minInterval_;
}

bool QrsDetector::IsTWave(const Candidate& peak, std::int64_t at) const {
  return haveLast_ && at - lastPeak_ < tWave_ && 2 * peak.slope < lastSlope_;
}

void QrsDetector::Decide(const Candidate& peak) {
  while (SearchBack(RPeakOf(peak))) {
  }
  const std::int64_t since = haveLast_ ? lastPeak_ : learntAt_;
  if (static_cast<double>(peak.at - since) > kLossIntervals * maxInterval_) {
    Learn(peak.at, finished_);
  }
  const std::int64_t at = RPeakOf(peak);
  if (peak.height > Threshold() && !TooSoon(at) && !IsTWave(peak, at)) {
    Accept(peak);
    noiseSinceLast_.clear();
  } else {
    noiseLevels_.Push(peak.height);
    noiseSinceLast_.push_back(peak);
  }
}

// The search back at `now`: true when it found a QRS.
bool QrsDetector::SearchBack(std::int64_t now) {
  if (!haveLast_) return false;
  double limit = maxInterval_;
  if (intervalCount_ > 0) {
    double sum = 0.0;
    for (std::size_t i = 0; i < intervalCount_; ++i) sum += static_cast<double>(intervals_[i]);
    limit = std::min(kSearchBackIntervals * (sum / static_cast<double>(intervalCount_)), maxInterval_);
  }
  if (static_cast<double>(now - lastPeak_) <= limit) return false;
  const double half = Threshold() / 2.0;
  std::size_t best = noiseSinceLast_.size();
  for (std::size_t i = 0; i < noiseSinceLast_.size(); ++i) {
    const Candidate& p = noiseSinceLast_[i];
    const std::int64_t at = RPeakOf(p);
    if (p.height > half && !TooSoon(at) && !IsTWave(p, at) &&
        (best == noiseSinceLast_.size() || p.height > noiseSinceLast_[best].height)) {
      best = i;
    }
  }
  if (best == noiseSinceLast_.size()) return false;
  const Candidate qrs = noiseSinceLast_[best];
  noiseSinceLast_.erase(noiseSinceLast_.begin(), noiseSinceLast_.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  Accept(qrs);
  return true;
}

void QrsDetector::Accept(const Candidate& qrs) {
  const std::int64_t at = RPeakOf(qrs);
  if (haveLast_) {
    const std::int64_t interval = at - lastPeak_;
    const auto length = static_cast<double>(interval);
    if (length >= minInterval_ && length <= maxInterval_) {
      intervals_[intervalNext_] = interval;
      intervalNext_ = (intervalNext_ + 1) % intervals_.size();
      intervalCount_ = std::min(intervalCount_ + 1, intervals_.size());
    }
  }
  qrsLevels_.Push(qrs.height);
  AddVote(Vote(qrs));
  haveLast_ = true;
  lastPeak_ = at;
  lastSlope_ = qrs.slope;
  peaks_.push_back(at);
}

QrsDetection DetectQrs(std::span<const std::int32_t> samples, const QrsSettings& settings) {
  QrsDetector detector(settings);
  detector.Append(samples);
  return detector.Finish();
}

}  // namespace vesk
