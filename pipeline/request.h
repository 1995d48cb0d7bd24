// What one run of vesk-resample is asked to do, as typed values.
//
// The command line is parsed once, at the edge (cli/), into a Request; the
// pipeline never looks at option text again. CheckRequest applies the rules
// between options that no single option can check, so that every usage
// error is found before anything is read or written.

#ifndef VESK_PIPELINE_REQUEST_H_
#define VESK_PIPELINE_REQUEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "files/number_format.h"
#include "os/atomic_file.h"
#include "spectrum/spectrum_settings.h"
#include "writers/picture.h"

namespace vesk {

enum class UnitChoice { Auto, Seconds, Centiseconds, Milliseconds };
enum class InputFormat { Auto, Plain, Hrm, Csv, Wfdb, Fit };

// The names the command line uses: "auto", "s", "cs", "ms"; "auto",
// "plain", "hrm", "csv", "wfdb", "fit". Nothing for another name.
std::optional<UnitChoice> UnitChoiceFromName(std::string_view name);
std::optional<InputFormat> InputFormatFromName(std::string_view name);
const char* InputFormatName(InputFormat format);

// The picture's format from its name's ending, ".png" or ".svg" in any
// case; nothing for another name.
std::optional<PictureFormat> PictureFormatOf(std::string_view path);

// --range MIN:MAX in ms, with 0 <= MIN < MAX and MAX finite, as FlagRules
// (the other rules at their defaults); nothing when it does not read so.
std::optional<FlagRules> FlagRulesFromRange(std::string_view text);

// --correct none|auto|threshold:LEVEL (engine/beat_correction.h): LEVEL is
// very-low, low, medium, strong or very-strong (450, 350, 250, 150, 50 ms
// at 60 beats a minute, scaled with the heart rate), or a number of
// milliseconds above 0 (taken as it is). Nothing for another text.
std::optional<CorrectionSettings> CorrectionFromText(std::string_view text);

// --plot-size WIDTHxHEIGHT within kMinPicture .. kMaxPictureSide
// (writers/picture.h).
std::optional<PictureSize> PictureSizeFromText(std::string_view text);

// The input names of a list (--files-from), read as its bytes come: one a
// line, each line break LF or CR LF, or with `nul` separated by NUL bytes
// as find -print0 writes them. Names are taken as they are (no globbing,
// no trimming but the separator); the last may lack its separator. The
// faults, each found as soon as its bytes have come, so that an endless
// list (/dev/zero) is refused early: an empty name, "-" (standard input has
// no place in a list), a NUL byte in a list of lines, a name longer than
// kMaxListedName bytes, more than kMaxListedNames names, and where Windows
// names files, a name that is not UTF-8. A list of lines may open with a
// UTF-8 byte-order mark (Windows editors and PowerShell write one), which
// is not part of the first name; a list of UTF-16 text is refused as such.
inline constexpr std::size_t kMaxListedName = std::size_t{1} << 16;  // past any path
inline constexpr std::size_t kMaxListedNames = 1'000'000;
class NameList {
 public:
  explicit NameList(bool nul);

  // The next bytes of the list. The first fault, "line 3 is empty", or
  // nothing; after a fault the list is not to be fed further.
  std::optional<std::string> Feed(std::string_view bytes);

  // The list has ended. Its last fault, or nothing.
  std::optional<std::string> Finish();

  // The names so far, in order.
  std::vector<std::string>& names() { return names_; }

 private:
  std::string Place() const;  // "line N" or "name N" of the name being read
  std::optional<std::string> Take();

  bool nul_;
  bool started_ = false;  // the list's first bytes have been looked at
  std::string partial_;   // the name being read
  std::vector<std::string> names_;
};

// A Welch segment longer than this is no recording's.
inline constexpr double kMaxSegmentSeconds = 1e9;

// The largest --overlap: segments then start at least 1/20 of a segment
// apart, so every sample lies in at most 20 segments and the spectrum's
// work stays within 20 segment lengths per sample of the series, ten times
// that of Welch's half-segment overlap, however long the segment and high
// the rate. (Without a bound, 0.9999999 moved each segment by one sample:
// an hour at 100 Hz took 42 s.)
inline constexpr double kMaxOverlap = 0.95;

// --detrend none|constant|linear|smoothness[:LAMBDA], LAMBDA a decimal
// number with 0 < LAMBDA <= kMaxLambda (kDefaultLambda when left out);
// nothing when it does not read so.
struct DetrendChoice {
  Detrend detrend = Detrend::Linear;
  double lambda = kDefaultLambda;
};
std::optional<DetrendChoice> DetrendFromText(std::string_view text);

inline constexpr const char* kStdio = "-";  // standard input or output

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

  // How to read them.
  InputFormat format = InputFormat::Auto;
  std::string column;     // --column NAME|NUMBER; "" for none
  std::string times;      // --times NAME|NUMBER; "" for none
  std::string annotator;  // --annotator, an extension without its dot
  UnitChoice unit = UnitChoice::Auto;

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

  // The flags and the report.
  FlagRules rules;
  bool strict = false;
  std::string reportPath;  // "" for none, "-" standard output

  // --correct: what is resampled when the classes find artefacts (method
  // None: the intervals as read).
  CorrectionSettings correction;
  bool Correcting() const { return correction.method != CorrectionMethod::None; }

  // The spectrum and the picture.
  std::string spectrumPath;  // "" for none, "-" standard output
  std::string plotPath;      // "" for none
  PictureFormat plotFormat = PictureFormat::Png;
  PictureSize plotSize;
  // --method, --order, --detrend and Welch's --segment, --overlap, --window.
  SpectrumSettings spectrum;

  bool FiguresWanted() const { return !spectrumPath.empty() || !plotPath.empty(); }

  // The summary table (pipeline/summary.h): the HRV figures of every input
  // in one CSV file, written at the end of the run.
  std::string summaryPath;    // --summary; "" for none, "-" standard output
  double epochSeconds = 0.0;  // --epochs: a row per epoch of this length; 0: per input
  bool summaryHeader = true;  // false: --no-header, for tables that are joined

  bool SummaryWanted() const { return !summaryPath.empty(); }

  // Every output file an option names, in this order: --report,
  // --spectrum, --plot, --summary; each is checked against every input
  // and every other output before anything is written.
  std::vector<NamedOutput> NamedOutputs() const;
};

// --epochs SECONDS: from 10 s (the shortest recordings HRV is reported
// for) to 1e9 s.
inline constexpr double kMinEpochSeconds = 10.0;
inline constexpr double kMaxEpochSeconds = 1e9;

struct UsageError {
  std::string option;  // as the command line names it: "--report", "INPUT"
  std::string message;
};

// The first rule between options that `request` breaks, or nothing:
//   INPUT        "-" more than once; several inputs without --out-dir
//   --out-dir    with standard input, which has no name
//   --column     with --times; either with a format that has no columns
//   --report     with several inputs; to standard output beside the result
//   --correct    with --strict (which refuses what it would correct)
//   INPUT        several inputs with --spectrum or --plot
//   --spectrum   to standard output beside the result
//   --segment    not above kMinSegmentSeconds, or above kMaxSegmentSeconds
//   --overlap    below 0, or above kMaxOverlap
//   (--segment and --overlap are checked for --summary too)
//   an option    naming standard output when another output already goes
//                there (at most one output of a run may)
//   an option    naming a file that an input reads, a result, or the file
//                of another option (CheckNamedOutputs, outputs.h: by file
//                identity, so another name of a file is that file)
std::optional<UsageError> CheckRequest(const Request& request);

}  // namespace vesk

#endif  // VESK_PIPELINE_REQUEST_H_
