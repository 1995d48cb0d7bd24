// The sorted sliding window. See order_window.h.

#include "engine/order_window.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__)
// GCC 12's AVX-512 intrinsics pass an undefined value where no mask merges
// one, and its warnings say so at every use (fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace vesk {
namespace {

// The number of values of sorted[0 .. size) below x, for `size` a power of
// two and sorted[size - 1] not below x: the place of the first copy of x when it is there, and where x goes
// otherwise. A fixed number of halvings, each a multiplication rather than
// a conditional, so that no branch depends on the values (no predictor can
// guess their outcomes).
std::size_t CountBelow(const double* sorted, std::size_t size, double x) {
  std::size_t below = 0;
  for (std::size_t step = size / 2; step > 0; step /= 2) {
    below += static_cast<std::size_t>(sorted[below + step - 1] < x) * step;
  }
  return below + static_cast<std::size_t>(sorted[below] < x);
}

}  // namespace

std::size_t WindowStart(std::size_t j, std::size_t n, std::size_t w) {
  const std::size_t m = std::min(w, n);
  const std::size_t half = (w - 1) / 2;
  const std::size_t start = j > half ? j - half : 0;
  return std::min(start, n - m);
}

void SortedWindow::Reset(std::span<const double> values) {
  size_ = values.size();
  // Room for a power of two, the slots beyond the values holding +inf: the
  // search then halves a fixed span. (A value of +inf among the values is
  // the same as these; which copy leaves does not matter.)
  std::size_t capacity = 1;
  while (capacity < size_ + 1) capacity *= 2;
  sorted_.assign(capacity, std::numeric_limits<double>::infinity());
  std::copy(values.begin(), values.end(), sorted_.begin());
  std::sort(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(size_));
}

void SortedWindow::Replace(double leaving, double entering) {
  double* a = sorted_.data();
  const std::size_t capacity = sorted_.size();
  const std::size_t out = CountBelow(a, capacity, leaving);
  assert(out < size_ && a[out] == leaving);
  // The entering value's place among the values as they are now, the
  // leaving one still among them.
  const std::size_t in = std::min(CountBelow(a, capacity, entering), size_);
  if (in > out) {
    // It goes above: the values between move down one slot.
    std::memmove(a + out, a + out + 1, (in - 1 - out) * sizeof(double));
    a[in - 1] = entering;
  } else {
    std::memmove(a + in + 1, a + in, (out - in) * sizeof(double));
    a[in] = entering;
  }
}

double SortedWindow::Quantile(double p) const {
  assert(size_ > 0);
  const double h = static_cast<double>(size_ - 1) * p;
  const double below = std::floor(h);
  const auto k = static_cast<std::size_t>(below);
  if (k + 1 >= size_) return sorted_[size_ - 1];
  const double a = sorted_[k];
  const double b = sorted_[k + 1];
  const double t = h - below;
  const double diff = b - a;
  return t >= 0.5 ? b - diff * (1.0 - t) : a + diff * t;
}

double SortedWindow::Median() const {
  assert(size_ > 0);
  const std::size_t m = size_;
  if (m % 2 == 1) return sorted_[m / 2];
  return (sorted_[m / 2 - 1] + sorted_[m / 2]) / 2.0;
}

// The median network of 11 values (MedianOf11) on values of a type V,
// loaded from x[0 .. 10] by LOAD(k), with minimum and maximum MIN and MAX;
// the median is left in v5. B(i, j) orders v_i and v_j (v_i the smaller),
// L(i, j) keeps only the smaller, in v_i, and H(i, j) only the larger, in
// v_j, where the other is read by no later comparison that decides v5 (54
// minima and maxima in all, instead of 64).
// clang-format off
#define VESK_MEDIAN_OF_11(V, LOAD, MIN, MAX)                                                \
  V v0 = LOAD(0), v1 = LOAD(1), v2 = LOAD(2), v3 = LOAD(3), v4 = LOAD(4), v5 = LOAD(5),     \
    v6 = LOAD(6), v7 = LOAD(7), v8 = LOAD(8), v9 = LOAD(9), v10 = LOAD(10);                 \
  B(0, 1) B(2, 3) B(4, 5) B(6, 7) B(8, 9) B(0, 2) B(1, 3) B(4, 6) B(5, 7) B(8, 10)          \
  B(1, 2) B(5, 6) B(9, 10) B(0, 4) B(1, 5) B(2, 6) L(3, 7) B(2, 4) B(3, 5) B(1, 2)          \
  B(3, 4) B(5, 6) B(9, 10) H(0, 8) H(1, 9) H(2, 10) H(4, 8) L(5, 9) L(6, 10) H(3, 5)        \
  L(6, 8) L(5, 6)                                                                           \
  (void)v0, (void)v1, (void)v2, (void)v3, (void)v4, (void)v6, (void)v7, (void)v8, (void)v9, \
      (void)v10
#define B(i, j) { const auto lo = MIN(v##i, v##j); v##j = MAX(v##i, v##j); v##i = lo; }
#define L(i, j) v##i = MIN(v##i, v##j);
#define H(i, j) v##j = MAX(v##i, v##j);
// clang-format on

namespace {

inline double ScalarMedianOf11(const double* x) {
#define LOAD(k) x[k]
#define MIN(a, b) std::min(a, b)
#define MAX(a, b) std::max(a, b)
  VESK_MEDIAN_OF_11(double, LOAD, MIN, MAX);
#undef LOAD
#undef MIN
#undef MAX
  return v5;
}

#if defined(__x86_64__)
// Two windows at a time (SSE2, which every x86-64 processor has) ... The
// operands are swapped so that of two equal values the same one is taken
// as by std::min and std::max (b < a ? b : a and a < b ? b : a), which
// tells +0 from -0 the same way too.
void MediansOf11Sse2(const double* x, std::size_t count, double* out) {
#define LOAD(k) _mm_loadu_pd(x + t + (k))
#define MIN(a, b) _mm_min_pd(b, a)
#define MAX(a, b) _mm_max_pd(b, a)
  std::size_t t = 0;
  for (; t + 2 <= count; t += 2) {
    VESK_MEDIAN_OF_11(__m128d, LOAD, MIN, MAX);
    _mm_storeu_pd(out + t, v5);
  }
#undef LOAD
#undef MIN
#undef MAX
  for (; t < count; ++t) out[t] = ScalarMedianOf11(x + t);
}

// ... or four (AVX).
__attribute__((target("avx"))) void MediansOf11Avx(const double* x, std::size_t count,
                                                   double* out) {
#define LOAD(k) _mm256_loadu_pd(x + t + (k))
#define MIN(a, b) _mm256_min_pd(b, a)
#define MAX(a, b) _mm256_max_pd(b, a)
  std::size_t t = 0;
  for (; t + 4 <= count; t += 4) {
    VESK_MEDIAN_OF_11(__m256d, LOAD, MIN, MAX);
    _mm256_storeu_pd(out + t, v5);
  }
#undef LOAD
#undef MIN
#undef MAX
  // Before the calls below: the compiler leaves this out on that path, and
  // the upper halves left dirty slow down every SSE instruction after it,
  // in this thread, for as long as they stay so.
  _mm256_zeroupper();
  for (; t < count; ++t) out[t] = ScalarMedianOf11(x + t);
}

// The medians of whole numbers are found on 16-bit integers, 32 or 16 to a
// register instead of 8 or 4 doubles: every value of a stretch converted,
// and the stretch taken so where each converts back to itself, lies within
// -32767 .. 32767 and is not -0.0 (whose median would come back +0.0), as
// whole milliseconds do; the medians are the same doubles, the inputs'
// own. A stretch with any other value is taken as doubles.
constexpr std::size_t kStretch = 64;  // medians a stretch
constexpr double kLargestWhole = 32767.0;

bool WholeOf16Bits(double v) {
  return v >= -kLargestWhole && v <= kLargestWhole && v == std::trunc(v) &&
         !(v == 0.0 && std::signbit(v));
}

// Eight windows at a time (AVX-512), the rest four at a time.
__attribute__((target("avx512f,avx512bw"))) void MediansOf11Avx512Doubles(const double* x,
                                                                          std::size_t count,
                                                                          double* out) {
#define LOAD(k) _mm512_loadu_pd(x + t + (k))
#define MIN(a, b) _mm512_min_pd(b, a)
#define MAX(a, b) _mm512_max_pd(b, a)
  std::size_t t = 0;
  for (; t + 8 <= count; t += 8) {
    VESK_MEDIAN_OF_11(__m512d, LOAD, MIN, MAX);
    _mm512_storeu_pd(out + t, v5);
  }
#undef LOAD
#undef MIN
#undef MAX
  _mm256_zeroupper();  // as in MediansOf11Avx
  MediansOf11Avx(x + t, count - t, out + t);
}

// The lanes of d that are whole numbers of 16 bits, i their truncations.
__attribute__((target("avx512f,avx512bw"))) inline __mmask8 WholeLanes(__m512d d, __m256i i) {
  const __m512i negativeZero = _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull));
  return _mm512_cmp_pd_mask(_mm512_cvtepi32_pd(i), d, _CMP_EQ_OQ) &
         _mm512_cmp_pd_mask(_mm512_abs_pd(d), _mm512_set1_pd(kLargestWhole), _CMP_LE_OQ) &
         ~_mm512_cmpeq_epi64_mask(_mm512_castpd_si512(d), negativeZero);
}

// x[0 .. m-1] as 16-bit integers into v; false where one is not a whole
// number of 16 bits (v then partly written).
__attribute__((target("avx512f,avx512bw"))) bool ToWholeAvx512(const double* x, std::size_t m,
                                                               std::int16_t* v) {
  std::size_t t = 0;
  for (; t + 16 <= m; t += 16) {
    const __m512d d0 = _mm512_loadu_pd(x + t), d1 = _mm512_loadu_pd(x + t + 8);
    const __m256i i0 = _mm512_cvttpd_epi32(d0), i1 = _mm512_cvttpd_epi32(d1);
    if ((WholeLanes(d0, i0) & WholeLanes(d1, i1)) != 0xff) return false;
    const __m512i w = _mm512_inserti64x4(_mm512_castsi256_si512(i0), i1, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + t), _mm512_cvtepi32_epi16(w));
  }
  for (; t < m; ++t) {
    if (!WholeOf16Bits(x[t])) return false;
    v[t] = static_cast<std::int16_t>(x[t]);
  }
  return true;
}

// Thirty-two windows at a time where a stretch is whole, else eight.
__attribute__((target("avx512f,avx512bw"))) void MediansOf11Avx512(const double* x,
                                                                   std::size_t count, double* out) {
  alignas(64) std::int16_t v[kStretch + 16];
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kStretch, count - done);
    std::size_t whole = 0;
    if (n >= 32 && ToWholeAvx512(x + done, n + 10, v)) {
      whole = n / 32 * 32;
#define LOAD(k) _mm512_loadu_si512(v + t + (k))
#define MIN(a, b) _mm512_min_epi16(a, b)
#define MAX(a, b) _mm512_max_epi16(a, b)
      for (std::size_t t = 0; t < whole; t += 32) {
        VESK_MEDIAN_OF_11(__m512i, LOAD, MIN, MAX);
        double* o = out + done + t;
        const __m512i low = _mm512_cvtepi16_epi32(_mm512_castsi512_si256(v5));
        const __m512i high = _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(v5, 1));
        _mm512_storeu_pd(o, _mm512_cvtepi32_pd(_mm512_castsi512_si256(low)));
        _mm512_storeu_pd(o + 8, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(low, 1)));
        _mm512_storeu_pd(o + 16, _mm512_cvtepi32_pd(_mm512_castsi512_si256(high)));
        _mm512_storeu_pd(o + 24, _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(high, 1)));
      }
#undef LOAD
#undef MIN
#undef MAX
    }
    MediansOf11Avx512Doubles(x + done + whole, n - whole, out + done + whole);
    done += n;
  }
}

// As ToWholeAvx512, eight at a time.
__attribute__((target("avx2"))) bool ToWholeAvx2(const double* x, std::size_t m, std::int16_t* v) {
  const __m256d limit = _mm256_set1_pd(kLargestWhole), sign = _mm256_set1_pd(-0.0);
  const __m256d zero = _mm256_setzero_pd();
  std::size_t t = 0;
  for (; t + 8 <= m; t += 8) {
    const __m256d d0 = _mm256_loadu_pd(x + t), d1 = _mm256_loadu_pd(x + t + 4);
    const __m128i i0 = _mm256_cvttpd_epi32(d0), i1 = _mm256_cvttpd_epi32(d1);
    // Whole where it converts back and lies within the limit; -0.0 where a
    // zero keeps its sign bit.
    const __m256d w0 = _mm256_and_pd(_mm256_cmp_pd(_mm256_cvtepi32_pd(i0), d0, _CMP_EQ_OQ),
                                     _mm256_cmp_pd(_mm256_andnot_pd(sign, d0), limit, _CMP_LE_OQ));
    const __m256d w1 = _mm256_and_pd(_mm256_cmp_pd(_mm256_cvtepi32_pd(i1), d1, _CMP_EQ_OQ),
                                     _mm256_cmp_pd(_mm256_andnot_pd(sign, d1), limit, _CMP_LE_OQ));
    const __m256d z0 = _mm256_and_pd(_mm256_cmp_pd(d0, zero, _CMP_EQ_OQ), d0);
    const __m256d z1 = _mm256_and_pd(_mm256_cmp_pd(d1, zero, _CMP_EQ_OQ), d1);
    if ((_mm256_movemask_pd(_mm256_and_pd(w0, w1)) != 15) ||
        _mm256_movemask_pd(_mm256_or_pd(z0, z1)) != 0) {
      return false;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + t), _mm_packs_epi32(i0, i1));
  }
  for (; t < m; ++t) {
    if (!WholeOf16Bits(x[t])) return false;
    v[t] = static_cast<std::int16_t>(x[t]);
  }
  return true;
}

// Sixteen windows at a time where a stretch is whole, else four (AVX).
__attribute__((target("avx2"))) void MediansOf11Avx2(const double* x, std::size_t count,
                                                     double* out) {
  alignas(32) std::int16_t v[kStretch + 16];
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kStretch, count - done);
    std::size_t whole = 0;
    if (n >= 16 && ToWholeAvx2(x + done, n + 10, v)) {
      whole = n / 16 * 16;
#define LOAD(k) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + t + (k)))
#define MIN(a, b) _mm256_min_epi16(a, b)
#define MAX(a, b) _mm256_max_epi16(a, b)
      for (std::size_t t = 0; t < whole; t += 16) {
        VESK_MEDIAN_OF_11(__m256i, LOAD, MIN, MAX);
        double* o = out + done + t;
        const __m256i low = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v5));
        const __m256i high = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v5, 1));
        _mm256_storeu_pd(o, _mm256_cvtepi32_pd(_mm256_castsi256_si128(low)));
        _mm256_storeu_pd(o + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)));
        _mm256_storeu_pd(o + 8, _mm256_cvtepi32_pd(_mm256_castsi256_si128(high)));
        _mm256_storeu_pd(o + 12, _mm256_cvtepi32_pd(_mm256_extracti128_si256(high, 1)));
      }
#undef LOAD
#undef MIN
#undef MAX
    }
    _mm256_zeroupper();  // as in MediansOf11Avx
    MediansOf11Avx(x + done + whole, n - whole, out + done + whole);
    done += n;
  }
}
#endif

#undef B
#undef L
#undef H
#undef VESK_MEDIAN_OF_11

}  // namespace

// By the 0-1 principle the network selects the median of any input if it
// does of every input of zeros and ones, which the engine's tests check.
double MedianOf11(const double* x) { return ScalarMedianOf11(x); }

void MediansOf11(const double* x, std::size_t count, double* out) {
#if defined(__x86_64__)
  static const bool avx512 =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (avx512) {
    MediansOf11Avx512(x, count, out);
    return;
  }
#endif
  MediansOf11WithoutAvx512(x, count, out);
}

void MediansOf11WithoutAvx512(const double* x, std::size_t count, double* out) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx2) {
    MediansOf11Avx2(x, count, out);
    return;
  }
  if (avx) {
    MediansOf11Avx(x, count, out);
    return;
  }
#endif
  MediansOf11WithoutAvx(x, count, out);
}

void MediansOf11WithoutAvx(const double* x, std::size_t count, double* out) {
#if defined(__x86_64__)
  MediansOf11Sse2(x, count, out);
#else
  for (std::size_t t = 0; t < count; ++t) out[t] = ScalarMedianOf11(x + t);
#endif
}

std::vector<double> RollingMedians(std::span<const double> values, std::size_t w) {
  const std::size_t n = values.size();
  std::vector<double> med(n);
  if (n == 0) return med;
  if (w == 11 && n >= 11) {
    // The first and last 5 beats share the windows at the ends.
    MediansOf11(values.data(), n - 10, med.data() + 5);
    for (std::size_t j = 0; j < 5; ++j) {
      med[j] = med[5];
      med[n - 1 - j] = med[n - 6];
    }
    return med;
  }
  ForEachWindow(values, w,
                [&](std::size_t j, const SortedWindow& window) { med[j] = window.Median(); });
  return med;
}

}  // namespace vesk
