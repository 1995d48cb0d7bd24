// The spectrum file of each method: the settings it writes (every one used,
// in a fixed order, Welch's as they always were), the AR model, and the
// refusal of an order the series cannot carry. The values themselves are
// checked against scipy and statsmodels in tests/scipy_oracle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resample.h"
#include "pipeline/diagnostics.h"
#include "pipeline/figures.h"
#include "pipeline/output_files.h"
#include "pipeline/outputs.h"
#include "pipeline/request.h"
#include "pipeline/units.h"

namespace vesk {
namespace {

// `seconds` of intervals around 800 ms with an LF and an HF wave.
std::vector<double> Intervals(double seconds) {
  std::vector<double> rr;
  double t = 0.0;
  while (t < seconds * 1000.0) {
    const double v = std::round(800.0 + 40.0 * std::sin(2.0 * std::numbers::pi * 0.1e-3 * t) +
                                25.0 * std::sin(2.0 * std::numbers::pi * 0.25e-3 * t));
    rr.push_back(v);
    t += v;
  }
  return rr;
}

struct Written {
  bool ok = false;
  std::string json, messages;
};

Written FiguresOf(const std::vector<double>& rr, const SpectrumSettings& settings,
                  std::int32_t rate = 4) {
  Request request;
  request.inputs = {"rec.txt"};
  request.rate = rate;
  request.spectrumPath = kStdio;
  request.spectrum = settings;
  std::ostringstream out;
  CollectedDiagnostics diagnostics;
  Written w;
  const std::optional<Figures> figures =
      ComputeFigures(rr, kMilliseconds, request, "rec.txt", diagnostics);
  w.ok = figures && WriteSpectrumFile("rec.txt", *figures, kMilliseconds, kStdio, request, out,
                                      diagnostics);
  w.json = out.str();
  w.messages = diagnostics.Text();
  return w;
}

// The names of the fields of the object `name`, in order.
std::vector<std::string> Keys(const std::string& json, const std::string& name) {
  std::vector<std::string> keys;
  std::size_t at = json.find("\n  \"" + name + "\": {\n");
  if (at == std::string::npos) return keys;
  at = json.find('\n', at + 1) + 1;
  while (json.compare(at, 5, "    \"") == 0) {
    const std::size_t end = json.find('"', at + 5);
    keys.push_back(json.substr(at + 5, end - at - 5));
    at = json.find('\n', end) + 1;
  }
  return keys;
}

struct SettingsCase {
  const char* label;
  Method method;
  Detrend detrend;
  double lambda;
  int order;
  std::vector<std::string> keys;
  std::vector<std::string> lines;  // of the settings, each whole
};

TEST(FiguresMethodsTest, SettingsHoldEverySettingUsed) {
  const SettingsCase cases[] = {
      {"welch",
       Method::Welch,
       Detrend::Linear,
       500.0,
       16,
       {"window", "segment_seconds", "overlap", "detrend", "rate", "segment_samples",
        "overlap_samples", "segments", "whole_series", "spline_ends", "unit", "method"},
       {"\"detrend\": \"linear\",", "\"spline_ends\": \"natural\",", "\"method\": \"welch\"\n"}},
      {"welch, smoothness priors",
       Method::Welch,
       Detrend::Smoothness,
       300.0,
       16,
       {"window", "segment_seconds", "overlap", "detrend", "lambda", "cutoff_hz", "rate",
        "segment_samples", "overlap_samples", "segments", "whole_series", "spline_ends", "unit",
        "method"},
       {"\"detrend\": \"smoothness\",", "\"lambda\": 300,", "\"cutoff_hz\": 0.04582549692270"}},
      {"lomb",
       Method::Lomb,
       Detrend::Linear,  // what Lomb-Scargle does not use
       500.0,
       16,
       {"detrend", "beats", "mean_spacing", "frequency_step", "highest_frequency", "unit",
        "method"},
       {"\"detrend\": \"constant\",", "\"highest_frequency\": 0.5,", "\"method\": \"lomb\"\n"}},
      {"ar",
       Method::Ar,
       Detrend::Linear,
       500.0,
       12,
       {"order", "detrend", "rate", "samples", "points", "spline_ends", "unit", "method"},
       {"\"order\": 12,", "\"points\": 2049,", "\"spline_ends\": \"natural\",",
        "\"method\": \"ar\"\n"}},
      {"ar, smoothness priors",
       Method::Ar,
       Detrend::Smoothness,
       500.0,
       16,
       {"order", "detrend", "lambda", "cutoff_hz", "rate", "samples", "points", "spline_ends",
        "unit", "method"},
       {"\"lambda\": 500,", "\"cutoff_hz\": 0.0354932110193"}},
  };
  const std::vector<double> rr = Intervals(600.0);
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.label);
    SpectrumSettings settings;
    settings.method = c.method;
    settings.detrend = c.detrend;
    settings.lambda = c.lambda;
    settings.order = c.order;
    const Written w = FiguresOf(rr, settings);
    ASSERT_TRUE(w.ok) << w.messages;
    EXPECT_EQ(Keys(w.json, "settings"), c.keys) << w.json.substr(0, 600);
    for (const std::string& line : c.lines) {
      EXPECT_NE(w.json.find("    " + line), std::string::npos) << line;
    }
    EXPECT_EQ(Keys(w.json, "bands").size(), 10u);
    // The model, for AR only: its P coefficients and the noise variance.
    const std::vector<std::string> model = Keys(w.json, "ar");
    if (c.method == Method::Ar) {
      EXPECT_EQ(model, (std::vector<std::string>{"coefficients", "variance"}));
      const std::size_t at = w.json.find("\"coefficients\": [");
      const std::size_t end = w.json.find(']', at);
      const std::string list = w.json.substr(at, end - at);
      EXPECT_EQ(static_cast<int>(std::count(list.begin(), list.end(), ',')), c.order - 1);
    } else {
      EXPECT_TRUE(model.empty());
    }
  }
}

// The written result keeps the legacy end slope of -1, which bends a
// constant 800 ms series to 767-933 ms over its last seconds (and gave AR
// 1.7 ms^2, 91 % of it HF); the figures fit the same beats with natural
// ends, through which a constant series stays constant: no power by any
// method, with any detrend that removes the mean (and for AR without one),
// and no peak.
TEST(FiguresMethodsTest, AConstantSeriesHasNoPowerByAnyMethod) {
  const std::vector<double> rr(400, 800.0);
  struct Case {
    Method method;
    Detrend detrend;
  };
  const Case cases[] = {
      {Method::Welch, Detrend::Linear},     {Method::Welch, Detrend::Constant},
      {Method::Welch, Detrend::Smoothness}, {Method::Lomb, Detrend::Constant},
      {Method::Ar, Detrend::Linear},        {Method::Ar, Detrend::Constant},
      {Method::Ar, Detrend::Smoothness},
      // Not detrended, AR predicts it exactly, with no noise: no power
      // either, and never 0 / 0 (which wrote -nan).
      {Method::Ar, Detrend::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(MethodName(c.method)) + " " + std::string(DetrendName(c.detrend)));
    Request request;
    request.inputs = {"rec.txt"};
    request.spectrumPath = kStdio;
    request.spectrum.method = c.method;
    request.spectrum.detrend = c.detrend;
    CollectedDiagnostics diagnostics;
    const std::optional<Figures> f =
        ComputeFigures(rr, kMilliseconds, request, "rec.txt", diagnostics);
    ASSERT_TRUE(f) << diagnostics.Text();
    EXPECT_EQ(*std::min_element(f->samples.begin(), f->samples.end()), 800.0);
    EXPECT_EQ(*std::max_element(f->samples.begin(), f->samples.end()), 800.0);
    EXPECT_EQ(f->bands.vlf, 0.0);
    EXPECT_EQ(f->bands.lf, 0.0);
    EXPECT_EQ(f->bands.hf, 0.0);
    EXPECT_EQ(f->bands.total, 0.0);
    EXPECT_FALSE(f->bands.lfHf || f->bands.lfNu || f->bands.hfNu);
    EXPECT_FALSE(f->bands.vlfPeak || f->bands.lfPeak || f->bands.hfPeak);
  }
}

// The order is checked against the series once it is resampled: a usage
// error in substance, told with the option's name; nothing is written.
TEST(FiguresMethodsTest, AnOrderNotBelowTheSamplesIsRefused) {
  SpectrumSettings settings;
  settings.method = Method::Ar;
  settings.order = 60;
  const std::vector<double> rr = Intervals(40.0);  // 40 samples at 1 Hz
  const Written w = FiguresOf(rr, settings, 1);
  EXPECT_FALSE(w.ok);
  EXPECT_TRUE(w.json.empty());
  EXPECT_NE(w.messages.find("rec.txt: --order 60 is not below the "), std::string::npos)
      << w.messages;
  settings.order = 30;
  EXPECT_TRUE(FiguresOf(rr, settings, 1).ok);
}

}  // namespace
}  // namespace vesk
