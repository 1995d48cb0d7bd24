// TINN, the triangular interpolation of the histogram of the intervals.
//
// The Task Force of the ESC and NASPE ("Heart rate variability: standards
// of measurement, physiological interpretation and clinical use",
// Circulation 93 (1996) 1043-1065) defines it as the baseline width of the
// triangle fitted to the histogram by least squares. Here, exactly:
//   - the histogram of the intervals x in bins of w = 1000/128 ms from 0,
//     as for the triangular index (bin b holds b w <= x < (b + 1) w, b =
//     floor(x / w)), each bin standing at its centre (b + 1/2) w;
//   - X the centre of the tallest bin (the lowest one, where several are
//     as tall) and Y its count;
//   - N and M edges of bins, N = n w at or below the lower edge of X's bin
//     and at or above the edge 0 (or the lowest bin's lower edge, for
//     values below 0), and M = m w at or above its upper edge, with no
//     upper limit (a triangle may reach beyond the highest bin that holds
//     a value, and a far outlier changes nothing but its own term);
//   - q(t) the triangle on them: 0 outside [N, M], rising linearly from 0
//     at N to Y at X and falling linearly to 0 at M;
//   - TINN = M - N for the N and M that minimise the sum over all bins of
//     (count - q(centre))^2; where several pairs give the least sum, the
//     narrowest.
//
// How it is found. The bins below X see only N and those above it only M,
// and X's own bin is met exactly (q(X) = Y), so the sum is a term of N plus
// a term of M, each minimised on its own. On either side, with c_j the
// count of the j-th bin away from X's (j = 1, 2, ...) and d the number of
// bins under that side of the triangle, q at bin j <= d is
// Y (2 (d - j) + 1) / D with D = 2 d + 1, and the side's sum is
//   E(d) = [3 D T - 6 Y (D S0 - 2 S1) + Y^2 d (2 d - 1)] / (3 D),
// T the sum of every c_j^2 on the side, S0 and S1 the sums of c_j and of
// j c_j over j <= d: a fraction of integers, so every comparison between
// candidates is exact, and each candidate costs one step. A side stops at
// the edge 0, or where no wider triangle can do better: at least
// d - K of the d bins under it are empty (K the side's bins that hold a
// value), each adding its q^2, which bounds E(d) below by
// Y^2 (d - K)^3 / D^2, rising in d. So a day's histogram takes a few
// hundred steps a side, and even a histogram of one far outlier a number of
// steps of the order of the intervals divided by Y.
//
// Nothing here reads or writes anything.

#ifndef VESK_ENGINE_TINN_H_
#define VESK_ENGINE_TINN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vesk {

// One bin of a histogram that holds a value: its index b and its count.
struct HistogramBin {
  std::int64_t index;
  std::uint64_t count;
};

// The triangle's feet, in the unit of the bin width.
struct TinnTriangle {
  double n = 0.0, m = 0.0;  // N and M; TINN is m - n
};

// The triangle of the histogram `bins` (the bins that hold a value,
// ascending by index, each count at least 1) with bins `width` wide, as
// above; nothing for an empty histogram. Requires the indices within
// +-2^52 and fewer than 2^31 values in all.
std::optional<TinnTriangle> FitTinnTriangle(std::span<const HistogramBin> bins, double width);

}  // namespace vesk

#endif  // VESK_ENGINE_TINN_H_
