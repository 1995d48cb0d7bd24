// An order-statistics window: the values of a stretch of a series, kept
// sorted while the stretch slides along it one value at a time, so that
// its medians and quartiles are read off in constant time.
//
// Sliding costs a binary search for the value that leaves, one for the
// value that enters, and moving the values between their two places by one
// slot (on average a third of the window): for the 91 values of the beat
// classes' thresholds that is a small fraction of sorting them again at
// every beat.

#ifndef VESK_ENGINE_ORDER_WINDOW_H_
#define VESK_ENGINE_ORDER_WINDOW_H_

#include <cstddef>
#include <span>
#include <vector>

namespace vesk {

// The window of beat j of a series of n values for a window of w values
// (w odd): the (w - 1) / 2 values before j, j itself and the (w - 1) / 2
// after it. Near the ends, where that would reach beyond the series, the
// window keeps its length and lies against the end instead (the first or
// the last w values), so that every beat's figures come from as many
// values as the series allows: min(w, n). Returns the first index.
std::size_t WindowStart(std::size_t j, std::size_t n, std::size_t w);

class SortedWindow {
 public:
  // The window holds `values` (any order), and no others. None may be a
  // NaN: the order of the window is the order of the values.
  void Reset(std::span<const double> values);

  // The value `leaving` (which the window must hold) leaves and `entering`
  // takes its place. Neither may be a NaN.
  void Replace(double leaving, double entering);

  std::size_t size() const { return size_; }

  // The k-th smallest value, from 0. Requires k < size().
  double operator[](std::size_t k) const { return sorted_[k]; }

  // The p-quantile (0 <= p <= 1) with numpy's default, linear
  // interpolation ("type 7" of Hyndman and Fan, The American Statistician
  // 50 (1996) 361-365): at the virtual index h = (m - 1) * p between the
  // k-th and (k+1)-th smallest values a and b (k = floor(h), t = h - k),
  // computed as numpy.quantile computes it, a + (b - a) * t for t < 0.5 and
  // b - (b - a) * (1 - t) otherwise. Requires size() >= 1.
  double Quantile(double p) const;

  // The median: the middle value, or for an even count the mean of the two
  // middle ones, (a + b) / 2 (as numpy.median). Requires size() >= 1.
  double Median() const;

 private:
  std::vector<double> sorted_;  // the values in order, then +inf up to a power of two
  std::size_t size_ = 0;
};

// Calls visit(j, window) for j = 0 .. values.size() - 1 in order, the
// window holding the values of beat j's window of w (WindowStart), slid on
// from the one before.
template <class Visit>
void ForEachWindow(std::span<const double> values, std::size_t w, Visit visit) {
  const std::size_t n = values.size();
  if (n == 0) return;
  const std::size_t m = w < n ? w : n;
  SortedWindow window;
  window.Reset(values.first(m));
  std::size_t start = 0;
  for (std::size_t j = 0; j < n; ++j) {
    for (const std::size_t s = WindowStart(j, n, w); start < s; ++start) {
      window.Replace(values[start], values[start + m]);
    }
    visit(j, static_cast<const SortedWindow&>(window));
  }
}

// The median of x[0 .. 10] by a network of 32 comparisons, in registers
// and without a branch on the values (no NaN among them): the middle value,
// as SortedWindow::Median gives it. The network is Batcher's odd-even merge
// sort of 16 values (the 5 missing ones above all others) pruned to the
// comparisons that decide the middle output.
double MedianOf11(const double* x);

// The medians of the windows x[t .. t+10], t = 0 .. count-1, into
// out[0 .. count-1]: MedianOf11 of each (the same doubles), several windows
// at a time in vector registers where the processor has them: 8 doubles at
// a time with AVX-512, 4 with AVX, 2 with SSE2, and where every value of a
// stretch is a whole number from -32767 to 32767 (and none -0.0), as whole
// milliseconds are, 32 or 16 at a time as 16-bit integers (AVX-512 BW,
// AVX2). Requires count + 10 values at x (none for count == 0).
void MediansOf11(const double* x, std::size_t count, double* out);

// MediansOf11 as it runs on a processor without AVX-512 (AVX2, or AVX), and
// without AVX (two windows at a time on x86, one elsewhere), for the tests
// of each version.
void MediansOf11WithoutAvx512(const double* x, std::size_t count, double* out);
void MediansOf11WithoutAvx(const double* x, std::size_t count, double* out);

// The median of each value's window of w values (w odd; WindowStart), for
// every value: by MediansOf11 where the windows hold 11, else by a sliding
// SortedWindow.
std::vector<double> RollingMedians(std::span<const double> values, std::size_t w);

}  // namespace vesk

#endif  // VESK_ENGINE_ORDER_WINDOW_H_
