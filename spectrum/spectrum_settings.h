// The settings of the spectra (spectrum.h), apart from the estimates
// themselves, so that a program can take and check them in a build without
// the spectrum.

#ifndef VESK_SPECTRUM_SPECTRUM_SETTINGS_H_
#define VESK_SPECTRUM_SPECTRUM_SETTINGS_H_

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "maths/elementary.h"

namespace vesk {

enum class Method { Welch, Lomb, Ar };
enum class Window { Hann, Hamming, Boxcar };
enum class Detrend { None, Constant, Linear, Smoothness };

// The names the command line and the JSON file use: "welch", "lomb", "ar";
// "hann", "hamming", "boxcar"; "none", "constant", "linear", "smoothness".
// The command line's texts are read in pipeline/option_text.h.
constexpr std::string_view MethodName(Method method) {
  switch (method) {
    case Method::Welch: return "welch";
    case Method::Lomb: return "lomb";
    case Method::Ar: return "ar";
  }
  return "";
}
constexpr std::string_view WindowName(Window window) {
  switch (window) {
    case Window::Hann: return "hann";
    case Window::Hamming: return "hamming";
    case Window::Boxcar: return "boxcar";
  }
  return "";
}
constexpr std::string_view DetrendName(Detrend detrend) {
  switch (detrend) {
    case Detrend::None: return "none";
    case Detrend::Constant: return "constant";
    case Detrend::Linear: return "linear";
    case Detrend::Smoothness: return "smoothness";
  }
  return "";
}
// The smoothness priors' lambda of Tarvainen, Ranta-aho and Karjalainen,
// who recommend 500 for series at 4 Hz; the largest accepted, whose cut-off
// at 4 Hz is below 0.001 Hz, as the solve keeps about 8 digits; and the
// smallest, 0.5: at 0.388 and below the cut-off (SmoothnessCutoff) reaches
// half the rate, and the whole series is trend.
inline constexpr double kDefaultLambda = 500.0;
inline constexpr double kMinLambda = 0.5;
inline constexpr double kMaxLambda = 1e6;
// Burg's order: 16, the order HRV software commonly uses for 4 Hz series
// (each peak of the spectrum takes a pole pair; 16 leaves room for VLF, LF,
// HF and their shoulders without splitting them).
inline constexpr int kDefaultOrder = 16;
// The highest order accepted. HRV work uses orders of about 8 to 30 at 2
// to 4 Hz; 100 leaves room for higher rates, and a day's series at 4 Hz
// (345 600 samples) is fitted at it in well under a second, where an
// order of a million would take hours. An order must be below the number
// of samples of its series as well (EstimateSpectrum).
inline constexpr int kMaxOrder = 100;
// The points of the AR spectrum from 0 to rate/2.
inline constexpr int kArPoints = 2049;

// The choices of the estimates, with the defaults used in heart-rate
// variability work. Which method reads which:
//   Welch  segmentSeconds, overlap, window, detrend (and lambda)
//   Lomb   none: it removes the intervals' mean (detrend is Constant)
//   Ar     order, detrend (and lambda), applied to the whole series
//  - 256 s segments: the standards paper asks for recordings of at least
//    5 minutes for short-term spectra; a 256 s segment fits one such
//    recording whole, resolves 1/256 Hz (about ten bins below the VLF/LF
//    edge), and is 1024 samples, a power of two, at the usual 4 Hz.
//  - 50 % overlap, Welch's own choice for windows such as Hann's: the
//    variance of the average falls nearly as with independent segments.
//  - The Hann window: low leakage from the large VLF power into LF.
//  - Linear detrending (of each segment for Welch, of the whole series for
//    AR): the slow drift of the mean interval would otherwise leak into the
//    lowest bins; the standards paper asks for stationary segments.
//    Smoothness priors detrend the whole series (smoothness.h); Welch's
//    segments are then used as they are.
struct SpectrumSettings {
  Method method = Method::Welch;
  double segmentSeconds = 256.0;  // > 0
  double overlap = 0.5;           // fraction of a segment, 0 <= overlap < 1
  Window window = Window::Hann;
  Detrend detrend = Detrend::Linear;
  double lambda = kDefaultLambda;  // Detrend::Smoothness, kMinLambda to kMaxLambda
  int order = kDefaultOrder;       // Method::Ar, 1 <= order <= kMaxOrder
};

// The shortest series and Welch segment accepted: 1 / 0.04 Hz. A shorter
// one has no bin between zero and the VLF/LF edge.
constexpr double kMinSegmentSeconds = 25.0;

// The cut-off of the smoothness priors' detrending at `rate` hertz: the
// frequency where the power of the detrended series is half that of the
// series, away from its ends. There the trend of a series is the filter
//     H(w) = 1 / (1 + 16 lambda^2 sin^4(w / 2)),   w = 2 pi f / rate,
// since D2 takes e^{iwj} to -4 sin^2(w / 2) e^{iw(j+1)}; the detrended
// series is 1 - H, whose square is 1/2 where 16 lambda^2 sin^4(w / 2) =
// 1 + sqrt 2:
//     fc = (rate / pi) * asin((1 + sqrt 2)^(1/4) / (2 sqrt lambda)),
// about rate * 0.1984 / sqrt(lambda): 0.0355 Hz for lambda 500 at 4 Hz.
inline double SmoothnessCutoff(double lambda, double rate) {
  constexpr double kFourthRoot = 0x1.3f1aeea4b619ep+0;  // (1 + sqrt 2)^(1/4), correctly rounded
  const double s = kFourthRoot / (2.0 * std::sqrt(lambda));
  return rate / std::numbers::pi * maths::Asin(std::fmin(s, 1.0));
}

// The shortest decimal text that reads back as `value`: "500", "0.5", "1e+06".
inline std::string ShortestText(double value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// The detrend the method applies: Lomb-Scargle removes the mean
// (Constant) whatever `settings.detrend` says; the others apply it.
constexpr Detrend AppliedDetrend(const SpectrumSettings& settings) {
  return settings.method == Method::Lomb ? Detrend::Constant : settings.detrend;
}

// The detrend of `settings` as the command line writes it: "none",
// "constant", "linear", "smoothness:500" (the summary's column).
inline std::string DetrendText(const SpectrumSettings& settings) {
  std::string text(DetrendName(settings.detrend));
  if (settings.detrend == Detrend::Smoothness) text += ":" + ShortestText(settings.lambda);
  return text;
}

// Names for a reader (the picture's legend): "Welch", "Lomb-Scargle",
// "Burg AR(16)"; "none", "mean", "linear per segment" (Welch) or "linear",
// "smoothness priors λ = 500". UTF-8.
inline std::string MethodLabel(const SpectrumSettings& settings) {
  switch (settings.method) {
    case Method::Welch: return "Welch";
    case Method::Lomb: return "Lomb-Scargle";
    case Method::Ar: return "Burg AR(" + std::to_string(settings.order) + ")";
  }
  return "";
}
inline std::string DetrendLabel(const SpectrumSettings& settings) {
  switch (settings.detrend) {
    case Detrend::None: return "none";
    case Detrend::Constant: return "mean";
    case Detrend::Linear: return settings.method == Method::Welch ? "linear per segment" : "linear";
    case Detrend::Smoothness: return "smoothness priors \u03bb = " + ShortestText(settings.lambda);
  }
  return "";
}

}  // namespace vesk

#endif  // VESK_SPECTRUM_SPECTRUM_SETTINGS_H_
