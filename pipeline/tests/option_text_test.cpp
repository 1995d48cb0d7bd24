// The texts of the options, each parsed once into its typed value, and
// the usage error of a text that is none: every parser names its option.

#include "pipeline/option_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace vesk {
namespace {

// Feeds texts to the option parsers and compares what comes back, either a typed value or a usage
// error, both carried in a Parsed. Most tests walk a table that pairs a text with its expected
// value, where an empty optional stands for a refusal. ValueOf turns a Parsed into such an
// optional, so one comparison covers both outcomes, but it drops the error; tests of an option
// name or a message read error() from the Parsed itself. The tests share no state and can run in
// any order.
template <typename T>
std::optional<T> ValueOf(const Parsed<T>& parsed) {
  // The value is copied out, so the result outlives the temporary Parsed that callers pass in. The
  // optional is spelled out because a bare T and nullopt have no common type in a conditional.
  return parsed ? std::optional<T>(*parsed) : std::nullopt;
}

// ---- The texts of options ------------------------------------------------

struct RangeCase {
  const char* text;
  // MIN comes first and MAX second. In the table the outer braces build the optional and the inner
  // ones the pair, so a lone {} is an empty optional and not the range 0 to 0.
  std::optional<std::pair<double, double>> range;  // nothing: refused
};

// MIN may be 0 but not negative, and equal ends are refused as reversed ones are. The whole text
// must be used up: a space at either end or a third number refuses it, though each end may have a
// fraction or an exponent, as 1e2:2e3 gives 100 and 2000.
TEST(ParseRange, ReadsMinColonMaxInMsAndRefusesTheRest) {
  const RangeCase cases[] = {
      {"250:2500", {{250, 2500}}},
      {"0:1", {{0, 1}}},
      {"300.5:1999.25", {{300.5, 1999.25}}},
      {"1e2:2e3", {{100, 2000}}},
      {"600:600", {}},  // MIN must be below MAX
      {"600:599.999", {}},
      {"900:300", {}},
      {"-1:300", {}},
      {"300:inf", {}},
      {"nan:300", {}},
      {"300:nan", {}},
      {"300", {}},
      {":300", {}},
      {"300:", {}},
      {"a:b", {}},
      {" 300:900", {}},
      {"300:900 ", {}},
      {"300:600:900", {}},
      {"", {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<FlagRules> rules = ValueOf(ParseRange(c.text));
    // This must be an ASSERT: once both sides agree, a parsed value guarantees an expected one, so
    // c.range can be dereferenced below. A mismatch ends the whole test, leaving the later rows
    // unchecked.
    ASSERT_EQ(rules.has_value(), c.range.has_value());
    if (!rules) continue;
    // Exact comparison of doubles works here because the table's accepted numbers, such as 300.5
    // and 1999.25, have exact binary forms.
    EXPECT_EQ(rules->minMs, c.range->first);
    EXPECT_EQ(rules->maxMs, c.range->second);
    // Compared with a default FlagRules and not with a number, so changing that default does not
    // break this test.
    EXPECT_EQ(rules->maxRelativeChange, FlagRules{}.maxRelativeChange);  // the others as they were
  }
}

struct SizeCase {
  const char* text;
  std::optional<std::pair<int, int>> size;  // nothing: refused
};

// Both limits are inclusive and are probed one step outside: 639 and 359 below, 16385 above for
// width and for height. The x may be in either case, but each side takes digits alone, without
// sign or point. The last row is too large for a 32-bit int and must still end as a refusal.
TEST(ParsePlotSize, ReadsWidthByHeightWithinTheLimits) {
  const SizeCase cases[] = {
      {"1600x900", {{1600, 900}}},
      {"800X600", {{800, 600}}},
      {"640x360", {{640, 360}}},  // the smallest
      {"16384x16384", {{16384, 16384}}},
      {"639x360", {}},
      {"640x359", {}},
      {"16385x900", {}},
      {"1600x16385", {}},
      {"800", {}},
      {"x600", {}},
      {"800x", {}},
      {"800x600x2", {}},
      {"+800x600", {}},
      {"800x-600", {}},
      {"800.0x600", {}},
      {"99999999999x600", {}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<PictureSize> size = ValueOf(ParsePlotSize(c.text));
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (!size) continue;
    EXPECT_EQ(size->width, c.size->first);
    EXPECT_EQ(size->height, c.size->second);
  }
}

// Only the last ending of the last path component counts, and it needs its dot: .png alone is
// enough, while png, p.png.txt and p.png/x are refused.
TEST(ParsePlotFormat, TheNamesEndingInAnyCase) {
  const std::pair<const char*, std::optional<PictureFormat>> cases[] = {
      {"p.png", PictureFormat::Png},
      {"dir/P.PNG", PictureFormat::Png},
      {"p.svg", PictureFormat::Svg},
      {"p.sVg", PictureFormat::Svg},
      {".png", PictureFormat::Png},
      {"p.jpg", std::nullopt},
      {"png", std::nullopt},
      {"p.png.txt", std::nullopt},
      {"p.png/x", std::nullopt},
      {"p_svg", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, format] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ValueOf(ParsePlotFormat(path)), format);
  }
}

// Unlike the file endings of ParsePlotFormat, these names are matched in their exact case, so S
// and CSV are refused.
TEST(OptionNames, UnitsAndFormatsAsTheCommandLineSpellsThem) {
  const std::pair<const char*, std::optional<UnitChoice>> units[] = {
      {"auto", UnitChoice::Auto},
      {"s", UnitChoice::Seconds},
      {"cs", UnitChoice::Centiseconds},
      {"ms", UnitChoice::Milliseconds},
      {"S", std::nullopt},
      {"sec", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, unit] : units) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ValueOf(ParseUnit(name)), unit);
  }
  const std::pair<const char*, std::optional<InputFormat>> formats[] = {
      {"auto", InputFormat::Auto}, {"plain", InputFormat::Plain},
      {"hrm", InputFormat::Hrm},   {"csv", InputFormat::Csv},
      {"wfdb", InputFormat::Wfdb}, {"edf", InputFormat::Edf},
      {"fit", InputFormat::Fit},   {"CSV", std::nullopt},
      {"xml", std::nullopt},       {"", std::nullopt},
  };
  for (const auto& [name, format] : formats) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ValueOf(ParseFormat(name)), format);
    // Accepted names are also turned back into text, which keeps InputFormatName and ParseFormat
    // in step. A refused row has no format to dereference.
    if (format) {
      EXPECT_STREQ(InputFormatName(*format), name);
    }
  }
}

// A named level is a threshold that scales with the heart rate (medium is 250 with scaled true),
// while a number is taken as it stands (120 with scaled false). The settings for none and auto
// carry the same 250 and true as medium. The number must be above 0 and may reach 10000 itself. In
// refused rows the last three fields are fillers that are never compared.
TEST(CorrectOption, ReadsTheMethodsAndLevels) {
  struct Case {
    const char* text;
    bool valid;
    CorrectionMethod method;
    double ms;
    bool scaled;
  };
  const Case cases[] = {
      {"none", true, CorrectionMethod::None, 250, true},
      {"auto", true, CorrectionMethod::Auto, 250, true},
      {"threshold:very-low", true, CorrectionMethod::Threshold, 450, true},
      {"threshold:low", true, CorrectionMethod::Threshold, 350, true},
      {"threshold:medium", true, CorrectionMethod::Threshold, 250, true},
      {"threshold:strong", true, CorrectionMethod::Threshold, 150, true},
      {"threshold:very-strong", true, CorrectionMethod::Threshold, 50, true},
      {"threshold:120", true, CorrectionMethod::Threshold, 120, false},
      {"threshold:0.5", true, CorrectionMethod::Threshold, 0.5, false},
      {"threshold:10000", true, CorrectionMethod::Threshold, 10000, false},
      {"threshold:10000.001", false, {}, 0, false},
      {"threshold:1e308", false, {}, 0, false},
      {"threshold:0", false, {}, 0, false},
      {"threshold:-5", false, {}, 0, false},
      {"threshold:inf", false, {}, 0, false},
      {"threshold:", false, {}, 0, false},
      {"threshold", false, {}, 0, false},
      {"Auto", false, {}, 0, false},
      {"", false, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CorrectionSettings> got = ValueOf(ParseCorrection(c.text));
    ASSERT_EQ(got.has_value(), c.valid);
    if (!got) continue;
    EXPECT_EQ(got->method, c.method);
    EXPECT_EQ(got->thresholdMs, c.ms);
    EXPECT_EQ(got->scaledWithRate, c.scaled);
    // No text in the table sets this share, so every accepted one must leave it at 0.2.
    EXPECT_EQ(got->maxChangedShare, 0.2);
  }
}

// A number that no use of the option can mean is refused with the range
// it must lie in.
TEST(OptionRanges, RefusedWithTheirRanges) {
  // 1e308 is still a finite double, so it is the upper limit that refuses it and not a failure to
  // read the number. The message repeats the text as typed.
  EXPECT_EQ(ParseCorrection("threshold:1e308").error().message,
            "expected none, auto or threshold:LEVEL (very-low, low, medium, strong, very-strong, "
            "or a number of ms above 0 and at most 10000), got threshold:1e308");
  for (const char* text : {"smoothness:1e-300", "smoothness:0.4", "smoothness:1.5e6"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseDetrend(text).error().message,
              "needs none, constant, linear, smoothness or smoothness:LAMBDA with LAMBDA from 0.5 "
              "to 1e6, not " +
                  std::string(text));
  }
  EXPECT_EQ(ValueOf(ParseDetrend("smoothness:0.5"))->lambda, 0.5);
  EXPECT_EQ(ParseEpochs("5").error().message, "needs a number of seconds from 10 to 1e9, not 5");
  // Bounds are written in a short form: 1e9 and not 1000000000, 2.5e-7 without a padded exponent,
  // and plain digits where those are short. The messages that quote a range depend on this
  // spelling.
  EXPECT_EQ(BoundText(1e9), "1e9");
  EXPECT_EQ(BoundText(1e-3), "0.001");
  EXPECT_EQ(BoundText(2.5e-7), "2.5e-7");
  EXPECT_EQ(BoundText(640), "640");
}

// The option a misspelled one was meant for.
TEST(NearestName, TheOptionAWordWasMostLikelyMeantFor) {
  // The list holds deliberate clashes: --plot begins --plot-size, and three names begin with --s.
  const std::vector<std::string> names = {"--epochs", "--summary", "--spectrum", "--segment",
                                          "--plot",   "--plot-size", "--rate", "-o", "--output"};
  struct Case {
    const char* given;
    const char* nearest;  // "": none
  };
  // Being the start of a name is not enough when several names fit. For --plo, --plot is one
  // character away and --plot-size six, so the nearer wins; --s is far from all three of its
  // candidates and gets no suggestion.
  const Case cases[] = {
      {"--epoch", "--epochs"},          // begun
      {"--epoch=300", "--epochs"},      // the value aside
      {"--sumary", "--summary"},        // a character left out
      {"--plot-szie", "--plot-size"},   // neighbours swapped
      {"-epochs", "--epochs"},          // one dash
      {"--spectrun", "--spectrum"},     // a character changed
      {"--plo", "--plot"},              // begins two names: the nearest
      {"--s", ""},                      // begins several, near none
      {"--rat", "--rate"},
      {"--frequency", ""},
      {"--xyz", ""},
      {"epochs", ""},                   // no option
      {"-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(NearestName(c.given, names).value_or(""), c.nearest);
  }
}

// The spectrum's names read back as what they name; other names are
// refused with the set they must come from.
TEST(ParseSpectrumNames, EveryNameAndNoOther) {
  // The round trip shows that the name and parse functions agree, not how a name is spelled; the
  // messages checked below pin the spelling. The enumerators are listed by hand, so a new one must
  // be added to these loops.
  for (Method m : {Method::Welch, Method::Lomb, Method::Ar}) {
    EXPECT_EQ(ValueOf(ParseMethod(MethodName(m))), m);
  }
  for (Window w : {Window::Hann, Window::Hamming, Window::Boxcar}) {
    EXPECT_EQ(ValueOf(ParseWindow(WindowName(w))), w);
  }
  for (Detrend d : {Detrend::None, Detrend::Constant, Detrend::Linear, Detrend::Smoothness}) {
    const Parsed<DetrendChoice> parsed = ParseDetrend(DetrendName(d));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->detrend, d);
    // A name without a number gets the default lambda, even for the kinds other than smoothness.
    EXPECT_EQ(parsed->lambda, kDefaultLambda);
  }
  // hanning starts with the valid name hann, so this shows that the whole text must match.
  const Parsed<Window> hanning = ParseWindow("hanning");
  ASSERT_FALSE(hanning);
  EXPECT_EQ(hanning.error().option, "--window");
  EXPECT_EQ(hanning.error().message, "hanning not in {hann,hamming,boxcar}");
  EXPECT_EQ(ParseMethod("burg").error().message, "burg not in {welch,lomb,ar}");
  EXPECT_EQ(ParseDetrend("").error().option, "--detrend");
}

struct WholeCase {
  const char* text;
  std::optional<int> value;
};

// Both ends of the range are accepted. A leading zero does not mean octal, so 010 is 10 and not 8,
// and 0x10 is refused. A number too large for a 32-bit int gets the same message as 1001.
TEST(ParseWholeNumber, DecimalDigitsAloneWithinTheRange) {
  const WholeCase cases[] = {
      {"1", 1},      {"1000", 1000}, {"0", {}},     {"1001", {}}, {"010", 10}, {"+4", {}},
      {"-4", {}},    {"4.0", {}},    {"0x10", {}},  {" 4", {}},   {"4 ", {}},  {"", {}},
      {"99999999999", {}},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The option name and the limits come from the caller, and the error must repeat them.
    const Parsed<int> n = ParseWholeNumber("--rate", c.text, 1, 1000);
    EXPECT_EQ(ValueOf(n), c.value);
    if (!n) {
      EXPECT_EQ(n.error().option, "--rate");
      EXPECT_EQ(n.error().message,
                "needs a decimal whole number from 1 to 1000, not " + std::string(c.text));
    }
  }
}

// 10.1 has no exact binary form, so equality needs the parser to round to the same double as the
// compiler does. Among the refused texts, nan compares false with both limits, so a check for
// below 10 or above 1e9 alone would let it through.
TEST(ParseEpochs, SecondsFromTenToABillion) {
  EXPECT_EQ(ValueOf(ParseEpochs("10")), 10.0);
  EXPECT_EQ(ValueOf(ParseEpochs("10.1")), 10.1);
  EXPECT_EQ(ValueOf(ParseEpochs("1e9")), 1e9);
  for (const char* bad : {"9.99", "1.1e9", "-300", "inf", "nan", "300s", " 300", ""}) {
    SCOPED_TRACE(bad);
    const Parsed<double> e = ParseEpochs(bad);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message, "needs a number of seconds from 10 to 1e9, not " +
                                     std::string(bad));
  }
}

TEST(EcgOptions, TheBeatsSourceAndTheBeatsFileByItsName) {
  const std::pair<const char*, std::optional<BeatSource>> sources[] = {
      {"auto", BeatSource::Auto},      {"annotations", BeatSource::Annotations},
      {"detect", BeatSource::Detect},  {"Detect", std::nullopt},
      {"annotation", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& [name, source] : sources) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ValueOf(ParseBeatSource(name)), source);
  }
  EXPECT_EQ(ParseBeatSource("x").error().message, "x not in {auto,annotations,detect}");
  // This choice has no refusal: a last ending of .csv in any case, or a lone -, gives Csv, and the
  // other names here give Mit, even csv without a dot.
  EXPECT_EQ(BeatsFileFormatOf("b.csv"), BeatsFileFormat::Csv);
  EXPECT_EQ(BeatsFileFormatOf("d/B.CSV"), BeatsFileFormat::Csv);
  EXPECT_EQ(BeatsFileFormatOf("-"), BeatsFileFormat::Csv);
  EXPECT_EQ(BeatsFileFormatOf("100.qrs"), BeatsFileFormat::Mit);
  EXPECT_EQ(BeatsFileFormatOf("beats.csv.det"), BeatsFileFormat::Mit);
  EXPECT_EQ(BeatsFileFormatOf("csv"), BeatsFileFormat::Mit);
}

TEST(ParseName, EmptyIsRefusedInTheWordsOfItsOption) {
  EXPECT_EQ(ValueOf(ParseName("--output", "out.txt")), "out.txt");
  EXPECT_EQ(ParseName("--output", "").error().message, "an empty name");
  EXPECT_EQ(ParseName("--column", "").error().message, "needs a column name or number");
  EXPECT_EQ(ParseName("--channel", "").error().message, "needs a channel name or number");
  EXPECT_EQ(ParseName("--beat-label", "").error().message, "needs an annotation's text");
  EXPECT_EQ(ParseName("--write-beats", "").error().message, "an empty name");
  // A leading dot is dropped, so an annotator may be given with or without it.
  EXPECT_EQ(ParseAnnotator(".xyz"), "xyz");
  EXPECT_EQ(ParseAnnotator("xyz"), "xyz");
}

}  // namespace
}  // namespace vesk
