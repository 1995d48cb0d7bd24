// TINN's triangle. See tinn.h.

#include "engine/tinn.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vesk {
namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 Uint128;

// -1, 0 or 1 as a / b is below, equal to or above c / d (b, d > 0), by
// their continued fractions, so that no product can overflow.
int CompareFractions(Uint128 a, Uint128 b, Uint128 c, Uint128 d) {
  for (int sign = 1;; sign = -sign) {
    const Uint128 qa = a / b, qc = c / d;
    if (qa != qc) return qa < qc ? -sign : sign;
    a %= b;
    c %= d;
    if (a == 0 || c == 0) return a == c ? 0 : (a == 0 ? -sign : sign);
    // a / b against c / d, both below 1, is d / c against b / a.
    const Uint128 nextA = b, nextB = a, nextC = d, nextD = c;
    a = nextA;
    b = nextB;
    c = nextC;
    d = nextD;
  }
}

// One bin of a side: j bins away from the tallest bin, with its count.
struct SideBin {
  std::int64_t j;
  std::uint64_t count;
};

// The number of bins d, from 0 to `widest`, under the side of the triangle
// whose bins are `side` (ascending j) that gives the least sum, the
// smallest d among equals; `tallest` is Y. See tinn.h for E(d).
std::int64_t BestSide(std::span<const SideBin> side, std::int64_t widest, std::uint64_t tallest) {
  const Int128 y = tallest;
  Int128 t = 0;
  for (const SideBin& b : side) t += Int128{b.count} * Int128{b.count};
  const auto held = static_cast<std::int64_t>(side.size());

  // E(0) = T: no bin under the triangle. E(d) = num / (3 D).
  std::int64_t best = 0;
  Uint128 bestNum = static_cast<Uint128>(3 * t), bestDen = 1;
  Int128 s0 = 0, s1 = 0;
  std::size_t next = 0;
  for (std::int64_t d = 1; d <= widest; ++d) {
    for (; next < side.size() && side[next].j <= d; ++next) {
      s0 += side[next].count;
      s1 += Int128{side[next].j} * Int128{side[next].count};
    }
    const Int128 den = 2 * Int128{d} + 1;
    const Int128 num = 3 * den * t - 6 * y * (den * s0 - 2 * s1) + y * y * d * (2 * Int128{d} - 1);
    assert(num >= 0);  // 3 D times a sum of squares
    if (CompareFractions(static_cast<Uint128>(num), static_cast<Uint128>(den), bestNum, bestDen) <
        0) {
      best = d;
      bestNum = static_cast<Uint128>(num);
      bestDen = static_cast<Uint128>(den);
    }
    // At least d - K of the bins under the triangle are empty: E(d) >=
    // Y^2 (d - K)^3 / D^2, which rises with d. Once that bound is above the
    // best sum, no wider triangle is better (the margin covers the
    // rounding of both sides of the comparison).
    if (d > held) {
      const double empty = static_cast<double>(d - held);
      const double width = static_cast<double>(den);
      const double y2 = static_cast<double>(tallest) * static_cast<double>(tallest);
      const double bound = y2 * empty * empty * empty / (width * width);
      const double bestSum = static_cast<double>(bestNum) / (3.0 * static_cast<double>(bestDen));
      if (bound > bestSum * (1.0 + 1e-9)) break;
    }
  }
  return best;
}

}  // namespace

std::optional<TinnTriangle> FitTinnTriangle(std::span<const HistogramBin> bins, double width) {
  if (bins.empty()) return std::nullopt;
  // X's bin: the tallest, the lowest of equals.
  std::size_t top = 0;
  for (std::size_t k = 1; k < bins.size(); ++k) {
    if (bins[k].count > bins[top].count) top = k;
  }
  const std::int64_t p = bins[top].index;
  const std::uint64_t y = bins[top].count;

  // The sides, each ordered away from X's bin.
  std::vector<SideBin> below, above;
  below.reserve(top);
  for (std::size_t k = top; k-- > 0;) below.push_back({p - bins[k].index, bins[k].count});
  above.reserve(bins.size() - top - 1);
  for (std::size_t k = top + 1; k < bins.size(); ++k) {
    above.push_back({bins[k].index - p, bins[k].count});
  }
  // N = n w from the edge 0 (or the lowest bin's) to X's lower edge; M =
  // m w from X's upper edge up, as far as the bound lets a triangle do
  // better.
  const std::int64_t lowestEdge = std::min<std::int64_t>(0, bins.front().index);
  const std::int64_t dBelow = BestSide(below, p - lowestEdge, y);
  const std::int64_t dAbove = BestSide(above, std::numeric_limits<std::int64_t>::max() / 4, y);
  TinnTriangle triangle;
  triangle.n = static_cast<double>(p - dBelow) * width;
  triangle.m = static_cast<double>(p + 1 + dAbove) * width;
  return triangle;
}

}  // namespace vesk
