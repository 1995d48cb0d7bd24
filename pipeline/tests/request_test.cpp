// The request: the rules between options (each with the option it names
// and its message), and the jobs a request plans.

#include "pipeline/request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pipeline/check_request.h"
#include "pipeline/figures.h"
#include "pipeline/option_text.h"
#include "pipeline/outputs.h"
#include "pipeline/tests/pipeline_fixture.h"

namespace vesk {
namespace {

using pipeline_test::DefaultRequest;
using pipeline_test::Joined;

// Serves both as a setting to refuse and as the direction for nextafter, to get the first double
// above a limit.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Comparisons with NaN are false, so a check written as "refuse if too small" would let it
// through. The cases that use it make sure that it gets the message of the lower limit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- The rules between options ---------------------------------------------

struct CheckCase {
  // Shown by SCOPED_TRACE when a case fails. It describes the case and is not compared with
  // anything.
  const char* name;
  // nullptr makes an empty std::function, which must not be called, so the tests look before they
  // call it.
  std::function<void(Request&)> adjust;  // of DefaultRequest()
  // Not always an option of the command line: a rule about the inputs themselves names "INPUT".
  const char* option;                    // nullptr: no rule is broken
  // Compared word for word, and nullptr exactly where option is nullptr.
  const char* message;
  // The file standard input is, in the folder; nullptr: an empty one of its
  // own.
  const char* standardInput = nullptr;
};

// CheckRequest gives at most one error, so a case should break one rule, or else its result
// depends on the order in which the rules are looked at. That is why many cases set an output or a
// summary that has nothing to do with the rule they test. The names x.txt, y.txt and link.txt are
// files made by the fixture. Expectations that depend on the build choose their text by
// kBuiltWithSpectrum and kBuiltWithPlot.
const CheckCase kCheckCases[] = {
    {"the default", nullptr, nullptr, nullptr},
    {"standard input twice",
     [](Request& r) {
       // Standard input can be read through just once, so a second "-" would find nothing left.
       r.inputs = {"-", "-"};
     },
     "INPUT", "- can be given only once"},
    {"several inputs beside their results",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
     },
     nullptr, nullptr},
    {"-o with several inputs",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       // One output name cannot take two results. Two inputs alone are allowed, as the case before
       // shows, because each result gets a name of its own.
       r.output = "out.txt";
     },
     "--output",
     "takes one input; the results of several go beside them as NAME.resampled.txt, or into "
     "--out-dir DIR"},
    {"several inputs with --out-dir",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       r.outDir = ".";
     },
     nullptr, nullptr},
    {"--out-dir with standard input", [](Request& r) { r.outDir = "."; }, "--out-dir",
     "standard input has no name; use -o OUTPUT"},

    {"--column and --times",
     [](Request& r) {
       r.column = "2";
       r.times = "1";
     },
     "--column", "--column and --times exclude each other"},
    {"--column with hrm",
     [](Request& r) {
       r.format = InputFormat::Hrm;
       r.column = "2";
     },
     "--column", "--column and --times choose a table's column; --format hrm has none"},
    {"--times with plain",
     [](Request& r) {
       // The error names --column although --times was given: one rule covers both options and
       // reports under the first.
       r.format = InputFormat::Plain;
       r.times = "1";
     },
     "--column", "--column and --times choose a table's column; --format plain has none"},
    {"--column with csv",
     [](Request& r) {
       r.format = InputFormat::Csv;
       r.column = "rri";
     },
     nullptr, nullptr},

    {"--report with several inputs",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       r.outDir = ".";
       r.reportPath = "r.csv";
     },
     "--report", "takes one input"},
    {"--report - beside -o -",
     [](Request& r) {
       r.inputs = {"x.txt"};
       // A file's result goes beside it by default, so the clash on standard output needs this
       // line. In the next case the input is standard input, whose result goes to standard output
       // by itself.
       r.output = "-";
       r.reportPath = "-";
     },
     "--report", "- and the result cannot both go to standard output"},
    {"--report - beside the result of standard input", [](Request& r) { r.reportPath = "-"; },
     "--report", "- and the result cannot both go to standard output"},
    {"--report - with the result in a file",
     [](Request& r) {
       r.output = "out.txt";
       r.reportPath = "-";
     },
     nullptr, nullptr},
    {"--report over the input",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.reportPath = "x.txt";
     },
     "--report", "would overwrite the input x.txt"},
    {"--report over another name of the input",
     [](Request& r) {
       r.inputs = {"x.txt"};
       // link.txt is a hard link to x.txt, so the two names have nothing in common as text and yet
       // are one file. The rule has to compare the files, and the message still gives the input
       // under the name the user typed.
       r.reportPath = "./link.txt";
     },
     "--report", "would overwrite the input x.txt"},
    {"--report over the file standard input is",
     [](Request& r) {
       r.output = "out.txt";
       // The input is "-" here, and the case's last field makes standard input come from x.txt.
       // The report would overwrite the file being read although no option names it as an input,
       // so the message can only call it "-".
       r.reportPath = "x.txt";
     },
     "--report", "would overwrite the input -", "x.txt"},
    {"--summary over another name of the list of --files-from",
     [](Request& r) {
       r.inputs = {"y.txt"};
       // The list of names is protected like an input. The input is y.txt, so that the link to
       // x.txt clashes with the list and with nothing else.
       r.namesFrom = "x.txt";
       r.output = "out.txt";
       r.summaryPath = "./link.txt";
       r.given.summary = true;
     },
     "--summary", "would overwrite the list of --files-from x.txt"},
    {"--report named as the output",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "new.txt";
       // The constructor makes no new.txt, so there is no file to compare yet and equal names must
       // be enough.
       r.reportPath = "new.txt";
     },
     "--report", "is the output file new.txt"},
    {"--report another name of the output",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "y.txt";
       // The same file spelled in another way; the message gives the output as it was typed with
       // -o.
       r.reportPath = "./y.txt";
     },
     "--report", "is the output file y.txt"},

    {"--spectrum with several inputs",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       r.outDir = ".";
       // One file cannot hold the spectra of two inputs. The error is put on INPUT, not on
       // --spectrum, since giving one input is what resolves it.
       r.spectrumPath = "s.json";
     },
     "INPUT",
     "--spectrum and --plot take a single input; --spectrum-dir DIR and --plot-dir DIR take any "
     "number"},
    {"--plot with several inputs",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       r.outDir = ".";
       r.plotPath = "p.png";
     },
     "INPUT",
     "--spectrum and --plot take a single input; --spectrum-dir DIR and --plot-dir DIR take any "
     "number"},
    {"--spectrum-dir and --plot-dir with several inputs and no result",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       r.spectrumDir = "spectra";
       r.plotDir = "plots";
       r.given.spectrumDir = r.given.plotDir = true;
     },
     nullptr, nullptr},
    {"--summary with several inputs and no result",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       // With a summary asked for and no output named, no results are planned, so several inputs
       // need neither an output nor a folder.
       r.summaryPath = "t.csv";
       r.given.summary = true;
     },
     nullptr, nullptr},
    {"--summary with several inputs and -o",
     [](Request& r) {
       r.inputs = {"x.txt", "y.txt"};
       // The summary does not lift the rule about -o: a single output still cannot take two
       // results.
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       r.given.summary = true;
     },
     "--output",
     "takes one input; the results of several go beside them as NAME.resampled.txt, or into "
     "--out-dir DIR"},
    {"--spectrum-dir with --spectrum",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.spectrumPath = "s.json";
       r.spectrumDir = "spectra";
       // Both options are marked as given, so a build without the spectrum answers with its own
       // message, which comes before the rule that they exclude each other.
       r.given.spectrum = r.given.spectrumDir = true;
     },
     kBuiltWithSpectrum ? "--spectrum-dir" : "--spectrum",
     kBuiltWithSpectrum ? "--spectrum and --spectrum-dir exclude each other"
                        : "not available in this build: built with VESK_WITH_SPECTRUM off"},
    {"--plot-dir with --plot",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.plotPath = "p.png";
       r.plotDir = "plots";
       // Three outcomes are possible: the two options exclude each other, the build lacks only the
       // drawing, or it lacks the spectrum altogether and with it the plot.
       r.given.plot = r.given.plotDir = true;
     },
     kBuiltWithPlot ? "--plot-dir" : "--plot",
     kBuiltWithPlot ? "--plot and --plot-dir exclude each other"
     : kBuiltWithSpectrum
         ? "not available in this build: built without the Qt drawing module"
         : "not available in this build: built with VESK_WITH_SPECTRUM off"},
    {"--spectrum-dir with standard input",
     [](Request& r) {
       r.spectrumDir = "spectra";
       // Marked as given only where the build has the spectrum. Elsewhere the message about the
       // build would come first and hide the rule tested here.
       r.given.spectrumDir = kBuiltWithSpectrum;
     },
     "--spectrum-dir", "standard input has no name; use --spectrum FILE"},
    {"--plot-dir with standard input",
     [](Request& r) {
       r.plotDir = "plots";
       // As with the spectrum's folder, the mark depends on the build so that the rule about
       // standard input is the one that answers.
       r.given.plotDir = kBuiltWithPlot;
     },
     "--plot-dir", "standard input has no name; use --plot FILE"},
    {"--spectrum - beside -o -",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "-";
       r.spectrumPath = "-";
     },
     "--spectrum", "- and the resampled series cannot both go to standard output; give -o OUTPUT"},
    // With a spectrum asked for, standard input's series is written only
    // where -o asks for it.
    {"--spectrum - of standard input", [](Request& r) { r.spectrumPath = "-"; }, nullptr,
     nullptr},
    {"--spectrum - beside -o - of standard input",
     [](Request& r) {
       r.output = "-";
       // Unlike the case before, -o asks for the series on standard output, so two texts would be
       // mixed on one stream.
       r.spectrumPath = "-";
     },
     "--spectrum", "- and the resampled series cannot both go to standard output; give -o OUTPUT"},
    {"--spectrum - with the result in a file",
     [](Request& r) {
       r.output = "out.txt";
       r.spectrumPath = "-";
     },
     nullptr, nullptr},
    {"--spectrum over the input",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "out.txt";
       // The output is named so that the clash with the input is the only one.
       r.spectrumPath = "x.txt";
     },
     "--spectrum", "would overwrite the input x.txt"},
    {"--spectrum over the result",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "out.txt";
       r.spectrumPath = "out.txt";
     },
     "--spectrum", "is the output file out.txt"},
    {"--plot over the spectrum",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "out.txt";
       r.spectrumPath = "same.svg";
       // The rule holds for files that do not exist yet. The option looked at later is the one
       // that is blamed, here --plot, and the message names the other.
       r.plotPath = "same.svg";
     },
     "--plot", "is also the file of --spectrum"},
    {"--report and --spectrum both to standard output",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "out.txt";
       r.reportPath = "-";
       // The result goes to a file here, so what clashes is the report and the spectrum, and the
       // message speaks of the report and not of the series.
       r.spectrumPath = "-";
     },
     "--spectrum", "- and the report cannot both go to standard output"},
    // Names that differ only in case are one file where Windows and FAT
    // fold them, so everywhere: the extension's case too.
    {"--report named as the output in other case",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.output = "apple.txt";
       // Both the name and the ending differ in case. The message keeps the spelling of the
       // output.
       r.reportPath = "Apple.TXT";
     },
     "--report", "is the output file apple.txt"},

    {"--correct auto with --strict",
     [](Request& r) {
       r.output = "out.txt";
       r.strict = true;
       // The dereference relies on "auto" being a correction that ParseCorrection accepts.
       r.correction = *ParseCorrection("auto");
     },
     "--correct",
     "cannot be combined with --strict, which refuses the intervals it would correct"},
    {"--correct threshold:medium with --strict",
     [](Request& r) {
       r.output = "out.txt";
       r.strict = true;
       // A second kind of correction, so that the rule cannot be tied to the automatic one alone.
       r.correction = *ParseCorrection("threshold:medium");
     },
     "--correct",
     "cannot be combined with --strict, which refuses the intervals it would correct"},
    {"--strict alone", [](Request& r) { r.strict = true; }, nullptr, nullptr},

    // The rules of the options that count only when they are given.
    {"--method without the figures or the summary",
     [](Request& r) {
       r.spectrum.method = Method::Ar;
       // The mark tells that the option was typed. The value cannot tell it, since typing the
       // default leaves the same value, so these rules look at given and not at the setting.
       r.given.method = true;
     },
     "--method", "needs --spectrum or --plot"},
    {"--method with the summary",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       // The summary counts as a use of the method, so the message of the case before does not
       // apply although no spectrum or plot is asked for.
       r.given.summary = r.given.method = true;
     },
     nullptr, nullptr},
    {"--order with welch",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       // Only the mark of --order is set. The method stays at its default, which is not ar, and
       // that is enough to break the rule.
       r.given.summary = r.given.order = true;
     },
     "--order", "is for --method ar only"},
    {"--overlap with ar",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       r.spectrum.method = Method::Ar;
       r.given.summary = r.given.method = r.given.overlap = true;
     },
     "--overlap", "is for --method welch only"},
    {"--detrend linear with lomb",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       r.spectrum.method = Method::Lomb;
       // The setting itself is left as DefaultRequest has it; the mark together with the Lomb
       // method is what brings the refusal.
       r.given.summary = r.given.method = r.given.detrend = true;
     },
     "--detrend", "--method lomb removes the intervals' mean only (constant)"},
    {"--plot-size with the summary alone",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       // A summary uses the method but draws nothing, so a picture's size has no use here.
       r.given.summary = r.given.plotSize = true;
     },
     "--plot-size", "needs --plot or --plot-dir"},
    {"--plot-format with --plot",
     [](Request& r) {
       r.inputs = {"x.txt"};
       r.plotPath = "p.svg";
       r.plotFormat = PictureFormat::Svg;
       // True only where the build can plot, or else the message about the build would come before
       // the one about the format.
       r.given.plot = kBuiltWithPlot;
       r.given.plotFormat = true;
     },
     "--plot-format", "is for --plot-dir; --plot takes the format of its name's ending"},
    {"--spectrum with an empty name",
     [](Request& r) { r.given.spectrum = true; }, "--spectrum",
     kBuiltWithSpectrum ? "needs a file name"
                        : "not available in this build: built with VESK_WITH_SPECTRUM off"},
    {"--epochs without the summary",
     [](Request& r) {
       r.epochSeconds = 300;
       r.given.epochs = true;
     },
     "--epochs", "needs --summary"},
    {"--step without --epochs",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       r.stepSeconds = 60;
       r.given.summary = r.given.step = true;
     },
     "--step", "needs --epochs"},
    {"--step longer than the epochs",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       r.epochSeconds = 120.5;
       // The smallest double above 120.5, so the limit is tested without a gap. A step longer than
       // the epoch would leave a stretch between two epochs that belongs to neither.
       r.stepSeconds = std::nextafter(120.5, 121.0);
       r.given.summary = r.given.epochs = r.given.step = true;
     },
     "--step", "must be at most the epochs' 120.5 s, or some intervals would be in no epoch"},
    {"--step as long as the epochs",
     [](Request& r) {
       r.output = "out.txt";
       r.summaryPath = "t.csv";
       // Equal lengths are allowed: each epoch starts where the one before ends, and nothing falls
       // between them.
       r.epochSeconds = r.stepSeconds = 120.5;
       r.given.summary = r.given.epochs = r.given.step = true;
     },
     nullptr, nullptr},
    {"--no-header without the summary",
     [](Request& r) {
       r.summaryHeader = false;
       r.given.noHeader = true;
     },
     "--no-header", "needs --summary"},

    {"--channel with csv",
     [](Request& r) {
       r.format = InputFormat::Csv;
       // The rule about the channel looks at its value; no mark in given is needed to trigger it.
       r.channel = "MLII";
     },
     "--channel",
     "--format csv reads no ECG or beat annotations; they are read with --format auto, wfdb or "
     "edf"},
    {"--beats given with plain",
     [](Request& r) {
       r.format = InputFormat::Plain;
       // The value stays at its default, so only the mark shows that the user asked for beats,
       // which plain text does not have.
       r.given.beats = true;
     },
     "--beats",
     "--format plain reads no ECG or beat annotations; they are read with --format auto, wfdb or "
     "edf"},
    {"--beats detect with edf",
     [](Request& r) {
       r.format = InputFormat::Edf;
       r.beats = BeatSource::Detect;
       r.given.beats = true;
     },
     nullptr, nullptr},
    {"--write-beats with fit",
     [](Request& r) {
       r.format = InputFormat::Fit;
       r.output = "out.txt";
       r.beatsPath = "b.csv";
     },
     "--write-beats",
     "--format fit reads no ECG or beat annotations; they are read with --format auto, wfdb or "
     "edf"},
    {"--beat-label with --beats detect",
     [](Request& r) {
       r.beatLabel = "fQRS";
       // A label chooses among annotations that are already in the file, while detecting finds the
       // beats anew and would never look at it.
       r.beats = BeatSource::Detect;
     },
     "--beat-label", "names the beat annotations of an EDF+ file, which --beats detect does not read"},
    {"--beat-label with wfdb",
     [](Request& r) {
       r.beatLabel = "fQRS";
       // WFDB does have beat annotations, so this case gets a reason of its own and not the
       // message for formats without them.
       r.format = InputFormat::Wfdb;
     },
     "--beat-label",
     "names the beat annotations of an EDF+ file; WFDB annotations name their beats by their "
     "codes"},
    {"--write-beats with several inputs",
     [](Request& r) {
       r.inputs = {"x.edf", "y.edf"};
       r.outDir = ".";
       r.beatsPath = "b.csv";
     },
     "--write-beats", "takes one input"},
    {"--write-beats - beside the result of standard input",
     [](Request& r) { r.beatsPath = "-"; }, "--write-beats",
     "- and the resampled series cannot both go to standard output"},
    {"--write-beats over the input",
     [](Request& r) {
       r.inputs = {"x.edf"};
       // The constructor makes no x.edf, so this clash, too, must be found by the names alone.
       r.beatsPath = "x.edf";
     },
     "--write-beats", "would overwrite the input x.edf"},
    {"--write-beats over the report",
     [](Request& r) {
       r.inputs = {"x.edf"};
       r.reportPath = "r.csv";
       // The later output is blamed and the earlier one named, as with --plot over the spectrum.
       r.beatsPath = "r.csv";
     },
     "--write-beats", "is also the file of --report"},
};

// The Welch settings, which only the figures use.
struct SettingCase {
  // Says which of the two settings the case is about, as the error must name it; the other setting
  // then holds a harmless value.
  const char* option;
  // Put into the request unchanged, so NaN, infinity and negative numbers arrive just as the table
  // has them.
  double segment, overlap;
  const char* message;  // nullptr: allowed
};

// Each limit is tried on both sides with nextafter. Bins lie 1 / segment apart, so at 25 s the
// first bin above 0 falls on 0.04 Hz itself and 25 is refused, while the next double is allowed.
// The upper limit 1e9 is included. An overlap of 0.95 moves each segment on by 0.05 of its length,
// which is the 1/20 in the message, and is included as well; the next double above it is not.
const SettingCase kSettingCases[] = {
    {"--segment", 25, 0.5,
     "must be more than 25 seconds (1 / 0.04 Hz), or no bin lies between 0 and the VLF/LF edge"},
    {"--segment", -3, 0.5,
     "must be more than 25 seconds (1 / 0.04 Hz), or no bin lies between 0 and the VLF/LF edge"},
    {"--segment", kNaN, 0.5,
     "must be more than 25 seconds (1 / 0.04 Hz), or no bin lies between 0 and the VLF/LF edge"},
    {"--segment", std::nextafter(25.0, 26.0), 0.5, nullptr},
    {"--segment", 1e9, 0.5, nullptr},
    {"--segment", std::nextafter(1e9, kInf), 0.5, "must be at most 1e9 seconds"},
    {"--segment", kInf, 0.5, "must be at most 1e9 seconds"},
    {"--overlap", 256, 0, nullptr},
    {"--overlap", 256, kMaxOverlap, nullptr},
    {"--overlap", 256, -0.1, "must be 0 or more"},
    {"--overlap", 256, kNaN, "must be 0 or more"},
    {"--overlap", 256, std::nextafter(kMaxOverlap, 1.0),
     "must be at most 0.95: segments start at least 1/20 of a segment apart, so the spectrum's "
     "work stays within 20 segment lengths per sample"},
    {"--overlap", 256, 1,
     "must be at most 0.95: segments start at least 1/20 of a segment apart, so the spectrum's "
     "work stays within 20 segment lengths per sample"},
};

class CheckRequestTest : public pipeline_test::InFolder {
 protected:
  CheckRequestTest() {
    test_support::WriteBytes("x.txt", "800\n810\n");
    test_support::WriteBytes("y.txt", "800\n810\n");
    // A hard link is a second name of the same file and not a pointer to it, so resolving the path
    // does not lead back to x.txt. Only a check of the files' identity can find it. The call
    // throws if the link cannot be made, so the cases that need it do not run without it.
    std::filesystem::create_hard_link("x.txt", "link.txt");
  }

  // standardInput is a name in the test's folder, or nullptr for an empty file.
  std::optional<UsageError> Check(const Request& request, const char* standardInput) {
    // Kept under streams_ and not among the files of the cases, so that no path of a request can
    // clash with it by accident.
    test_support::WriteBytes(streams_ / "stdin", "");
    // CheckRequest looks at which file standard input is, so the outcome would otherwise depend on
    // how the test program was started. The object needs a name: a temporary would be gone before
    // the check runs.
    pipeline_test::StandardInputFrom redirected(standardInput ? dir_ / standardInput
                                                              : streams_ / "stdin");
    return CheckRequest(request);
  }
};

TEST_F(CheckRequestTest, EachRuleNamesItsOptionAndSaysWhy) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    // A new request for each case, so that nothing set by one case leaks into the next.
    Request request = DefaultRequest();
    if (c.adjust) c.adjust(request);
    const std::optional<UsageError> error = Check(request, c.standardInput);
    // An ASSERT, because the lines below read the error. It ends the whole loop, so the cases
    // after a mismatch are not tried. The message is printed only if there is an error to take it
    // from.
    ASSERT_EQ(error.has_value(), c.option != nullptr) << (error ? error->message : "");
    // A case without a broken rule has nothing to compare, and its option and message are null
    // pointers that must not be read.
    if (!error) continue;
    EXPECT_EQ(error->option, c.option);
    EXPECT_EQ(error->message, c.message);
  }
}

TEST_F(CheckRequestTest, TheWelchSettingsWhenFiguresAreWanted) {
  for (const SettingCase& c : kSettingCases) {
    SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.segment) + " " +
                 std::to_string(c.overlap));
    Request request = DefaultRequest();
    // With the result in a file, the settings are the only thing left in this request that can be
    // refused.
    request.output = "out.txt";
    // Asking for a spectrum is what makes the settings count.
    request.spectrumPath = "s.json";
    request.spectrum.segmentSeconds = c.segment;
    request.spectrum.overlap = c.overlap;
    const std::optional<UsageError> error = Check(request, nullptr);
    ASSERT_EQ(error.has_value(), c.message != nullptr) << (error ? error->message : "");
    if (error) {
      EXPECT_EQ(error->option, c.option);
      EXPECT_EQ(error->message, c.message);
    }
    // Without figures the settings are not looked at.
    request.spectrumPath.clear();
    EXPECT_EQ(Check(request, nullptr), std::nullopt);
  }
}

// ---- The jobs ----------------------------------------------------------

// A result over the list of --files-from is the usage error of the option
// that placed it, found as the jobs are planned; PlanJobs alone refuses
// that job.
TEST_F(CheckRequestTest, AResultOverTheListOfNamesIsAUsageError) {
  struct Case {
    const char* name;
    std::function<void(Request&)> adjust;
    const char* option;
    // A string and not a pointer, because the --out-dir case builds its message with Joined as the
    // test runs.
    std::string message;
  };
  // There are three ways a result gets its place, and each leads to another option in the error:
  // -o, the folder of --out-dir, or no option at all, where the result lies beside the input and
  // INPUT is named.
  const Case cases[] = {
      {"-o",
       [](Request& r) {
         r.namesFrom = "y.txt";
         r.output = "y.txt";
       },
       "--output", "the result y.txt of the input x.txt would overwrite the list of --files-from y.txt"},
      {"-o, another name of the list",
       [](Request& r) {
         r.namesFrom = "x.txt";
         r.inputs = {"y.txt"};
         // The link made by the fixture: the list is x.txt, so the result would overwrite it under
         // another name. The message keeps both spellings.
         r.output = "./link.txt";
       },
       "--output",
       "the result ./link.txt of the input y.txt would overwrite the list of --files-from x.txt"},
      {"beside its input",
       [](Request& r) { r.namesFrom = "x.resampled.txt"; }, "INPUT",
       "the result x.resampled.txt of the input x.txt would overwrite the list of --files-from "
       "x.resampled.txt"},
      {"--out-dir",
       [](Request& r) {
         r.namesFrom = "x.resampled.txt";
         // The result's path gets the folder in front and so differs as text from the list's name,
         // yet it is the same place. The message must show the joined path.
         r.outDir = ".";
       },
       "--out-dir",
       "the result " + Joined(".", "x.resampled.txt") +
           " of the input x.txt would overwrite the list of --files-from x.resampled.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request = DefaultRequest();
    // Set before adjust, so that a case can replace it, as the one with the link does.
    request.inputs = {"x.txt"};
    c.adjust(request);
    // The rules between options find nothing wrong, since the places of the results are not worked
    // out until the jobs are planned.
    EXPECT_FALSE(Check(request, nullptr).has_value());
    // PlanRun turns the clash into an error of the whole request, so that nothing is run.
    const Parsed<std::vector<Job>> planned = PlanRun(request);
    ASSERT_FALSE(planned.ok());
    EXPECT_EQ(planned.error().option, c.option);
    EXPECT_EQ(planned.error().message, c.message);
    // PlanJobs still returns the job and puts the refusal on it, so a caller that goes straight to
    // it has to look at refusal before it writes.
    const std::vector<Job> jobs = PlanJobs(request);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].refusal.has_value());
  }
  // The counterpart: a list that the result x.resampled.txt does not touch is no error, so merely
  // using --files-from is not refused.
  Request request = DefaultRequest();
  request.inputs = {"x.txt"};
  request.namesFrom = "y.txt";
  EXPECT_TRUE(PlanRun(request).ok());
}

struct PlanCase {
  const char* name;
  std::function<void(Request&)> adjust;  // of DefaultRequest()
  // "" stands for an input whose series is not written, "-" for standard output. The length is
  // also the number of jobs expected.
  std::vector<std::string> outputs;      // of each input, in order
};

// No fixture is needed because the places follow from the names alone; folders such as in and a/b
// are not made. No case sets a mark in given either, so the paths themselves decide what is
// planned.
TEST(PlanJobs, EachInputAndWhereItsResultGoes) {
  // Only the last extension is dropped: c.d.csv becomes c.d.resampled.txt and noext stays whole.
  // Without --out-dir the folder of the input is kept, with it the folder is dropped, so
  // a/b/rec.txt goes to out as rec.resampled.txt. A report, unlike a summary, a spectrum or a
  // picture, does not take the place of the result.
  const PlanCase cases[] = {
      {"standard input to standard output", nullptr, {"-"}},
      {"beside the input, the name without its extension",
       [](Request& r) { r.inputs = {"x.txt", "c.d.csv", "noext", "100.hea"}; },
       {"x.resampled.txt", "c.d.resampled.txt", "noext.resampled.txt", "100.resampled.txt"}},
      {"in the input's folder",
       [](Request& r) { r.inputs = {"in/x.txt", "in/y.txt"}; },
       {Joined("in", "x.resampled.txt"), Joined("in", "y.resampled.txt")}},
      {"-o",
       [](Request& r) {
         r.inputs = {"in/x.txt"};
         r.output = "y.txt";
       },
       {"y.txt"}},
      {"-o - from a file",
       [](Request& r) {
         r.inputs = {"x.txt"};
         r.output = "-";
       },
       {"-"}},
      {"standard input to -o", [](Request& r) { r.output = "y.txt"; }, {"y.txt"}},
      {"--out-dir: the name without its extension",
       [](Request& r) {
         r.inputs = {"a/b/rec.txt", "c.d.csv", "noext"};
         r.outDir = "out";
       },
       {Joined("out", "rec.resampled.txt"), Joined("out", "c.d.resampled.txt"),
        Joined("out", "noext.resampled.txt")}},
      {"--out-dir with its separator",
       [](Request& r) {
         r.inputs = {"rec.txt"};
         // The separator is already there and must not be doubled.
         r.outDir = "out/";
       },
       {"out/rec.resampled.txt"}},
      // Only what is asked for: with the summary, a spectrum or a picture,
      // a result only where -o or --out-dir asks for it.
      {"the summary alone",
       [](Request& r) {
         // Standard input is included to show that its default, standard output, is dropped too
         // once a summary is asked for.
         r.inputs = {"x.txt", "-"};
         r.summaryPath = "t.csv";
       },
       {"", ""}},
      {"a spectrum alone", [](Request& r) { r.spectrumPath = "s.json"; }, {""}},
      {"pictures alone",
       [](Request& r) {
         r.inputs = {"x.txt"};
         r.plotDir = "plots";
       },
       {""}},
      {"the summary and -o",
       [](Request& r) {
         r.summaryPath = "t.csv";
         r.output = "y.txt";
       },
       {"y.txt"}},
      {"the summary and --out-dir",
       [](Request& r) {
         r.inputs = {"x.txt"};
         r.summaryPath = "t.csv";
         r.outDir = "out";
       },
       {Joined("out", "x.resampled.txt")}},
      {"a report alone", [](Request& r) { r.reportPath = "r.csv"; }, {"-"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    Request request = DefaultRequest();
    if (c.adjust) c.adjust(request);
    const std::vector<Job> jobs = PlanJobs(request);
    // Guards the indexing below: as every case lists one output for each input, equal sizes keep k
    // inside all three lists.
    ASSERT_EQ(jobs.size(), c.outputs.size());
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      // Jobs follow the order of the inputs.
      EXPECT_EQ(jobs[k].input, request.inputs[k]);
      EXPECT_EQ(jobs[k].output, c.outputs[k]);
    }
  }
}

// --spectrum's and --plot's file for the one input; DIR/NAME.spectrum.json
// and DIR/NAME.png or .svg for each with --spectrum-dir and --plot-dir,
// NAME as --out-dir takes it.
TEST(PlanJobs, EachInputsSpectrumAndPicture) {
  Request request = DefaultRequest();
  request.inputs = {"a/b/rec.txt"};
  // Names given outright are used as they stand, without a folder or an ending added.
  request.spectrumPath = "s.json";
  request.plotPath = "p.svg";
  std::vector<Job> jobs = PlanJobs(request);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].spectrum, "s.json");
  EXPECT_EQ(jobs[0].picture, "p.svg");

  // Starting again from the default clears the two single paths, which would otherwise remain
  // beside the folders.
  request = DefaultRequest();
  request.inputs = {"a/b/rec.txt", "c.d.csv", "100.atr"};
  request.spectrumDir = "spectra";
  request.plotDir = "plots";
  jobs = PlanJobs(request);
  ASSERT_EQ(jobs.size(), 3u);
  // What is left of the three inputs: the folder goes, and the last extension only.
  const char* names[] = {"rec", "c.d", "100"};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    // Asking for spectra and pictures plans no result beside the inputs.
    EXPECT_EQ(jobs[k].output, "");
    EXPECT_EQ(jobs[k].spectrum, Joined("spectra", std::string(names[k]) + ".spectrum.json"));
    // PNG is the format when none is chosen.
    EXPECT_EQ(jobs[k].picture, Joined("plots", std::string(names[k]) + ".png"));
    EXPECT_FALSE(jobs[k].refusal);
  }
  // The format changes the ending of the planned name; the second input shows that the dot inside
  // c.d is left alone.
  request.plotFormat = PictureFormat::Svg;
  EXPECT_EQ(PlanJobs(request)[1].picture, Joined("plots", "c.d.svg"));
}

}  // namespace
}  // namespace vesk
