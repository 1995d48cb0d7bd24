// vesk-resample's options. See options.h.

#include "cli/options.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "os/utf8_path.h"
#include "pipeline/check_request.h"
#include "os/process.h"
#include "pipeline/figures.h"
#include "pipeline/input_names.h"
#include "pipeline/name_list.h"
#include "pipeline/option_text.h"
#include "pipeline/outputs.h"
#include "spectrum/spectrum_settings.h"

namespace vesk {
namespace {

constexpr const char* kNoSpectrum =
    " (not available in this build: built with VESK_WITH_SPECTRUM off)";
constexpr const char* kNoPlot =
    " (not available in this build: built without the Qt drawing module)";

// A usage error as CLI11 throws and prints it: "OPTION: MESSAGE".
[[noreturn]] void Throw(const UsageError& error) {
  throw CLI::ValidationError(error.option, error.message);
}

void ThrowIf(const std::optional<UsageError>& error) {
  if (error) Throw(*error);
}

// The check of an option whose text `parse` parses (pipeline/option_text.h):
// the value goes to `store` at once, so the text is parsed once; the error
// is CLI11's. `description` is what --help shows after the option's type.
template <typename Parse, typename Store>
CLI::Validator Parsing(std::string description, Parse parse, Store store) {
  return CLI::Validator(
      [parse, store](std::string& text) -> std::string {
        const auto parsed = parse(text);
        if (!parsed) return parsed.error().message;
        store(*parsed);
        return std::string();
      },
      std::move(description));
}

// A name that must not be empty (ParseName).
CLI::Validator NonEmpty(const char* option) {
  return Parsing(
      "", [option](const std::string& text) { return ParseName(option, text); },
      [](const std::string&) {});
}

// A whole number from `lo` to `hi` into `out`.
CLI::Validator WholeNumber(const char* option, int lo, int hi, std::function<void(int)> store) {
  return Parsing(
      "INT in [" + std::to_string(lo) + " - " + std::to_string(hi) + "]",
      [option, lo, hi](const std::string& text) { return ParseWholeNumber(option, text, lo, hi); },
      std::move(store));
}

void AddRecordingOptions(CLI::App& app, Request& request, OptionTexts& texts) {
  texts.format = "auto";
  app.add_option("--format", texts.format,
                 "Input format: auto (by content, then extension), plain (one number per "
                 "line), hrm (Polar), csv (CSV/TSV tables, beat-time text), wfdb (annotations, "
                 "or a record's ECG), fit (Garmin FIT), edf (EDF, EDF+, BDF, BDF+)")
      ->check(Parsing("{auto,plain,hrm,csv,wfdb,fit,edf}", ParseFormat,
                      [&request](InputFormat f) { request.format = f; }))
      ->capture_default_str();
  // An empty column name would mean no column at all.
  app.add_option("--column", request.column,
                 "Table column of the intervals, by header name or number from 1")
      ->type_name("NAME|NUMBER")
      ->check(NonEmpty("--column"));
  app.add_option("--times", request.times,
                 "Table column of beat times (strictly increasing), by name or number")
      ->type_name("NAME|NUMBER")
      ->check(NonEmpty("--times"));
  app.add_option("--annotator", request.annotator,
                 "Extension of WFDB annotation files besides atr and qrs, and the annotations "
                 "a record NAME.hea in a folder or given with them is read by (atr without it)")
      ->type_name("EXT");
  app.add_option("--range", texts.range,
                 "Plausible intervals in ms; others are flagged (default 250:2500)")
      ->type_name("MIN:MAX");
  app.add_option("--report", request.reportPath,
                 "Write a CSV file with one row per interval and its flags (one input only)")
      ->type_name("FILE");
  app.add_flag("--strict", request.strict,
               "Refuse an input with flagged intervals (nothing is written for it)");
  texts.correct = "none";
  app.add_option("--correct", texts.correct,
                 "Correct the artefacts before resampling: none; auto (the beat classes of "
                 "Lipponen and Tarvainen, J. Med. Eng. Technol. 43 (2019) 173-181: extra "
                 "detections merged, missed beats split, ectopic, long and short intervals "
                 "interpolated); or threshold:LEVEL, intervals beyond LEVEL from the median of "
                 "their 11 interpolated, LEVEL very-low, low, medium, strong, very-strong (450, "
                 "350, 250, 150, 50 ms at 60 beats a minute, scaled with the heart rate) or a "
                 "number of ms above 0 and at most " +
                     BoundText(kMaxThresholdMs) +
                     ". Refused when more than 20 % of the intervals would change")
      ->type_name("METHOD")
      ->capture_default_str();
}

// The options of ECG inputs: the channel, the beats' source and label, the
// beats written out.
void AddEcgOptions(CLI::App& app, Request& request, OptionTexts& texts) {
  app.add_option("--channel", request.channel,
                 "ECG channel of a WFDB record or an EDF file, by name or number from 1 "
                 "(default: the first named like a lead: MLII, II, ECG, EKG, V1-V6, I, III, aVR, "
                 "aVL, aVF; else the first)")
      ->type_name("NAME|NUMBER")
      ->check(NonEmpty("--channel"))
      ->group("ECG");
  texts.beats = "auto";
  app.add_option("--beats", texts.beats,
                 "Where the beats of an ECG come from: annotations (the record's NAME.atr, or "
                 "--annotator's; an EDF+ file's beat annotations), detect (R peaks found in the "
                 "channel: Pan and Tompkins 1985, Hamilton 2002), or auto: annotations where "
                 "there are, else detect")
      ->check(Parsing("{auto,annotations,detect}", ParseBeatSource,
                      [&request](BeatSource b) { request.beats = b; }))
      ->capture_default_str()
      ->group("ECG");
  app.add_option("--beat-label", request.beatLabel,
                 "The text of an EDF+ file's beat annotations (default: QRS, R, N or beat, in "
                 "any case)")
      ->type_name("TEXT")
      ->check(NonEmpty("--beat-label"))
      ->group("ECG");
  app.add_option("--write-beats", request.beatsPath,
                 "Write the beats used: as CSV (sample,time_s: the sample in the channel from 0 "
                 "and its time in seconds) for a name ending in .csv or -, else as a WFDB "
                 "annotation file (MIT format); one input only")
      ->type_name("FILE")
      ->check(Parsing(
          "", [](const std::string& text) { return ParseName("--write-beats", text); },
          [&request](const std::string& path) {
            request.beatsFormat = BeatsFileFormatOf(path);
          }))
      ->group("ECG");
}

void AddFigureOptions(CLI::App& app, Request& request, OptionTexts& texts) {
  SpectrumSettings& s = request.spectrum;
  texts.window = std::string(WindowName(s.window));
  texts.detrend = std::string(DetrendName(s.detrend));
  texts.method = std::string(MethodName(s.method));
  texts.order = std::to_string(s.order);
  app.add_option("--spectrum", request.spectrumPath,
                 std::string("Write the power spectrum and the VLF (0-0.04 Hz), LF (0.04-0.15 Hz) "
                             "and HF (0.15-0.4 Hz) band figures as JSON, by the --method chosen, "
                             "with the bands of the standards of the ESC/NASPE Task Force on "
                             "heart rate variability (Circulation 93 (1996) 1043-1065); "
                             "- writes to standard output") +
                     (kBuiltWithSpectrum ? "" : kNoSpectrum))
      ->type_name("FILE.json")
      ->group("Spectrum");
  app.add_option("--method", texts.method,
                 "welch: Welch's averaged periodograms of the resampled series (IEEE Trans. Audio "
                 "Electroacoust. 15 (1967) 70-73); lomb: the Lomb-Scargle periodogram of the "
                 "beats themselves (Lomb 1976, Scargle 1982); ar: Burg's autoregressive "
                 "spectrum of the resampled series")
      ->capture_default_str()
      ->check(Parsing("{welch,lomb,ar}", ParseMethod, [&s](Method m) { s.method = m; }))
      ->group("Spectrum");
  app.add_option("--order", texts.order,
                 "Order of --method ar, a whole number from 1 to " + std::to_string(kMaxOrder) +
                     " and below the number of samples of the series (of each epoch with "
                     "--epochs); 16 is the usual order for 4 Hz series")
      ->type_name("P")
      ->capture_default_str()
      ->check(WholeNumber("--order", 1, kMaxOrder, [&s](int p) { s.order = p; }))
      ->group("Spectrum");
  app.add_option("--segment", s.segmentSeconds,
                 "Welch segment length in seconds, more than 25. 256 s is 1024 samples at 4 Hz and "
                 "fits the standards' 5-minute short-term recording. A series shorter than one "
                 "segment is taken whole as one segment")
      ->type_name("SECONDS")
      ->capture_default_str()
      ->group("Spectrum");
  app.add_option("--overlap", s.overlap,
                 "Overlap of consecutive segments, a fraction from 0 to 0.95 (each sample then "
                 "lies in at most 20 segments); Welch's half a segment by default")
      ->type_name("FRACTION")
      ->capture_default_str()
      ->group("Spectrum");
  app.add_option("--window", texts.window,
                 "Window of each segment, periodic; Hann's leaks little of the large VLF power "
                 "into LF")
      ->capture_default_str()
      ->check(Parsing("{hann,hamming,boxcar}", ParseWindow, [&s](Window w) { s.window = w; }))
      ->group("Spectrum");
  app.add_option("--detrend", texts.detrend,
                 "What is removed first, from each Welch segment or from the whole series for "
                 "ar: its least-squares line (a drift would leak into the lowest bins), its "
                 "mean, nothing, or the smoothness priors' trend of the whole series "
                 "(Tarvainen et al., IEEE Trans. Biomed. Eng. 49 (2002) 172-175) with LAMBDA "
                 "from " +
                     BoundText(kMinLambda) + " to " + BoundText(kMaxLambda) +
                     ", default 500: about 0.035 Hz cut-off at 4 Hz")
      ->type_name("none|constant|linear|smoothness[:LAMBDA]")
      ->capture_default_str()
      ->check(Parsing("", ParseDetrend,
                      [&s](const DetrendChoice& d) {
                        s.detrend = d.detrend;
                        s.lambda = d.lambda;
                      }))
      ->group("Spectrum");
  app.add_option(
         "--plot", request.plotPath,
         std::string(
             "Draw the tachogram, the power spectrum with its bands and the Poincare plot into a "
             "PNG or SVG picture, chosen by the name's ending") +
             (kBuiltWithPlot ? "" : kNoPlot))
      ->type_name("FILE.png|FILE.svg")
      ->group("Spectrum");
  app.add_option("--spectrum-dir", request.spectrumDir,
                 std::string("Write the spectrum's JSON of each input a/b/NAME.EXT to "
                             "DIR/NAME.spectrum.json, as --spectrum writes it for that input "
                             "alone; any number of inputs, the folder made when missing") +
                     (kBuiltWithSpectrum ? "" : kNoSpectrum))
      ->type_name("DIR")
      ->check(NonEmpty("--spectrum-dir"))
      ->group("Spectrum");
  app.add_option("--plot-dir", request.plotDir,
                 std::string("Draw the picture of each input a/b/NAME.EXT into DIR/NAME.png (or "
                             ".svg, --plot-format), as --plot draws it for that input alone; any "
                             "number of inputs, the folder made when missing") +
                     (kBuiltWithPlot ? "" : kNoPlot))
      ->type_name("DIR")
      ->check(NonEmpty("--plot-dir"))
      ->group("Spectrum");
  texts.plotFormat = "png";
  app.add_option("--plot-format", texts.plotFormat, "Format of the pictures of --plot-dir")
      ->capture_default_str()
      ->check(Parsing("{png,svg}", ParsePictureFormat,
                      [&request](PictureFormat f) { request.plotFormat = f; }))
      ->group("Spectrum");
  app.add_option("--plot-size", texts.plotSize,
                 "Size of the picture in pixels, from " + std::to_string(kMinPicture.width) + "x" +
                     std::to_string(kMinPicture.height) + " to " +
                     std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide))
      ->type_name("WxH")
      ->default_str("1600x900")
      ->group("Spectrum");
}

// --summary, --epochs and --no-header.
void AddSummaryOptions(CLI::App& app, Request& request, OptionTexts& texts) {
  app.add_option("--summary", request.summaryPath,
                 "Write the HRV figures of every input (time domain, VLF/LF/HF bands in ms^2, "
                 "Poincare SD1/SD2, sample entropy, DFA alpha1/alpha2) as one CSV table, a row "
                 "per input in input order, refused inputs included; - writes to standard output")
      ->type_name("FILE.csv|-")
      ->check(NonEmpty("--summary"))
      ->group("Summary");
  app.add_option("--epochs", texts.epochs,
                 "A row per epoch of SECONDS instead, from " + BoundText(kMinEpochSeconds) +
                     " to " + BoundText(kMaxEpochSeconds) +
                     ": epoch k holds the intervals whose beat falls k*SECONDS to (k+1)*SECONDS "
                     "after the first beat; the last, which ends after the last beat, has status "
                     "partial")
      ->type_name("SECONDS")
      ->check(Parsing("", ParseEpochs, [&request](double s) { request.epochSeconds = s; }))
      ->group("Summary");
  app.add_option("--step", texts.step,
                 "Epochs that start every STEP seconds, from " + BoundText(kMinStepSeconds) +
                     " to the epochs' length (sliding "
                 "windows): window k holds the beats k*STEP to k*STEP+SECONDS after the first; "
                 "those that end after the last beat have status partial. Default: SECONDS")
      ->type_name("STEP")
      ->check(Parsing("", ParseStep, [&request](double s) { request.stepSeconds = s; }))
      ->group("Summary");
  app.add_flag_function(
         "--no-header", [&request](std::int64_t) { request.summaryHeader = false; },
         "Write the summary without its header line and byte order mark, to append to a "
         "table that has them (shards of a study)")
      ->group("Summary");
}

// The names of --files-from, after those of the command line; and that
// there is an input at all.
void ReadInputNames(const CLI::App& app, const OptionTexts& texts, std::istream& standardInput,
                    Request& request) {
  if (texts.nul && app.count("--files-from") == 0) {
    Throw(UsageError{"--null", "needs --files-from"});
  }
  if (app.count("--files-from") == 0) {
    if (request.inputs.empty()) throw CLI::RequiredError("INPUT");
    return;
  }
  const std::string& list = texts.filesFrom;
  const std::string shown = list == kStdio ? "<stdin>" : list;
  std::ifstream file;
  std::istream* in = &standardInput;
  if (list == kStdio) {
    if (std::find(request.inputs.begin(), request.inputs.end(), kStdio) != request.inputs.end()) {
      Throw(UsageError{"--files-from",
                       "- reads the names from standard input, which INPUT - reads too"});
    }
  } else {
    file.open(PathFromUtf8(list), std::ios::in | std::ios::binary);
    if (!file) {
      Throw(UsageError{"--files-from", "cannot open " + list + ": " + std::strerror(errno)});
    }
    in = &file;
  }
  // Read in blocks, each parsed as it comes.
  NameList names(shown, texts.nul, ConsoleCodePage());
  std::string block(std::size_t{1} << 16, '\0');
  std::optional<UsageError> error;
  while (!error && *in) {
    in->read(block.data(), static_cast<std::streamsize>(block.size()));
    error = names.Feed(std::string_view(block.data(), static_cast<std::size_t>(in->gcount())));
  }
  if (!error && in->bad()) error = UsageError{"--files-from", shown + ": read error"};
  if (!error) error = names.Finish();
  ThrowIf(error);
  if (names.names().empty() && request.inputs.empty()) {
    Throw(UsageError{"--files-from", shown + ": lists no input"});
  }
  for (std::string& name : names.names()) request.inputs.push_back(std::move(name));
  request.namesFrom = list;
}

// Which of the options that CheckRequest asks about were given.
Request::Given GivenOn(const CLI::App& app) {
  const auto given = [&app](const char* name) { return app.count(name) > 0; };
  Request::Given g;
  g.spectrum = given("--spectrum");
  g.plot = given("--plot");
  g.summary = given("--summary");
  g.method = given("--method");
  g.order = given("--order");
  g.segment = given("--segment");
  g.overlap = given("--overlap");
  g.window = given("--window");
  g.detrend = given("--detrend");
  g.plotSize = given("--plot-size");
  g.spectrumDir = given("--spectrum-dir");
  g.plotDir = given("--plot-dir");
  g.plotFormat = given("--plot-format");
  g.epochs = given("--epochs");
  g.step = given("--step");
  g.noHeader = given("--no-header");
  g.beats = given("--beats");
  return g;
}

// CLI11's message of a usage error, with the option each unknown one was
// most likely meant for ("--epoch: did you mean --epochs?").
std::string FailureWithNearestNames(const CLI::App* app, const CLI::Error& error) {
  std::string message = CLI::FailureMessage::simple(app, error);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr) return message;
  std::vector<std::string> names;
  for (const CLI::Option* option : app->get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  std::string hints;
  for (const std::string& extra : app->remaining()) {
    if (const std::optional<std::string> nearest = NearestName(extra, names)) {
      hints += extra.substr(0, extra.find('=')) + ": did you mean " + *nearest + "?\n";
    }
  }
  // After CLI11's first line, before its "Run with --help".
  const std::size_t line = message.find('\n');
  return line == std::string::npos ? message + "\n" + hints
                                   : message.insert(line + 1, hints);
}

// Stores the value of `parsed` with `store`, or throws its usage error.
template <typename T, typename Store>
void Take(const Parsed<T>& parsed, Store store) {
  if (!parsed) Throw(parsed.error());
  store(*parsed);
}

}  // namespace

void AddOptions(CLI::App& app, Request& request, OptionTexts& texts) {
  texts.digits = std::to_string(kDefaultDigits);
  app.add_option("--unit", texts.unit,
                 "Unit of the input values: s (seconds), cs (1/100 seconds), ms "
                 "(milliseconds), or auto (the unit a file states, else the median decides)")
      ->default_str("auto")
      ->check(Parsing("{s,cs,ms,auto}", ParseUnit, [&request](UnitChoice u) { request.unit = u; }));
  app.add_option("--rate", texts.rate,
                 "Resampling frequency in hertz, a whole number from 1 to 1000")
      ->default_str(std::to_string(request.rate))
      ->type_name("HZ")
      ->check(WholeNumber("--rate", 1, 1000, [&request](int f) { request.rate = f; }));
  CLI::Option* outputOption =
      app.add_option("-o,--output", request.output,
                     "Output file (one input only); - writes to standard output. "
                     "Default: a/b/NAME.resampled.txt beside each input a/b/NAME.EXT, standard "
                     "output for input -; none when --summary, a spectrum or a picture is asked "
                     "for and neither -o nor --out-dir is given")
          ->type_name("OUTPUT")
          ->check(NonEmpty("--output"));
  CLI::Option* outDirOption =
      app.add_option("--out-dir", request.outDir,
                     "Write the result of each input a/b/NAME.EXT to DIR/NAME.resampled.txt "
                     "(DIR is made when missing, as is the folder of every output)")
          ->type_name("DIR")
          ->check(NonEmpty("--out-dir"));
  outputOption->excludes(outDirOption);
  app.add_option("--jobs", texts.jobs,
                 "Inputs processed side by side, each by a worker of its own; the output is the "
                 "same whatever the number. Default: one per CPU this process may use; 1 runs "
                 "everything on one thread")
      ->type_name("N")
      ->check(WholeNumber("--jobs", 1, kMaxJobs,
                          [&request](int n) { request.jobs = static_cast<unsigned>(n); }));
  app.add_option("--files-from", texts.filesFrom,
                 "Read input names from FILE (- for standard input), one a line, after those on "
                 "the command line; names are taken as they are, without globbing or trimming")
      ->type_name("FILE")
      ->check(NonEmpty("--files-from"));
  app.add_flag("-q,--quiet", request.quiet,
               "Say only why an input was refused or an output not written, not what was read "
               "and written; a run of several inputs still ends with its count (3 written, 1 "
               "refused)");
  app.add_flag("--recursive", texts.recursive,
               "A folder given as an input stands for the recordings in it and in its "
               "subfolders, not only in it");
  app.add_flag("--null", texts.nul,
               "The names of --files-from are separated by NUL bytes, as find -print0 writes "
               "them");
  app.add_flag_function(
      "--no-sync", [&request](std::int64_t) { request.durability = Durability::Cached; },
      "Leave the results in the system's cache instead of syncing each to the disk before "
      "and after it replaces the old file: faster for many small files, but after a power "
      "loss a result may be missing or empty");
  app.add_option("--digits", texts.digits, "Significant digits of the output values, 1 to 17")
      ->type_name("N")
      ->check(WholeNumber("--digits", 1, kMaxDigits, [&request](int n) { request.digits = n; }))
      ->capture_default_str();
  AddRecordingOptions(app, request, texts);
  AddEcgOptions(app, request, texts);
  AddFigureOptions(app, request, texts);
  AddSummaryOptions(app, request, texts);
  app.add_option("INPUT", request.inputs,
                 std::string("Input files of R-R intervals; - reads standard input. A folder "
                             "stands for the recordings in it (found by their content, sorted "
                             "by name; hidden files and Vesk's own outputs left out)") +
                     (kExpandsWildcards ? "; * and ? in a name's last part match files" : "") +
                     ". Required unless --files-from names them");
  app.failure_message(FailureWithNearestNames);
}

void FinishRequest(const CLI::App& app, const OptionTexts& texts, std::istream& standardInput,
                   Request& request) {
  // The inputs the names stand for (pipeline/input_names.h), in its order.
  const auto inputs = [&request](std::vector<std::string> names) {
    request.inputs = std::move(names);
  };
  if (kExpandsWildcards) Take(ExpandWildcards(request.inputs), inputs);
  ReadInputNames(app, texts, standardInput, request);
  request.annotator = ParseAnnotator(request.annotator);
  Take(RecordingsOf(request.inputs, FolderReadingOf(request, texts.recursive)), inputs);
  if (!texts.range.empty()) {
    Take(ParseRange(texts.range), [&request](const FlagRules& r) { request.rules = r; });
  }
  Take(ParseCorrection(texts.correct),
       [&request](const CorrectionSettings& c) { request.correction = c; });
  request.given = GivenOn(app);
  if (!request.plotPath.empty()) {
    Take(ParsePlotFormat(request.plotPath),
         [&request](PictureFormat f) { request.plotFormat = f; });
  }
  if (!texts.plotSize.empty()) {
    Take(ParsePlotSize(texts.plotSize), [&request](PictureSize s) { request.plotSize = s; });
  }
  ThrowIf(CheckRequest(request));
  ThrowIf(MakeOutputFolders(request));
}

}  // namespace vesk
