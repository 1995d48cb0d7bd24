// Sample entropy of a series, counted exactly.
//
// J. S. Richman, J. R. Moorman, "Physiological time-series analysis using
// approximate entropy and sample entropy", American Journal of Physiology -
// Heart and Circulatory Physiology 278 (2000) H2039-H2049. For a series
// x[0 .. N-1], embedding dimension m = 2 and tolerance r:
//   - the templates are the first N - m runs of m values, u_i = (x[i], x[i+1]),
//     and their extensions to m + 1 values, v_i = (x[i], x[i+1], x[i+2]),
//     for i = 0 .. N - m - 1 (the same N - m starting points for both);
//   - two templates match when their Chebyshev distance, the largest
//     |x[i+k] - x[j+k]|, is at most r (each difference rounded once, as
//     double arithmetic computes it);
//   - B counts the pairs i < j whose u match, A the pairs whose v match
//     (self-matches are never counted);
//   - SampEn = -ln(A / B), nothing when A or B is 0.
//
// The counts are exact: every pair is decided as the definition decides
// it, but not every pair is looked at. The distinct values are ranked, and
// the values within r of each are a run of ranks. Two ways, chosen by their
// expected cost:
//   - the grid: one sweep over the templates in the order of x[i], keeping
//     those within r of the current first value as windows of counts, one
//     over the ranks of x[i+1] and one for each rank of x[i+1] over those of
//     x[i+2]. A template's matches are then one count for B and a sum along
//     the run of its x[i+1] for A. Its cost is the width of its runs, not the
//     number of its matches, and its memory the square of the number of
//     distinct values: for whole milliseconds (a few hundred values, runs of
//     about 2r + 1 ranks) a day takes a few milliseconds.
//   - the cells, for values too many or too spread for the grid: B is a
//     sweep over the templates in the order of x[i] with a Fenwick tree over
//     x[i+1]. For A the distinct values are cut into cells no wider than r,
//     so that two values in one cell always match and values two cells
//     apart never do: pairs whose first values share a cell are a
//     two-dimensional count like B, pairs in neighbouring cells a
//     three-dimensional one, counted by divide and conquer over the order of
//     x[i] (a sweep over x[i+1] and a Fenwick tree over x[i+2] at each
//     level). O(N log^2 N) time and O(N) memory, whatever the values; a
//     24-hour recording takes tens of milliseconds where all pairs would
//     take seconds.

#ifndef VESK_ENGINE_SAMPLE_ENTROPY_H_
#define VESK_ENGINE_SAMPLE_ENTROPY_H_

#include <cstdint>
#include <optional>
#include <span>

namespace vesk {

inline constexpr int kSampleEntropyDimension = 2;  // m

struct TemplateMatches {
  std::uint64_t b = 0;  // pairs i < j of templates of m values within r
  std::uint64_t a = 0;  // pairs i < j of templates of m + 1 values within r
};

// A and B of `x` for m = 2 and tolerance `r`. Nothing matches when r is
// negative or not a number, and there are no pairs below 4 values. The
// values must be finite; x.size() < 2^32.
TemplateMatches CountTemplateMatches(std::span<const double> x, double r);
// How the counts are found; every way gives the same counts.
enum class MatchCount {
  kChosen,  // the way expected to be quicker for this series
  kGrid,    // the grid of ranks, whatever its memory (2 or 4 bytes times the
            // square of the number of distinct values)
  kCells,   // the cells of r and divide and conquer
};

// The same, with AscendingOrder(x) (engine/value_order.h) given.
TemplateMatches CountTemplateMatches(std::span<const double> x, double r,
                                     std::span<const std::uint32_t> order,
                                     MatchCount how = MatchCount::kChosen);

// The same counts from every pair of templates, as the definition reads:
// quadratic, for short series and for checking the fast count.
TemplateMatches CountTemplateMatchesByPairs(std::span<const double> x, double r);

// -ln(A / B) for m = 2 and tolerance `r`; nothing when A or B is 0.
std::optional<double> SampleEntropy(std::span<const double> x, double r);
std::optional<double> SampleEntropy(std::span<const double> x, double r,
                                    std::span<const std::uint32_t> order);

}  // namespace vesk

#endif  // VESK_ENGINE_SAMPLE_ENTROPY_H_
