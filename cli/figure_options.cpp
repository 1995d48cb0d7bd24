// The options of the spectrum and the picture, and their checks. Built in
// every configuration; see figures.h.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "cli/figures.h"
#include "spectrum/welch.h"

namespace vesk {
namespace {

constexpr int kMinPlotWidth = 640, kMinPlotHeight = 360;
constexpr int kMaxPlotSide = 16384;
constexpr double kMaxSegmentSeconds = 1e9;

#if VESK_HAVE_SPECTRUM
constexpr const char* kNoSpectrum = "";
#else
constexpr const char* kNoSpectrum = " (not available in this build: built without FFTW)";
#endif
#if VESK_HAVE_PLOT
constexpr const char* kNoPlot = "";
#else
constexpr const char* kNoPlot =
    " (not available in this build: built without the Qt drawing module)";
#endif

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(
      suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

bool ParseInt(std::string_view text, int& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

void AddFigureOptions(CLI::App& app, FigureRequest& request) {
  const WelchSettings defaults;
  request.segmentSeconds = defaults.segmentSeconds;
  request.overlap = defaults.overlap;
  request.window = std::string(WindowName(defaults.window));
  request.detrend = std::string(DetrendName(defaults.detrend));

  app.add_option("--spectrum", request.spectrumPath,
                 std::string("Write the power spectrum and the VLF (0-0.04 Hz), LF (0.04-0.15 Hz) "
                             "and HF (0.15-0.4 Hz) band figures of the resampled series as JSON, "
                             "by Welch's method (Welch 1967) with the bands of the 1996 standards "
                             "of the ESC/NASPE Task Force on heart rate variability; "
                             "- writes to standard output") +
                     kNoSpectrum)
      ->type_name("FILE.json")
      ->group("Spectrum");
  app.add_option("--segment", request.segmentSeconds,
                 "Welch segment length in seconds, more than 25. 256 s is 1024 samples at 4 Hz and "
                 "fits the standards' 5-minute short-term recording. A series shorter than one "
                 "segment is taken whole as one segment")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->group("Spectrum");
  app.add_option("--overlap", request.overlap,
                 "Overlap of consecutive segments, a fraction from 0 to below 1; Welch's half "
                 "a segment by default")
      ->type_name("FRACTION")
      ->capture_default_str()
      ->group("Spectrum");
  app.add_option("--window", request.window,
                 "Window of each segment, periodic; Hann's leaks little of the large VLF power "
                 "into LF")
      ->capture_default_str()
      ->check(CLI::IsMember({"hann", "hamming", "boxcar"}))
      ->group("Spectrum");
  app.add_option("--detrend", request.detrend,
                 "What is removed from each segment first: its least-squares line (a drift "
                 "would leak into the lowest bins), its mean, or nothing")
      ->capture_default_str()
      ->check(CLI::IsMember({"none", "constant", "linear"}))
      ->group("Spectrum");
  app.add_option("--plot", request.plotPath,
                 std::string("Draw the tachogram and the power spectrum with its bands into a "
                             "PNG or SVG picture, chosen by the name's ending") +
                     kNoPlot)
      ->type_name("FILE.png|FILE.svg")
      ->group("Spectrum");
  app.add_option("--plot-size", request.plotSize, "Size of the picture in pixels")
      ->type_name("WxH")
      ->default_str("1600x900")
      ->group("Spectrum");
}

void CheckFigureRequest(CLI::App& app, FigureRequest& request, std::size_t inputCount,
                        bool resultToStdout) {
  const bool spectrum = app.count("--spectrum") > 0;
  const bool plot = app.count("--plot") > 0;
  if (!VESK_HAVE_SPECTRUM && (spectrum || plot)) {
    throw CLI::ValidationError(spectrum ? "--spectrum" : "--plot",
                               "not available in this build: built without FFTW");
  }
  if (!VESK_HAVE_PLOT && plot) {
    throw CLI::ValidationError("--plot",
                               "not available in this build: built without the Qt "
                               "drawing module");
  }
  for (const char* name : {"--segment", "--overlap", "--window", "--detrend", "--plot-size"}) {
    if (app.count(name) > 0 && !spectrum && !plot) {
      throw CLI::ValidationError(name, "needs --spectrum or --plot");
    }
  }
  if (app.count("--plot-size") > 0 && !plot)
    throw CLI::ValidationError("--plot-size", "needs --plot");
  if (!spectrum && !plot) return;
  if (inputCount != 1) {
    throw CLI::ValidationError("INPUT", "--spectrum and --plot take a single input");
  }
  if (spectrum && request.spectrumPath.empty()) {
    throw CLI::ValidationError("--spectrum", "needs a file name");
  }
  if (request.spectrumPath == "-" && resultToStdout) {
    throw CLI::ValidationError("--spectrum",
                               "- and the resampled series cannot both go to "
                               "standard output; give -o OUTPUT");
  }
  if (!(request.segmentSeconds > kMinSegmentSeconds)) {
    throw CLI::ValidationError("--segment",
                               "must be more than 25 seconds (1 / 0.04 Hz), or no "
                               "bin lies between 0 and the VLF/LF edge");
  }
  // Far beyond any recording, and a sample count that fits any integer.
  if (!(request.segmentSeconds <= kMaxSegmentSeconds)) {
    throw CLI::ValidationError("--segment", "must be at most 1e9 seconds");
  }
  if (!(request.overlap >= 0.0)) throw CLI::ValidationError("--overlap", "must be 0 or more");
  if (!(request.overlap < 1.0)) {
    throw CLI::ValidationError("--overlap", "must be below 1: segments would never advance");
  }
  if (plot && !EndsWithNoCase(request.plotPath, ".png") &&
      !EndsWithNoCase(request.plotPath, ".svg")) {
    throw CLI::ValidationError("--plot", "the name must end in .png or .svg: " + request.plotPath);
  }
  if (!request.plotSize.empty()) {
    const std::string& size = request.plotSize;
    const std::size_t x = size.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(std::string_view(size).substr(0, x), w) ||
        !ParseInt(std::string_view(size).substr(x + 1), h) || w < kMinPlotWidth ||
        h < kMinPlotHeight || w > kMaxPlotSide || h > kMaxPlotSide) {
      throw CLI::ValidationError("--plot-size", "must be WIDTHxHEIGHT in pixels, from " +
                                                    std::to_string(kMinPlotWidth) + "x" +
                                                    std::to_string(kMinPlotHeight) + " to " +
                                                    std::to_string(kMaxPlotSide) + "x" +
                                                    std::to_string(kMaxPlotSide) + ": " + size);
    }
    request.plotWidth = w;
    request.plotHeight = h;
  }
}

#if !VESK_HAVE_SPECTRUM
// CheckFigureRequest refuses every request in this build.
bool WriteFigures(const FigureRequest&, const FigureSource&) { return false; }
#endif

}  // namespace vesk
