// What one run of vesk-resample is asked to do, as typed values.
//
// The command line is parsed once, at the edge (cli/), into a Request: each
// option's text by its parser (option_text.h); the pipeline never looks at
// option text again. CheckRequest (check_request.h) applies every rule
// between options, so that every usage error is found before anything is
// read or written. Another caller (a module, a page) fills a Request the
// same way and runs the same check.

#ifndef VESK_PIPELINE_REQUEST_H_
#define VESK_PIPELINE_REQUEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "files/number_format.h"
#include "os/atomic_file.h"
#include "pipeline/message_text.h"
#include "spectrum/spectrum_settings.h"
#include "writers/picture.h"

namespace vesk {

enum class UnitChoice { Auto, Seconds, Centiseconds, Milliseconds };
enum class InputFormat { Auto, Plain, Hrm, Csv, Wfdb, Fit, Edf };

// --beats: where the beats of an ECG input come from. Auto: its beat
// annotations where it has them (an annotation file beside a WFDB record,
// beat annotations in an EDF+ file), else the detector.
enum class BeatSource { Auto, Annotations, Detect };

// --write-beats FILE: by its name, CSV (.csv, and "-" for standard output)
// or a WFDB annotation file in the MIT format (any other name).
enum class BeatsFileFormat { Csv, Mit };

// A Welch segment longer than this is no recording's.
inline constexpr double kMaxSegmentSeconds = 1e9;

// The largest --overlap: segments then start at least 1/20 of a segment
// apart, so every sample lies in at most 20 segments and the spectrum's
// work stays within 20 segment lengths per sample of the series, ten times
// that of Welch's half-segment overlap, however long the segment and high
// the rate. (Without a bound, 0.9999999 moved each segment by one sample:
// an hour at 100 Hz took 42 s.)
inline constexpr double kMaxOverlap = 0.95;

// The most --jobs: far more workers than any machine has CPUs.
inline constexpr int kMaxJobs = 1024;

// --epochs SECONDS: from 10 s (the shortest recordings HRV is reported
// for) to 1e9 s.
inline constexpr double kMinEpochSeconds = 10.0;
inline constexpr double kMaxEpochSeconds = 1e9;
// --step SECONDS: from 0.1 s (finer than any two beats: a finer step only
// repeats rows) to the epochs' length.
inline constexpr double kMinStepSeconds = 0.1;

// An output file that an option names, as against the results, which -o
// and --out-dir place.
struct NamedOutput {
  const char* option;       // "--report", ...
  const char* what;         // "the report", ...
  const std::string* path;  // "-" for standard output
};

struct Request {
  // The inputs, in order; "-" is standard input.
  std::vector<std::string> inputs;
  // --files-from FILE, whose names are among `inputs`: an input too, which
  // no output may replace ("-": standard input); "" for none.
  std::string namesFrom;

  // How to read them.
  InputFormat format = InputFormat::Auto;
  std::string column;     // --column NAME|NUMBER; "" for none
  std::string times;      // --times NAME|NUMBER; "" for none
  std::string annotator;  // --annotator, an extension without its dot
  UnitChoice unit = UnitChoice::Auto;

  // ECG inputs (WFDB records with signals, EDF and BDF files): the channel
  // (--channel, a name or a number from 1; "" for DefaultEcgChannel), where
  // the beats come from, the label of EDF+ beat annotations (--beat-label;
  // "" for the default labels, formats/edf_beats.h) and the file the beats
  // used are written to (--write-beats; "" for none, "-" standard output).
  std::string channel;
  BeatSource beats = BeatSource::Auto;
  std::string beatLabel;
  std::string beatsPath;
  BeatsFileFormat beatsFormat = BeatsFileFormat::Csv;

  // The resampling and its output.
  std::int32_t rate = 4;        // hertz, 1 to 1000
  int digits = kDefaultDigits;  // 1 to kMaxDigits
  std::string output;           // -o; "" for the default, "-" standard output
  std::string outDir;           // --out-dir; "" for none
  // --no-sync: results left in the system's cache (os/atomic_file.h).
  Durability durability = Durability::Synced;
  // --jobs: the workers that run the inputs side by side (pipeline/batch.h);
  // 0 for one per CPU this process may use.
  unsigned jobs = 0;
  // --quiet: only refusals and errors on the message stream (the notes of
  // what was done left out; Diagnostics::Note).
  bool quiet = false;

  // The flags and the report.
  FlagRules rules;
  bool strict = false;
  std::string reportPath;  // "" for none, "-" standard output

  // --correct: what is resampled when the classes find artefacts (method
  // None: the intervals as read).
  CorrectionSettings correction;
  bool Correcting() const { return correction.method != CorrectionMethod::None; }

  // The spectrum and the picture: of the one input (--spectrum, --plot),
  // or of each input, DIR/NAME.spectrum.json and DIR/NAME.png or .svg
  // (--spectrum-dir, --plot-dir; PlanJobs names them).
  std::string spectrumPath;  // "" for none, "-" standard output
  std::string plotPath;      // "" for none
  std::string spectrumDir;   // "" for none
  std::string plotDir;       // "" for none
  // --plot: by its name's ending; --plot-dir: --plot-format.
  PictureFormat plotFormat = PictureFormat::Png;
  PictureSize plotSize;
  // --method, --order, --detrend and Welch's --segment, --overlap, --window.
  SpectrumSettings spectrum;

  bool SpectrumWanted() const { return !spectrumPath.empty() || !spectrumDir.empty(); }
  bool PictureWanted() const { return !plotPath.empty() || !plotDir.empty(); }
  bool FiguresWanted() const { return SpectrumWanted() || PictureWanted(); }

  // The summary table (writers/summary_csv.h): the HRV figures of every
  // input in one CSV file, its rows streamed as the jobs make them
  // (pipeline/summary_stream.h).
  std::string summaryPath;    // --summary; "" for none, "-" standard output
  double epochSeconds = 0.0;  // --epochs: a row per epoch of this length; 0: per input
  double stepSeconds = 0.0;   // --step: epochs starting this far apart; 0: epochSeconds
  bool summaryHeader = true;  // false: --no-header, for tables that are joined

  bool SummaryWanted() const { return !summaryPath.empty(); }

  // Whether each input's resampled series is written: always, unless the
  // run asks for other outputs (the summary, a spectrum, a picture) and
  // neither -o nor --out-dir asks for the series too.
  bool ResultsWanted() const {
    return !output.empty() || !outDir.empty() || !(SummaryWanted() || FiguresWanted());
  }

  // The options whose rules depend on whether they were given, not only on
  // their values (CheckRequest): "--method needs --spectrum or --plot",
  // "--order is for --method ar only", "--spectrum needs a file name".
  struct Given {
    bool spectrum = false, plot = false, summary = false;
    bool spectrumDir = false, plotDir = false, plotFormat = false;
    bool method = false, order = false, segment = false, overlap = false, window = false,
         detrend = false, plotSize = false;
    bool epochs = false, step = false, noHeader = false;
    bool beats = false;
  };
  Given given;

  // Every output file an option names, in this order: --report,
  // --spectrum, --plot, --summary, --write-beats; each is checked against every input
  // and every other output before anything is written.
  std::vector<NamedOutput> NamedOutputs() const;
};

}  // namespace vesk

#endif  // VESK_PIPELINE_REQUEST_H_
