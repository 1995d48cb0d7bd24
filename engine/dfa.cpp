// Detrended fluctuation analysis. See dfa.h.

#include "engine/dfa.h"

#include <cassert>
#include <cmath>

#include "maths/elementary.h"

namespace vesk {
namespace {

// The residuals of one box's line from its sums, the box's values taken
// relative to its first one (z_k = y_k - y_0, k = 0 .. n-1, so that the sums
// stay small however far the profile wanders): with the k and z centred,
//   RSS = Szz - Skz^2 / Skk,  Szz = sum z^2 - (sum z)^2 / n,
//   Skz = sum k z - kMean * sum z,  Skk = n (n^2 - 1) / 12.
struct BoxLine {
  double count, kMean, kSquares;

  explicit BoxLine(std::size_t n)
      : count(static_cast<double>(n)),
        kMean((count - 1.0) / 2.0),
        kSquares(count * (count * count - 1.0) / 12.0) {}

  double Residuals(double sz, double szz, double skz) const {
    const double zSquares = szz - sz * (sz / count);
    const double kz = skz - kMean * sz;
    const double rss = zSquares - kz * (kz / kSquares);
    return rss > 0.0 ? rss : 0.0;  // 0 in exact arithmetic at the least
  }
};

// The sum of the squared residuals over `boxes` boxes of n points from y.
// Eight boxes go side by side, each summed in its own order, so that the
// additions do not wait on each other; the result is that of one box after
// the other. Each lane's operations are the same whatever the width of the
// vectors they are given (AVX's four or SSE2's two), so are their bits.
[[gnu::always_inline]] inline double ResidualSquaresOf(const double* y, std::size_t n,
                                                       std::size_t boxes) {
  const BoxLine line(n);
  double total = 0.0;
  std::size_t b = 0;
  constexpr std::size_t kSide = 8;
  for (; b + kSide <= boxes; b += kSide) {
    const double* box[kSide];
    double first[kSide], sz[kSide] = {}, szz[kSide] = {}, skz[kSide] = {};
    for (std::size_t l = 0; l < kSide; ++l) {
      box[l] = y + (b + l) * n;
      first[l] = box[l][0];
    }
    double k = 0.0;
    for (std::size_t j = 0; j < n; ++j, k += 1.0) {
      for (std::size_t l = 0; l < kSide; ++l) {
        const double z = box[l][j] - first[l];
        sz[l] += z;
        szz[l] += z * z;
        skz[l] += k * z;
      }
    }
    for (std::size_t l = 0; l < kSide; ++l) total += line.Residuals(sz[l], szz[l], skz[l]);
  }
  for (; b < boxes; ++b) {
    const double* box = y + b * n;
    double sz = 0.0, szz = 0.0, skz = 0.0, k = 0.0;
    for (std::size_t j = 0; j < n; ++j, k += 1.0) {
      const double z = box[j] - box[0];
      sz += z;
      szz += z * z;
      skz += k * z;
    }
    total += line.Residuals(sz, szz, skz);
  }
  return total;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) double ResidualSquaresAvx(const double* y, std::size_t n,
                                                         std::size_t boxes) {
  return ResidualSquaresOf(y, n, boxes);
}
#endif

double ResidualSquares(const double* y, std::size_t n, std::size_t boxes) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) return ResidualSquaresAvx(y, n, boxes);
#endif
  return ResidualSquaresOf(y, n, boxes);
}

// The least-squares slope of ln F(n) against ln n over `scales`, from the
// fluctuations F(first), F(first + 1), ...; nothing when one is 0.
std::optional<double> Exponent(const std::vector<double>& fluctuation, const DfaScales& scales) {
  const std::size_t count = scales.last - scales.first + 1;
  double uMean = 0.0, vMean = 0.0;
  for (std::size_t n = scales.first; n <= scales.last; ++n) {
    const double f = fluctuation[n - scales.first];
    if (!(f > 0.0)) return std::nullopt;
    uMean += maths::Log(static_cast<double>(n));
    vMean += maths::Log(f);
  }
  uMean /= static_cast<double>(count);
  vMean /= static_cast<double>(count);
  double uv = 0.0, uu = 0.0;
  for (std::size_t n = scales.first; n <= scales.last; ++n) {
    const double u = maths::Log(static_cast<double>(n)) - uMean;
    uv += u * (maths::Log(fluctuation[n - scales.first]) - vMean);
    uu += u * u;
  }
  return uv / uu;
}

}  // namespace

std::vector<double> DfaProfile(std::span<const double> x) {
  std::vector<double> y(x.size());
  if (x.empty()) return y;
  double sum = 0.0;
  for (const double v : x) sum += v;
  const double mean = sum / static_cast<double>(x.size());
  double level = 0.0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    level += x[k] - mean;
    y[k] = level;
  }
  return y;
}

std::optional<double> DfaFluctuation(std::span<const double> profile, std::size_t n) {
  assert(n >= 2);
  const std::size_t boxes = profile.size() / n;
  if (boxes == 0) return std::nullopt;
  const double squares = ResidualSquares(profile.data(), n, boxes);
  return std::sqrt(squares / static_cast<double>(boxes * n));
}

DfaFigures Dfa(std::span<const double> x) {
  DfaFigures figures;
  if (x.size() < kDfaAlpha1.minIntervals) return figures;
  const std::vector<double> profile = DfaProfile(x);
  const bool both = x.size() >= kDfaAlpha2.minIntervals;
  const std::size_t last = both ? kDfaAlpha2.last : kDfaAlpha1.last;
  std::vector<double> fluctuation;  // F(n) for n = kDfaAlpha1.first .. last
  for (std::size_t n = kDfaAlpha1.first; n <= last; ++n) {
    fluctuation.push_back(*DfaFluctuation(profile, n));
  }
  figures.alpha1 = Exponent(fluctuation, kDfaAlpha1);
  if (both) {
    const std::vector<double> upper(fluctuation.begin() + (kDfaAlpha2.first - kDfaAlpha1.first),
                                    fluctuation.end());
    figures.alpha2 = Exponent(upper, kDfaAlpha2);
  }
  return figures;
}

}  // namespace vesk
