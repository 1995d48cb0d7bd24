// Sample entropy, counted exactly. See sample_entropy.h.

#include "engine/sample_entropy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/value_order.h"
#include "maths/elementary.h"

namespace vesk {
namespace {

using Rank = std::uint32_t;

// Below this many templates every pair is looked at: quicker than the
// sorts, and the same counts.
constexpr std::size_t kPairsUpTo = 256;

// The distinct values of a series in ascending order, the rank of each
// value of the series, and for each rank the run of ranks within r of it.
struct Ranks {
  std::vector<double> value;
  std::vector<Rank> of;      // of[i]: the rank of x[i]
  std::vector<Rank> lo, hi;  // the values within r of value[k]: ranks lo[k] .. hi[k]
};

Ranks RankValues(std::span<const double> x, double r, std::span<const std::uint32_t> order) {
  Ranks ranks;
  ranks.of.resize(x.size());
  for (const std::uint32_t i : order) {
    if (ranks.value.empty() || ranks.value.back() != x[i]) ranks.value.push_back(x[i]);
    ranks.of[i] = static_cast<Rank>(ranks.value.size() - 1);
  }
  // |a - b| as a double is monotone in each of a and b, so the values within
  // r of value[k] are a run of ranks, and both ends of the run move up with
  // k. For b <= a, |a - b| is exactly a - b.
  const std::size_t d = ranks.value.size();
  ranks.lo.resize(d);
  ranks.hi.resize(d);
  std::size_t lo = 0, hi = 0;
  for (std::size_t k = 0; k < d; ++k) {
    while (ranks.value[k] - ranks.value[lo] > r) ++lo;
    hi = std::max(hi, k);
    while (hi + 1 < d && ranks.value[hi + 1] - ranks.value[k] <= r) ++hi;
    ranks.lo[k] = static_cast<Rank>(lo);
    ranks.hi[k] = static_cast<Rank>(hi);
  }
  return ranks;
}

// Counts of points by rank, with prefix sums in O(log n).
class Fenwick {
 public:
  explicit Fenwick(std::size_t size) : tree_(size + 1, 0) {}

  void Add(Rank rank, std::int32_t delta) {
    for (std::size_t k = std::size_t{rank} + 1; k < tree_.size(); k += k & (0 - k)) {
      tree_[k] += delta;
    }
  }
  // The points of ranks below `end`.
  std::int32_t Below(Rank end) const {
    std::int32_t sum = 0;
    for (std::size_t k = end; k > 0; k &= k - 1) sum += tree_[k];
    return sum;
  }

 private:
  std::vector<std::int32_t> tree_;
};

// The pairs of points, given in ascending order of their first rank, whose
// first ranks and whose second ranks are both within r of each other. Each
// point counts the points before it that are still within r in the first
// rank; `tree` holds their second ranks, and is left empty.
std::uint64_t CountPairs2D(std::span<const Rank> first, std::span<const Rank> second,
                           const Ranks& ranks, Fenwick& tree) {
  std::uint64_t pairs = 0;
  std::size_t oldest = 0;
  for (std::size_t t = 0; t < first.size(); ++t) {
    while (first[oldest] < ranks.lo[first[t]]) tree.Add(second[oldest++], -1);
    const Rank s = second[t];
    pairs += static_cast<std::uint64_t>(tree.Below(ranks.hi[s] + 1) - tree.Below(ranks.lo[s]));
    tree.Add(s, 1);
  }
  for (; oldest < first.size(); ++oldest) tree.Add(second[oldest], -1);
  return pairs;
}

// The pairs between the templates of two neighbouring cells of first
// values: given as a sequence of events in which each query (a template of
// the upper cell) comes after exactly the inserts (templates of the lower
// cell) whose first values are within r of its own. Counts the pairs of an
// insert and a later query whose second and third values are within r:
// divide and conquer over the sequence, the halves sorted by second value;
// across two halves a window over the second values of the earlier half's
// inserts, and a Fenwick tree over their third values.
class CrossCount {
 public:
  struct Insert {
    Rank v, w;  // ranks of the second and third values
  };
  struct Query {
    Rank v;         // rank of the second value
    Rank vlo, vhi;  // the second values within r: ranks vlo .. vhi
    Rank wlo, whi;  // the third values within r: ranks wlo .. whi - 1
  };

  explicit CrossCount(std::size_t ranks) : tree_(ranks) {}

  void Clear() {
    isQuery_.clear();
    inserts_[0].clear();
    queries_[0].clear();
  }
  void AddInsert(Insert insert) {
    isQuery_.push_back(0);
    inserts_[0].push_back(insert);
  }
  void AddQuery(Query query) {
    isQuery_.push_back(1);
    queries_[0].push_back(query);
  }

  // The pairs of the events added since Clear().
  std::uint64_t Count();

 private:
  static constexpr std::size_t kLeaf = 64;  // events whose pairs are looked at one by one

  void CountLeaf(std::size_t first, std::size_t end);
  void CountAcross(const Insert* insert, const Insert* insertEnd, const Query* query,
                   const Query* queryEnd);

  std::vector<unsigned char> isQuery_;  // per event, in sequence
  std::vector<Insert> inserts_[2];      // in sequence; [1] the other buffer of the merges
  std::vector<Query> queries_[2];
  std::vector<std::size_t> insertsBefore_, queriesBefore_;  // per event position
  Fenwick tree_;
  std::uint64_t pairs_ = 0;
};

template <class Event>
void MergeBySecondValue(const Event* a, const Event* aEnd, const Event* b, const Event* bEnd,
                        Event* out) {
  while (a < aEnd && b < bEnd) {
    const bool fromB = b->v < a->v;
    *out++ = fromB ? *b : *a;
    b += fromB;
    a += !fromB;
  }
  out = std::copy(a, aEnd, out);
  std::copy(b, bEnd, out);
}

// For the few events of a leaf.
template <class Event>
void InsertionSortBySecondValue(Event* first, Event* end) {
  for (Event* i = first + (first != end); i < end; ++i) {
    const Event e = *i;
    Event* j = i;
    for (; j > first && (j - 1)->v > e.v; --j) *j = *(j - 1);
    *j = e;
  }
}

std::uint64_t CrossCount::Count() {
  const std::size_t n = isQuery_.size();
  insertsBefore_.assign(n + 1, 0);
  queriesBefore_.assign(n + 1, 0);
  for (std::size_t t = 0; t < n; ++t) {
    insertsBefore_[t + 1] = insertsBefore_[t] + (isQuery_[t] == 0 ? 1 : 0);
    queriesBefore_[t + 1] = queriesBefore_[t] + (isQuery_[t] == 0 ? 0 : 1);
  }
  inserts_[1].resize(inserts_[0].size());
  queries_[1].resize(queries_[0].size());
  pairs_ = 0;
  for (std::size_t first = 0; first < n; first += kLeaf)
    CountLeaf(first, std::min(n, first + kLeaf));
  int from = 0;
  for (std::size_t width = kLeaf; width < n; width *= 2, from ^= 1) {
    for (std::size_t first = 0; first < n; first += 2 * width) {
      const std::size_t middle = std::min(first + width, n), end = std::min(first + 2 * width, n);
      const Insert* ins = inserts_[from].data();
      const Query* qs = queries_[from].data();
      CountAcross(ins + insertsBefore_[first], ins + insertsBefore_[middle],
                  qs + queriesBefore_[middle], qs + queriesBefore_[end]);
      MergeBySecondValue(ins + insertsBefore_[first], ins + insertsBefore_[middle],
                         ins + insertsBefore_[middle], ins + insertsBefore_[end],
                         inserts_[from ^ 1].data() + insertsBefore_[first]);
      MergeBySecondValue(qs + queriesBefore_[first], qs + queriesBefore_[middle],
                         qs + queriesBefore_[middle], qs + queriesBefore_[end],
                         queries_[from ^ 1].data() + queriesBefore_[first]);
    }
  }
  return pairs_;
}

// Events first .. end - 1, still in sequence: every insert against every
// later query, then both sorted by second value.
void CrossCount::CountLeaf(std::size_t first, std::size_t end) {
  Insert* ins = inserts_[0].data();
  Query* qs = queries_[0].data();
  for (std::size_t t = first; t < end; ++t) {
    if (isQuery_[t] == 0) continue;
    const Query& q = qs[queriesBefore_[t]];
    const Rank vSpan = q.vhi - q.vlo, wSpan = q.whi - q.wlo;
    std::uint32_t pairs = 0;
    for (std::size_t i = insertsBefore_[first]; i < insertsBefore_[t]; ++i) {
      // Unsigned differences: below the low end wraps above the span.
      pairs += static_cast<std::uint32_t>(ins[i].v - q.vlo <= vSpan) &
               static_cast<std::uint32_t>(ins[i].w - q.wlo < wSpan);
    }
    pairs_ += pairs;
  }
  InsertionSortBySecondValue(ins + insertsBefore_[first], ins + insertsBefore_[end]);
  InsertionSortBySecondValue(qs + queriesBefore_[first], qs + queriesBefore_[end]);
}

// Every insert of the earlier half against every query of the later one;
// both sorted by second value, so the inserts within r of a query's second
// value are a window that only moves up.
void CrossCount::CountAcross(const Insert* insert, const Insert* insertEnd, const Query* query,
                             const Query* queryEnd) {
  if (insert == insertEnd || query == queryEnd) return;
  const Insert* added = insert;    // inserts below it have entered the window
  const Insert* removed = insert;  // and those below it have left it again
  for (; query < queryEnd; ++query) {
    for (; added < insertEnd && added->v <= query->vhi; ++added) tree_.Add(added->w, 1);
    for (; removed < added && removed->v < query->vlo; ++removed) tree_.Add(removed->w, -1);
    pairs_ += static_cast<std::uint64_t>(tree_.Below(query->whi) - tree_.Below(query->wlo));
  }
  for (; removed < added; ++removed) tree_.Add(removed->w, -1);
}

// The second and third value ranks of the templates starting at
// `templates`, in ascending order of the second: a counting sort over the
// range of second values the templates span when it is not much wider than
// their number (as for whole milliseconds), a comparison sort otherwise.
void SortBySecondValue(std::span<const std::uint32_t> templates, const std::vector<Rank>& of,
                       std::vector<Rank>& second, std::vector<Rank>& third,
                       std::vector<std::size_t>& count) {
  const std::size_t n = templates.size();
  second.resize(n);
  third.resize(n);
  if (n == 0) return;
  Rank low = of[templates[0] + 1], high = low;
  for (const std::uint32_t i : templates) {
    low = std::min(low, of[i + 1]);
    high = std::max(high, of[i + 1]);
  }
  const std::size_t range = std::size_t{high} - low + 1;
  if (range > 4 * n + 1024) {
    std::vector<std::uint64_t> packed(n);
    for (std::size_t k = 0; k < n; ++k) {
      packed[k] = std::uint64_t{of[templates[k] + 1]} << 32 | of[templates[k] + 2];
    }
    std::sort(packed.begin(), packed.end());
    for (std::size_t k = 0; k < n; ++k) {
      second[k] = static_cast<Rank>(packed[k] >> 32);
      third[k] = static_cast<Rank>(packed[k]);
    }
    return;
  }
  count.assign(range + 1, 0);
  for (const std::uint32_t i : templates) ++count[of[i + 1] - low + 1];
  for (std::size_t k = 0; k < range; ++k) count[k + 1] += count[k];
  for (const std::uint32_t i : templates) {
    const std::size_t to = count[of[i + 1] - low]++;
    second[to] = of[i + 1];
    third[to] = of[i + 2];
  }
}

bool Within(double a, double b, double r) { return std::fabs(a - b) <= r; }

// ---- The count on a grid of ranks -----------------------------------------
//
// One sweep over the templates in the order of their first value, with the
// templates whose first values are within r of the current one's active
// (those below it leave as the sweep moves up). Each active template j is
// kept as windows of counts, one count for every rank it matches in:
//   near[k]          += 1 for k = lo[v_j] .. hi[v_j]        (second values)
//   grid[v_j][k]     += 1 for k = lo[w_j] .. hi[w_j]        (third values)
// so that the active templates within r of a template (u, v, w) in the
// second value are near[v], and within r in the second and the third value
// the sum of grid[s][w] over s = lo[v] .. hi[v]. Every pair is counted as
// the definition decides it, and none is looked at: the cost of a template
// is the widths of its windows, not the number of its matches. Where the
// values are few and the windows narrow, as for whole milliseconds (about
// 2r + 1 ranks wide), that is a few tens of additions a template.

// Sixteen bytes of cells as one value of the compiler's vector type: an SSE2
// register on x86, whatever the compiler makes of it elsewhere.
template <class Cell>
struct SixteenBytes;
template <>
struct SixteenBytes<std::uint16_t> {
  typedef std::uint16_t Block __attribute__((vector_size(16)));
};
template <>
struct SixteenBytes<std::uint32_t> {
  typedef std::uint32_t Block __attribute__((vector_size(16)));
};

// Adds `delta` to cells[lo .. hi], sixteen bytes at a time; the last block
// reads and writes up to a block past hi with nothing added (the arrays are
// padded for it).
template <class Cell>
void AddToRun(Cell* cells, Rank lo, Rank hi, Cell delta) {
  constexpr std::size_t kLanes = 16 / sizeof(Cell);
  using Block = typename SixteenBytes<Cell>::Block;
  Block lane;
  for (std::size_t l = 0; l < kLanes; ++l) lane[l] = static_cast<Cell>(l);
  const Block add = Block{} + delta;
  Cell* p = cells + lo;
  for (std::size_t left = std::size_t{hi} - lo + 1;;) {
    Block block;
    std::memcpy(&block, p, sizeof block);
    if (left >= kLanes) {
      block += add;
    } else {
      // Lanes below `left` are all ones in the comparison.
      block += add & static_cast<Block>(lane < static_cast<Cell>(left));
    }
    std::memcpy(p, &block, sizeof block);
    if (left <= kLanes) return;
    left -= kLanes;
    p += kLanes;
  }
}

// The cells of the grid count the active templates of one second rank,
// at most the templates of that rank: two bytes a cell where that is below
// 2^16, four otherwise.
template <class Cell>
TemplateMatches CountOnGrid(const Ranks& ranks, std::span<const std::uint32_t> byFirst) {
  const std::vector<Rank>& of = ranks.of;
  const std::size_t d = ranks.value.size();
  constexpr std::size_t kPad = 16;  // cells past the last rank, for AddToRun
  std::vector<std::uint32_t> near(d + kPad, 0);
  std::vector<Cell> grid(d * d + kPad, 0);
  const auto add = [&](std::uint32_t j, int delta) {
    const Rank v = of[j + 1], w = of[j + 2];
    AddToRun(near.data(), ranks.lo[v], ranks.hi[v], static_cast<std::uint32_t>(delta));
    AddToRun(grid.data() + std::size_t{v} * d, ranks.lo[w], ranks.hi[w], static_cast<Cell>(delta));
  };
  TemplateMatches counts;
  std::size_t oldest = 0;  // templates byFirst[oldest .. t - 1] are active
  for (std::size_t t = 0; t < byFirst.size(); ++t) {
    const std::uint32_t i = byFirst[t];
    const Rank u = of[i], v = of[i + 1], w = of[i + 2];
    for (; of[byFirst[oldest]] < ranks.lo[u]; ++oldest) add(byFirst[oldest], -1);
    counts.b += near[v];
    // Four sums side by side, so that the loads do not wait on one another.
    const Cell* column = grid.data() + w;
    std::uint64_t a[4] = {};
    std::size_t s = ranks.lo[v];
    for (; s + 4 <= std::size_t{ranks.hi[v]} + 1; s += 4) {
      for (std::size_t l = 0; l < 4; ++l) a[l] += column[(s + l) * d];
    }
    for (; s <= ranks.hi[v]; ++s) a[0] += column[s * d];
    counts.a += a[0] + a[1] + a[2] + a[3];
    add(i, 1);
  }
  return counts;
}

// Whether the grid is expected to take less time than the cells, from the
// rough costs measured on one core of the development machine: for the
// grid, about half a nanosecond a byte of its cells (the fresh pages and
// their zeroing) and a nanosecond a rank of each window a template sums;
// for the cells, about 12 log2(templates) nanoseconds a template. And the
// grid must fit in about the memory the cells take (tens of bytes a
// template), with at least a megabyte allowed.
bool GridIsCheaper(const Ranks& ranks, std::size_t templates, std::size_t cellBytes) {
  const double d = static_cast<double>(ranks.value.size());
  const double bytes = d * d * static_cast<double>(cellBytes);
  if (bytes > 32.0 * static_cast<double>(templates) + 1048576.0) return false;
  double widths = 0.0;  // of the second values' windows, which the sums run over
  for (std::size_t i = 1; i <= templates; ++i) {
    const Rank v = ranks.of[i];
    widths += static_cast<double>(ranks.hi[v] - ranks.lo[v] + 1);
  }
  const double n = static_cast<double>(templates);
  return 0.5 * bytes + 10.0 * n + widths < 12.0 * maths::Log2(n) * n;
}

}  // namespace

TemplateMatches CountTemplateMatchesByPairs(std::span<const double> x, double r) {
  TemplateMatches counts;
  if (x.size() < 4 || !(r >= 0.0)) return counts;
  const std::size_t templates = x.size() - kSampleEntropyDimension;
  for (std::size_t i = 0; i < templates; ++i) {
    for (std::size_t j = i + 1; j < templates; ++j) {
      if (Within(x[i], x[j], r) && Within(x[i + 1], x[j + 1], r)) {
        ++counts.b;
        if (Within(x[i + 2], x[j + 2], r)) ++counts.a;
      }
    }
  }
  return counts;
}

TemplateMatches CountTemplateMatches(std::span<const double> x, double r) {
  if (x.size() - std::min(x.size(), std::size_t{kSampleEntropyDimension}) <= kPairsUpTo) {
    return CountTemplateMatchesByPairs(x, r);
  }
  return CountTemplateMatches(x, r, AscendingOrder(x));
}

TemplateMatches CountTemplateMatches(std::span<const double> x, double r,
                                     std::span<const std::uint32_t> order, MatchCount how) {
  if (x.size() < 4 || !(r >= 0.0)) return {};
  const std::size_t templates = x.size() - kSampleEntropyDimension;
  if (how == MatchCount::kChosen && templates <= kPairsUpTo) {
    return CountTemplateMatchesByPairs(x, r);
  }

  const Ranks ranks = RankValues(x, r, order);
  const std::size_t distinct = ranks.value.size();
  const std::vector<Rank>& of = ranks.of;

  // The templates in the order of their first value (a counting sort), with
  // the position of the first template of each rank.
  std::vector<std::size_t> firstOfRank(distinct + 1, 0);
  for (std::size_t i = 0; i < templates; ++i) ++firstOfRank[of[i] + 1];
  for (std::size_t k = 0; k < distinct; ++k) firstOfRank[k + 1] += firstOfRank[k];
  std::vector<std::uint32_t> byFirst(templates);
  {
    std::vector<std::size_t> next(firstOfRank.begin(), firstOfRank.end() - 1);
    for (std::size_t i = 0; i < templates; ++i)
      byFirst[next[of[i]]++] = static_cast<std::uint32_t>(i);
  }

  if (how != MatchCount::kCells) {
    // A cell counts templates of one second rank, at most the values of
    // that rank.
    std::size_t most = templates;
    if (most > UINT16_MAX) {
      std::vector<std::uint32_t> times(distinct, 0);
      for (const Rank k : of) ++times[k];
      most = *std::max_element(times.begin(), times.end());
    }
    const std::size_t cellBytes = most <= UINT16_MAX ? 2 : 4;
    if (how == MatchCount::kGrid || GridIsCheaper(ranks, templates, cellBytes)) {
      return cellBytes == 2 ? CountOnGrid<std::uint16_t>(ranks, byFirst)
                            : CountOnGrid<std::uint32_t>(ranks, byFirst);
    }
  }

  // B: the pairs within r in the first and the second value.
  TemplateMatches counts;
  Fenwick tree(distinct);
  std::vector<Rank> first(templates), second(templates);
  for (std::size_t k = 0; k < templates; ++k) {
    first[k] = of[byFirst[k]];
    second[k] = of[byFirst[k] + 1];
  }
  counts.b = CountPairs2D(first, second, ranks, tree);

  // A. Cells of first values: each starts at the first value more than r
  // above the start of the one before, so that two values of one cell are
  // always within r (|a - b| <= |last - start| <= r) and two values of
  // cells two apart never are.
  std::vector<std::size_t> cellStart;  // ranks
  for (std::size_t k = 0, start = 0; k < distinct; ++k) {
    if (k == 0 || ranks.value[k] - ranks.value[start] > r) {
      start = k;
      cellStart.push_back(k);
    }
  }
  const std::size_t cells = cellStart.size();
  cellStart.push_back(distinct);
  const auto cellBegin = [&](std::size_t c) { return firstOfRank[cellStart[c]]; };

  std::vector<std::size_t> scratch;
  CrossCount cross(distinct);
  for (std::size_t c = 0; c < cells; ++c) {
    const std::size_t begin = cellBegin(c), end = cellBegin(c + 1);
    // Pairs within the cell: the first values are within r; a sweep over
    // the second values.
    SortBySecondValue(std::span(byFirst).subspan(begin, end - begin), of, first, second, scratch);
    counts.a += CountPairs2D(first, second, ranks, tree);

    // Pairs with the next cell: from the top of both cells down, each
    // template of the next cell comes after the templates of this one whose
    // first values are within r of its own.
    if (c + 1 == cells || cellBegin(c + 2) == end) continue;
    cross.Clear();
    std::size_t below = end;  // the templates of this cell from `below` on are added
    for (std::size_t q = cellBegin(c + 2); q-- > end;) {
      const std::uint32_t i = byFirst[q];
      const Rank reach = ranks.lo[of[i]];
      for (; below > begin && of[byFirst[below - 1]] >= reach; --below) {
        const std::uint32_t j = byFirst[below - 1];
        cross.AddInsert({of[j + 1], of[j + 2]});
      }
      const Rank v = of[i + 1], w = of[i + 2];
      cross.AddQuery({v, ranks.lo[v], ranks.hi[v], ranks.lo[w], ranks.hi[w] + 1});
    }
    counts.a += cross.Count();
  }
  return counts;
}

std::optional<double> SampleEntropy(std::span<const double> x, double r) {
  return SampleEntropy(x, r, AscendingOrder(x));
}

std::optional<double> SampleEntropy(std::span<const double> x, double r,
                                    std::span<const std::uint32_t> order) {
  const TemplateMatches counts = CountTemplateMatches(x, r, order);
  if (counts.a == 0 || counts.b == 0) return std::nullopt;
  // + 0.0: A == B gives 0, not -0.
  return -maths::Log(static_cast<double>(counts.a) / static_cast<double>(counts.b)) + 0.0;
}

}  // namespace vesk
