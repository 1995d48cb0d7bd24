// The spectrum's options on the command line: the method's own options,
// the detrend's text, and the usage errors that name them. The command line
// is parsed as vesk-resample parses it (AddOptions, FinishRequest), without
// starting the program.

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "pipeline/figures.h"
#include "pipeline/request.h"

namespace vesk {
namespace {

// Parse fills one member or the other: request holds a value only when app.parse and FinishRequest
// both returned without throwing, and error then stays empty. The tests look at request first and
// print error when a request they expected is absent.
struct Parsed {
  std::optional<Request> request;
  std::string error;  // "OPTION: message" as the command prints it
};

// The line is split at whitespace with no shell quoting, so a case cannot hold an empty argument
// or one with a space in it. The case's options stand between the fixed ones and the input
// rec.txt.
Parsed Parse(const std::string& line) {
  std::vector<std::string> args{"vesk-resample"};
  std::istringstream words("--unit ms --rate 4 -o out.txt " + line + " rec.txt");
  for (std::string w; words >> w;) args.push_back(w);
  // The pointers lead into the strings of args, so they are taken only after its last push_back:
  // growing the vector could move the strings and leave them dangling.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  CLI::App app;
  Request request;
  OptionTexts texts;
  AddOptions(app, request, texts);
  Parsed p;
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    // An empty stream, so that whatever reads it meets the end at once.
    std::istringstream noInput;
    FinishRequest(app, texts, noInput, request);
    // Reached only when neither step threw, so a usage error leaves p.request empty.
    p.request = request;
  } catch (const CLI::ParseError& e) {
    p.error = e.what();
  }
  return p;
}

struct ErrorCase {
  const char* args;
  // Looked for anywhere in the error. A bare "--method" checks only that the option is named, a
  // longer text also its wording.
  const char* message;
};

// Some refused values lie just past the ones SettingsFromTheOptions accepts: order 101 here and
// 100 there, order 0 against the least allowed 1, a lambda of 2e6 here and 1e6 there.
TEST(SpectrumOptionsTest, UsageErrorsNameTheOption) {
  if (!kBuiltWithSpectrum) GTEST_SKIP() << "built without the spectrum";
  const ErrorCase cases[] = {
      {"--spectrum s.json --method fourier", "--method"},
      {"--method ar", "--method: needs --spectrum or --plot"},
      {"--order 8", "--order: needs --spectrum or --plot"},
      {"--spectrum s.json --order 8", "--order: is for --method ar only"},
      {"--spectrum s.json --method lomb --order 8", "--order: is for --method ar only"},
      {"--spectrum s.json --method ar --order 0", "--order"},
      {"--spectrum s.json --method ar --order -3", "--order"},
      {"--spectrum s.json --method ar --order 2.5", "--order"},
      // Bounded before anything runs: an order of a million would take hours.
      {"--spectrum s.json --method ar --order 101",
       "--order: needs a decimal whole number from 1 to 100, not 101"},
      {"--spectrum s.json --method ar --order 1000000", "--order: needs a decimal whole number"},
      {"--spectrum s.json --method lomb --segment 100", "--segment: is for --method welch only"},
      {"--spectrum s.json --method ar --overlap 0.25", "--overlap: is for --method welch only"},
      {"--spectrum s.json --method ar --window boxcar", "--window: is for --method welch only"},
      {"--spectrum s.json --method lomb --detrend linear",
       "--detrend: --method lomb removes the intervals' mean only"},
      {"--spectrum s.json --method lomb --detrend smoothness", "--detrend: --method lomb"},
      {"--spectrum s.json --detrend smoothness:0", "--detrend"},
      {"--spectrum s.json --detrend smoothness:-5", "--detrend"},
      {"--spectrum s.json --detrend smoothness:", "--detrend"},
      {"--spectrum s.json --detrend smoothness:abc", "--detrend"},
      {"--spectrum s.json --detrend smoothness:500x", "--detrend"},
      {"--spectrum s.json --detrend smoothness:inf", "--detrend"},
      {"--spectrum s.json --detrend smoothness:nan", "--detrend"},
      {"--spectrum s.json --detrend smoothness:2e6", "--detrend"},
      {"--spectrum s.json --detrend smoothness500", "--detrend"},
      {"--spectrum s.json --detrend linear:5", "--detrend"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.args);
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.request.has_value());
    // If a case parses by mistake, error is empty and this check fails as well. Both are EXPECT,
    // so the remaining cases still run.
    EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
  }
}

struct GoodCase {
  const char* args;
  Method method;
  Detrend detrend;
  // Expected for every case, also where the detrend is not smoothness: the default of 500 must
  // then be left as it is.
  double lambda;
  // Likewise 16 wherever --order is not given, also for welch and lomb.
  int order;
};

// With --method lomb alone the settings keep Detrend::Linear, although --detrend linear written
// out beside it is a usage error in the test above. The check therefore concerns what was typed,
// not the value in the settings.
TEST(SpectrumOptionsTest, SettingsFromTheOptions) {
  if (!kBuiltWithSpectrum) GTEST_SKIP() << "built without the spectrum";
  const GoodCase cases[] = {
      {"--spectrum s.json", Method::Welch, Detrend::Linear, 500.0, 16},
      {"--spectrum s.json --detrend smoothness", Method::Welch, Detrend::Smoothness, 500.0, 16},
      {"--spectrum s.json --detrend smoothness:1e3", Method::Welch, Detrend::Smoothness, 1000.0,
       16},
      {"--spectrum s.json --detrend smoothness:.5", Method::Welch, Detrend::Smoothness, 0.5, 16},
      {"--spectrum s.json --detrend smoothness:1e6", Method::Welch, Detrend::Smoothness, 1e6, 16},
      {"--spectrum s.json --method ar", Method::Ar, Detrend::Linear, 500.0, 16},
      {"--spectrum s.json --method ar --order 24 --detrend smoothness:250", Method::Ar,
       Detrend::Smoothness, 250.0, 24},
      {"--spectrum s.json --method ar --order 100", Method::Ar, Detrend::Linear, 500.0, 100},
      {"--spectrum s.json --method lomb", Method::Lomb, Detrend::Linear, 500.0, 16},
      {"--spectrum s.json --method lomb --detrend constant", Method::Lomb, Detrend::Constant, 500.0,
       16},
      {"--spectrum s.json --method welch --segment 300 --window boxcar", Method::Welch,
       Detrend::Linear, 500.0, 16},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.args);
    const Parsed p = Parse(c.args);
    // Must be an ASSERT: the next line reads through the optional, which is empty after an error.
    ASSERT_TRUE(p.request.has_value()) << p.error;
    const SpectrumSettings& s = p.request->spectrum;
    EXPECT_EQ(s.method, c.method);
    EXPECT_EQ(s.detrend, c.detrend);
    // Compared exactly, since 0.5, 250, 500, 1000 and 1e6 are all exact as doubles.
    EXPECT_EQ(s.lambda, c.lambda);
    EXPECT_EQ(s.order, c.order);
  }
}

}  // namespace
}  // namespace vesk
