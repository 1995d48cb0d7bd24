// The options' texts. See option_text.h.

#include "pipeline/option_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "pipeline/message_text.h"

namespace vesk {
namespace {

// A decimal number, the whole text: from_chars takes no plus sign, space
// or base prefix.
std::optional<double> Number(std::string_view text) {
  // Starts at zero only to be defined. Once from_chars fails, the value is never read.
  double value = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  // Two tests are needed: ec reports text that starts with no number or a value out of range, ptr
  // reports text left over. "12ms" parses as 12 but stops at the "m", so it is refused. "inf" and
  // "nan" do get through, and callers have to exclude them by their ranges.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// As Number, for an int. A leading minus is accepted, so "-5" gives -5, and a value too large for
// int gives nothing rather than a wrapped number.
std::optional<int> Int(std::string_view text) {
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// One of `names`, each the name of a value; "TEXT not in {a,b,c}".
template <typename T, std::size_t N>
Parsed<T> OneOf(const char* option, std::string_view text,
                const std::pair<std::string_view, T> (&names)[N]) {
  // The match is exact, case included: "MS" is not "ms".
  for (const auto& [name, value] : names) {
    if (text == name) return value;
  }
  // The set is spelled from the table itself, so a new entry shows up in the message without
  // further work, in table order: "min not in {s,cs,ms,auto}".
  std::string set = "{";
  for (std::size_t k = 0; k < N; ++k) set += (k > 0 ? "," : "") + std::string(names[k].first);
  return UsageError{option, std::string(text) + " not in " + set + "}"};
}

constexpr std::pair<std::string_view, UnitChoice> kUnits[] = {{"s", UnitChoice::Seconds},
                                                              {"cs", UnitChoice::Centiseconds},
                                                              {"ms", UnitChoice::Milliseconds},
                                                              {"auto", UnitChoice::Auto}};
// Read in both directions, by ParseFormat from name to value and by InputFormatName from value to
// name. A format added to the enum needs its entry here, or it can neither be chosen nor named.
constexpr std::pair<std::string_view, InputFormat> kFormats[] = {
    {"auto", InputFormat::Auto}, {"plain", InputFormat::Plain}, {"hrm", InputFormat::Hrm},
    {"csv", InputFormat::Csv},   {"wfdb", InputFormat::Wfdb},   {"fit", InputFormat::Fit},
    {"edf", InputFormat::Edf}};
constexpr std::pair<std::string_view, BeatSource> kBeatSources[] = {
    {"auto", BeatSource::Auto}, {"annotations", BeatSource::Annotations},
    {"detect", BeatSource::Detect}};
constexpr std::pair<std::string_view, Method> kMethods[] = {
    {"welch", Method::Welch}, {"lomb", Method::Lomb}, {"ar", Method::Ar}};
constexpr std::pair<std::string_view, Window> kWindows[] = {
    {"hann", Window::Hann}, {"hamming", Window::Hamming}, {"boxcar", Window::Boxcar}};
constexpr std::pair<std::string_view, PictureFormat> kPictureFormats[] = {
    {"png", PictureFormat::Png}, {"svg", PictureFormat::Svg}};

}  // namespace

Parsed<UnitChoice> ParseUnit(std::string_view text) { return OneOf("--unit", text, kUnits); }

Parsed<InputFormat> ParseFormat(std::string_view text) {
  return OneOf("--format", text, kFormats);
}

const char* InputFormatName(InputFormat format) {
  for (const auto& [name, value] : kFormats) {
    // A string_view need not end in a null character, but these point at string literals, which
    // do. The names must stay literals for this pointer to work as a C string, and it remains
    // valid for the whole run.
    if (value == format) return name.data();
  }
  return "";
}

Parsed<BeatSource> ParseBeatSource(std::string_view text) {
  return OneOf("--beats", text, kBeatSources);
}

BeatsFileFormat BeatsFileFormatOf(std::string_view path) {
  return path == kStdio || EndsWithNoCase(path, ".csv") ? BeatsFileFormat::Csv
                                                        : BeatsFileFormat::Mit;
}

Parsed<int> ParseWholeNumber(const char* option, std::string_view text, int lo, int hi) {
  // Int alone would take a minus sign, so "-0" would pass as 0. Checking the digits first refuses
  // it, while "010" still reads as ten.
  const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  const std::optional<int> value = digitsOnly ? Int(text) : std::nullopt;
  // No value means empty text, a character that is no digit, or more than an int holds. All share
  // one message with the values out of range, which gives both bounds.
  if (!value || *value < lo || *value > hi) {
    return UsageError{option, "needs a decimal whole number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ", not " + std::string(text)};
  }
  return *value;
}

Parsed<std::string> ParseName(const char* option, std::string_view text) {
  if (!text.empty()) return std::string(text);
  // Made a string_view so that == compares characters. Between two const char* it would compare
  // addresses.
  const std::string_view o = option;
  return UsageError{option, o == "--column" || o == "--times"    ? "needs a column name or number"
                            : o == "--channel"                    ? "needs a channel name or number"
                            : o == "--beat-label"                 ? "needs an annotation's text"
                                                                  : "an empty name"};
}

std::string ParseAnnotator(std::string_view text) {
  // Takes off one dot at most: ".atr" and "atr" both give "atr", and empty text stays empty.
  if (text.starts_with('.')) text.remove_prefix(1);
  return std::string(text);
}

Parsed<FlagRules> ParseRange(std::string_view text) {
  // Built before any check because each refusal below returns this same message.
  const UsageError error{"--range",
                         "expected MIN:MAX in ms with 0 <= MIN < MAX, got " + std::string(text)};
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return error;
  // The split is at the first colon, so in "300:2000:5" the second part is "2000:5", which Number
  // refuses for its leftover text. An empty side, as in ":2000", is refused too.
  const std::optional<double> low = Number(text.substr(0, colon));
  const std::optional<double> high = Number(text.substr(colon + 1));
  // The comparisons are written negated so that a NaN, for which each comparison is false, is
  // refused. Turned round to *low < 0.0 they would let "nan" through. An infinite MAX is above any
  // finite MIN, hence the separate isfinite.
  if (!low || !high || !(*low >= 0.0) || !(*high > *low) || !std::isfinite(*high)) return error;
  FlagRules rules;
  rules.minMs = *low;
  rules.maxMs = *high;
  return rules;
}

Parsed<CorrectionSettings> ParseCorrection(std::string_view text) {
  const UsageError error{"--correct",
                         "expected none, auto or threshold:LEVEL (very-low, low, medium, strong, "
                         "very-strong, or a number of ms above 0 and at most " +
                             BoundText(kMaxThresholdMs) + "), got " + std::string(text)};
  CorrectionSettings c;
  // "none" is the default CorrectionSettings, so the defaults of that struct must go on meaning no
  // correction.
  if (text == "none") return c;
  if (text == "auto") {
    c.method = CorrectionMethod::Auto;
    return c;
  }
  constexpr std::string_view kThreshold = "threshold:";
  if (!text.starts_with(kThreshold)) return error;
  const std::string_view level = text.substr(kThreshold.size());
  static constexpr struct {
    std::string_view name;
    double ms;
  } kLevels[] = {
      {"very-low", 450}, {"low", 350}, {"medium", 250}, {"strong", 150}, {"very-strong", 50}};
  c.method = CorrectionMethod::Threshold;
  // A named level sets the threshold and leaves scaledWithRate at its default, whereas a number
  // clears it below. So "threshold:medium" and "threshold:250" both store 250 ms but are not the
  // same setting.
  for (const auto& l : kLevels) {
    if (level == l.name) {
      c.thresholdMs = l.ms;
      return c;
    }
  }
  const std::optional<double> ms = Number(level);
  // Reached for text that is no level name, the empty one after "threshold:" included. The negated
  // comparisons refuse a NaN as well.
  if (!ms || !(*ms > 0.0) || !(*ms <= kMaxThresholdMs)) return error;
  c.thresholdMs = *ms;
  c.scaledWithRate = false;
  return c;
}

Parsed<Method> ParseMethod(std::string_view text) { return OneOf("--method", text, kMethods); }

Parsed<Window> ParseWindow(std::string_view text) { return OneOf("--window", text, kWindows); }

Parsed<DetrendChoice> ParseDetrend(std::string_view text) {
  static constexpr std::pair<std::string_view, Detrend> kNames[] = {
      {"none", Detrend::None},
      {"constant", Detrend::Constant},
      {"linear", Detrend::Linear},
      {"smoothness", Detrend::Smoothness}};
  // Plain "smoothness" is matched here and keeps the default lambda of DetrendChoice. Only the
  // form with a colon goes on to the number below.
  for (const auto& [name, d] : kNames) {
    if (text == name) return DetrendChoice{d};
  }
  constexpr std::string_view kSmoothness = "smoothness:";
  // A decimal number: the range leaves out negatives, "inf" and "nan".
  if (text.starts_with(kSmoothness)) {
    const std::optional<double> lambda = Number(text.substr(kSmoothness.size()));
    // A value outside the range is not refused on the spot: it falls through to the one error at
    // the end, as an unknown word does.
    if (lambda && *lambda >= kMinLambda && *lambda <= kMaxLambda) {
      return DetrendChoice{Detrend::Smoothness, *lambda};
    }
  }
  return UsageError{"--detrend", "needs none, constant, linear, smoothness or smoothness:LAMBDA "
                                 "with LAMBDA from " +
                                     BoundText(kMinLambda) + " to " +
                                     BoundText(kMaxLambda) + ", not " + std::string(text)};
}

// Only the ending decides, so "-" is an error here: it has none to tell the format by.
Parsed<PictureFormat> ParsePlotFormat(std::string_view path) {
  if (EndsWithNoCase(path, ".png")) return PictureFormat::Png;
  if (EndsWithNoCase(path, ".svg")) return PictureFormat::Svg;
  return UsageError{"--plot", "the name must end in .png or .svg: " + std::string(path)};
}

Parsed<PictureFormat> ParsePictureFormat(std::string_view text) {
  return OneOf("--plot-format", text, kPictureFormats);
}

Parsed<PictureSize> ParsePlotSize(std::string_view text) {
  // Either case of the letter separates the sides. The first one counts, so "800x600x2" leaves
  // "600x2" for the height, which Int refuses.
  const std::size_t x = text.find_first_of("xX");
  // The test for npos matters: without it, text with no "x" would be used whole for both sides,
  // since npos + 1 wraps to 0, and "800" would pass as 800x800.
  const std::optional<int> w = x == std::string_view::npos ? std::nullopt : Int(text.substr(0, x));
  const std::optional<int> h = x == std::string_view::npos ? std::nullopt : Int(text.substr(x + 1));
  if (!w || !h || *w < kMinPicture.width || *h < kMinPicture.height || *w > kMaxPictureSide ||
      *h > kMaxPictureSide) {
    return UsageError{"--plot-size", "must be WIDTHxHEIGHT in pixels, from " +
                                         std::to_string(kMinPicture.width) + "x" +
                                         std::to_string(kMinPicture.height) + " to " +
                                         std::to_string(kMaxPictureSide) + "x" +
                                         std::to_string(kMaxPictureSide) + ": " +
                                         std::string(text)};
  }
  return PictureSize{*w, *h};
}

Parsed<double> ParseEpochs(std::string_view text) {
  const std::optional<double> seconds = Number(text);
  // Negated comparisons again, so that "nan" is refused along with what lies outside the bounds.
  if (!seconds || !(*seconds >= kMinEpochSeconds) || !(*seconds <= kMaxEpochSeconds)) {
    return UsageError{"--epochs", "needs a number of seconds from " +
                                      BoundText(kMinEpochSeconds) + " to " +
                                      BoundText(kMaxEpochSeconds) + ", not " +
                                      std::string(text)};
  }
  return *seconds;
}

Parsed<double> ParseStep(std::string_view text) {
  const std::optional<double> seconds = Number(text);
  // The lower bound is the step's own, the upper one is shared with the epochs.
  if (!seconds || !(*seconds >= kMinStepSeconds) || !(*seconds <= kMaxEpochSeconds)) {
    return UsageError{"--step", "needs a number of seconds from " + BoundText(kMinStepSeconds) +
                                    " to " + BoundText(kMaxEpochSeconds) + ", not " +
                                    std::string(text)};
  }
  return *seconds;
}

std::string BoundText(double value) {
  std::string text = Shortest(value);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  // The sign has to be noted before the next line, which strips it together with the leading
  // zeros: "1e-03" becomes "1e-3" and "1e+06" becomes "1e6".
  const bool negative = exponent.starts_with('-');
  // Only leading characters go, so "+10" keeps its last zero. An exponent of zeros alone is erased
  // whole, and the return puts back a single "0".
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  return text.substr(0, e + 1) + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
}

namespace {

// The optimal string alignment distance of `a` and `b`: the fewest
// characters added, left out or changed, or pairs of neighbours swapped,
// that make one the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of `a` and the first j of `b`. The
  // extra row and column stand for the empty beginnings.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of three: drop a character of `a`, add one of `b`, or pair the two, which is
      // free when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two neighbours swapped count as one edit: "--epcohs" is 1 from "--epochs", where two
      // changes would make 2. The step back by two needs i and j above 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> NearestName(std::string_view given,
                                       std::span<const std::string> names) {
  // Without a "=", find gives npos and substr keeps the whole word.
  given = given.substr(0, given.find('='));
  // A word of dashes alone has no other character, and min turns that npos into the word's length,
  // which the next test catches.
  const std::size_t dashes = std::min(given.find_first_not_of('-'), given.size());
  if (dashes == 0 || dashes == given.size()) return std::nullopt;  // no option
  std::optional<std::string> begun;
  std::size_t begunCount = 0;
  for (const std::string& name : names) {
    if (name.size() > given.size() && name.starts_with(given)) {
      // Keeps the first match but counts them all, because a beginning shared by several names, as
      // "--plo" is by "--plot" and "--plot-dir", settles nothing. Such a word goes on to the
      // distances.
      if (begunCount++ == 0) begun = name;
    }
  }
  if (begunCount == 1) return begun;
  // Short words get less room, since two edits could turn them into almost anything. The dashes
  // are not counted here, though they are compared below: "-epochs" is 1 from "--epochs".
  const std::size_t most = given.size() - dashes <= 4 ? 1 : 2;
  std::optional<std::string> nearest;
  // Starting one above the limit lets the single test distance < best enforce the limit and also
  // keep the first of equally near names.
  std::size_t best = most + 1;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(given, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

}  // namespace vesk
