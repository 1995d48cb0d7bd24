// vesk-resample: the windowless command. Loads R-R interval files with the
// dialog's reader rules, resamples them with the same engine and writes the
// results in the same output form, without the dialog's limit of 25000
// values.
//
// Exit status: 0 when every input was resampled and written, 1 when an
// input was refused or a result could not be written (the other inputs are
// still processed), 2 for a usage error.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resample.h"
#include "files/number_format.h"
#include "files/series_parser.h"
#include "files/series_writer.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "vesk-resample";
constexpr const char* kStdio = "-";
constexpr std::size_t kMaxValues = 10'000'000;      // about three months of beats
constexpr std::int64_t kMaxSamples = 100'000'000;  // 24 hours at 1000 Hz fit

struct Unit {
  const char* name;  // as --unit spells it
  const char* text;  // in messages
  std::int32_t unitsPerSecond;
};

constexpr Unit kUnits[] = {
    {"s", "seconds", 1},
    {"cs", "1/100 seconds", 100},
    {"ms", "milliseconds", 1000},
};

// The unit that intervals around `median` are in, as the help text teaches:
// 0.XXX are seconds, XX are 1/100 seconds, XXX are milliseconds. R-R
// intervals lie between about 0.25 s and 2.5 s, so seconds stay below 10,
// 1/100 seconds below 250, and milliseconds start at 250.
const Unit& UnitForMedian(double median) {
  if (median < 10.0) return kUnits[0];
  if (median < 250.0) return kUnits[1];
  return kUnits[2];
}

double Median(std::span<const double> values) {
  std::vector<double> copy(values.begin(), values.end());
  const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
  std::nth_element(copy.begin(), middle, copy.end());
  return *middle;
}

// The text of a run of input bytes, fit for a terminal: printable ASCII as
// is, everything else as \xNN.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out + "\"";
}

std::string Shortest(double value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

struct Job {
  std::string input;   // as given, or "-"
  std::string output;  // path, or "-"
};

// An input's bytes and what the parser made of them.
struct Loaded {
  std::string text;
  ParseResult parsed;
};

// Reads `in` to its end into `text`; `expected` is the size it probably has
// (0 when unknown), so that a file is read in one piece. Returns false when
// the stream failed before its end.
bool ReadAll(std::istream& in, std::size_t expected, std::string& text) {
  constexpr std::size_t kMinRead = std::size_t{1} << 16;
  std::size_t size = 0;
  // One byte more than expected, so that a file of the expected size ends
  // in the first read.
  for (std::size_t want = std::max(expected + 1, kMinRead); in; want = std::max(size, kMinRead)) {
    text.resize(size + want);
    in.read(text.data() + size, static_cast<std::streamsize>(want));
    size += static_cast<std::size_t>(in.gcount());
  }
  text.resize(size);
  return !in.bad();
}

// The line of value k of `text`, which parsed without error up to it. The
// parse keeps no lines, as only a refusal needs one; it is found again here.
std::int64_t LineOfValue(std::string_view text, std::size_t k) {
  ParseOptions options;
  options.maxCount = k + 1;
  options.recordLines = true;
  return ParseSeries(text, options).lines[k];
}

std::string Shown(const std::string& path) { return path == kStdio ? "<stdin>" : path; }
std::string ShownOut(const std::string& path) { return path == kStdio ? "<stdout>" : path; }

void Complain(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << '\n';
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

class Command {
 public:
  Command(std::string unit, std::int32_t rate, int digits, std::vector<std::string> inputs)
      : unit_(std::move(unit)), rate_(rate), digits_(digits), inputs_(std::move(inputs)) {}

  // Resamples one input into its output. Returns false when it was refused.
  bool Run(const Job& job) {
    const std::string where = Shown(job.input);
    std::optional<Loaded> loaded;
    try {
      loaded = Load(job.input, where);
    } catch (const std::bad_alloc&) {
      Complain(where, "out of memory");
      return false;
    }
    if (!loaded) return false;
    const std::vector<double>& rr = loaded->parsed.values;

    // As in the dialog, a first value of 0 means that no data is loaded.
    if (rr[0] == 0.0) {
      Complain(where + ":" + std::to_string(LineOfValue(loaded->text, 0)),
               "the first value is 0, which counts as no data");
      return false;
    }
    const Unit* unit = nullptr;
    if (unit_ == "auto") {
      const double median = Median(rr);
      unit = &UnitForMedian(median);
      Complain(where, std::string("--unit auto chose ") + unit->name + " (" + unit->text +
                          "), median value " + FormatNumber(median));
    } else {
      for (const Unit& u : kUnits) {
        if (unit_ == u.name) unit = &u;
      }
    }

    Resampling result;
    SeriesCheck check;
    try {
      check = Resample(rr, unit->unitsPerSecond, rate_, kMaxSamples, result);
    } catch (const std::bad_alloc&) {
      Complain(where, "out of memory");
      return false;
    }
    if (check.verdict != SeriesVerdict::Ok) {
      Refuse(where, check, *loaded, *unit);
      return false;
    }
    if (!Write(job, where, result.resampled)) return false;
    written_.push_back(job.output);
    return true;
  }

 private:
  std::optional<Loaded> Load(const std::string& input, const std::string& where) {
    Loaded loaded;
    bool read = false;
    if (input == kStdio) {
      read = ReadAll(std::cin, 0, loaded.text);
    } else {
      std::ifstream in(input, std::ios::in | std::ios::binary);
      if (!in) {
        Complain(where, std::string("cannot open: ") + std::strerror(errno));
        return std::nullopt;
      }
      std::error_code ec;
      if (fs::is_directory(input, ec)) {
        Complain(where, "is a directory");
        return std::nullopt;
      }
      const std::uintmax_t size = fs::is_regular_file(input, ec) ? fs::file_size(input, ec) : 0;
      read = ReadAll(in, ec ? 0 : static_cast<std::size_t>(size), loaded.text);
    }
    if (!read) {
      Complain(where, "read error");
      return std::nullopt;
    }
    ParseOptions options;
    options.maxCount = kMaxValues;
    loaded.parsed = ParseSeries(loaded.text, options);
    const ParseResult& parsed = loaded.parsed;
    const std::string place =
        where + ":" + std::to_string(parsed.line) + ":" + std::to_string(parsed.column);
    switch (parsed.status) {
      case ParseStatus::Ok:
        return loaded;
      case ParseStatus::NotANumber:
        Complain(place, "not a number: " + Quote(parsed.text));
        if (parsed.values.empty()) {
          Complain(where, "the file must hold numbers only (one R-R interval per line), "
                          "without a header");
        }
        break;
      case ParseStatus::OutOfRange:
        Complain(place, "number out of range: " + Quote(parsed.text));
        break;
      case ParseStatus::NoNumbers:
        Complain(where, "no numbers in the input");
        break;
      case ParseStatus::TooManyValues:
        Complain(place, "more than " + std::to_string(kMaxValues) + " values");
        break;
      case ParseStatus::ReadError:
        Complain(where, "read error");
        break;
    }
    return std::nullopt;
  }

  void Refuse(const std::string& where, const SeriesCheck& check, const Loaded& loaded,
              const Unit& unit) {
    const std::vector<double>& rr = loaded.parsed.values;
    switch (check.verdict) {
      case SeriesVerdict::TooFewValues:
        Complain(where, "only one value; the spline needs at least two");
        return;
      case SeriesVerdict::BadInterval:
        Complain(where + ":" + std::to_string(LineOfValue(loaded.text, check.index)),
                 "value " + std::to_string(check.index + 1) + " is not a positive interval: " +
                     Shortest(rr[check.index]));
        return;
      case SeriesVerdict::SpanNotFinite:
        Complain(where, "the sum of the intervals is too large for a double");
        return;
      case SeriesVerdict::NoSamples: {
        const std::int32_t needed = (unit.unitsPerSecond + rate_ - 1) / rate_;
        Complain(where, "the beats span " + Shortest(check.span) + " " + unit.text +
                            ", too short for one sample at " + std::to_string(rate_) +
                            " Hz (at least " + std::to_string(needed) + " needed)");
        return;
      }
      case SeriesVerdict::TooManySamples:
        Complain(where, "would give " +
                            (check.sampleCount == INT64_MAX ? std::string("too many")
                                                            : std::to_string(check.sampleCount)) +
                            " samples, more than the limit of " + std::to_string(kMaxSamples));
        return;
      case SeriesVerdict::Ok:
        return;
    }
  }

  bool Write(const Job& job, const std::string& where, std::span<const double> values) {
    const std::string shownOut = ShownOut(job.output);
    if (job.output == kStdio) {
      if (!WriteSeries(std::cout, values, digits_)) {
        Complain(where, "cannot write the result to <stdout>");
        return false;
      }
      Complain(where, "wrote " + std::to_string(values.size()) + " values to <stdout>");
      return true;
    }
    for (const std::string& input : inputs_) {
      if (input != kStdio && SameFile(job.output, input)) {
        Complain(where, "not written: " + shownOut + " is the input " + input);
        return false;
      }
    }
    for (const std::string& earlier : written_) {
      if (earlier != kStdio && SameFile(job.output, earlier)) {
        Complain(where, "not written: " + shownOut + " already holds an earlier result");
        return false;
      }
    }
    std::ofstream out(job.output, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out) {
      Complain(where, "cannot create " + shownOut + ": " + std::strerror(errno));
      return false;
    }
    bool ok = WriteSeries(out, values, digits_);
    out.close();
    ok = ok && !out.fail();
    if (!ok) {
      const int error = errno;
      // A partial result must not pass for a whole one; devices and pipes
      // are left alone.
      std::error_code ec;
      if (fs::is_regular_file(job.output, ec)) fs::remove(job.output, ec);
      Complain(where, "cannot write " + shownOut + ": " + std::strerror(error));
      return false;
    }
    Complain(where, "wrote " + std::to_string(values.size()) + " values to " + shownOut);
    return true;
  }

  std::string unit_;
  std::int32_t rate_;
  int digits_;
  std::vector<std::string> inputs_;
  std::vector<std::string> written_;
};

int Main(int argc, char** argv) {
  CLI::App app{"Resamples R-R interval series onto an even time grid by cubic spline interpolation.",
               kProgram};
  app.set_version_flag("--version", std::string(kProgram) + " " + VESK_VERSION);

  std::string unit;
  std::int32_t rate = 0;
  std::string output;
  std::string outDir;
  int digits = kDefaultDigits;
  std::vector<std::string> inputs;

  app.add_option("--unit", unit,
                 "Unit of the input values: s (seconds), cs (1/100 seconds), ms "
                 "(milliseconds), or auto")
      ->required()
      ->check(CLI::IsMember({"s", "cs", "ms", "auto"}));
  app.add_option("--rate", rate, "Resampling frequency in hertz, a whole number from 1 to 1000")
      ->required()
      ->type_name("HZ")
      ->check(CLI::Range(1, 1000));
  CLI::Option* outputOption =
      app.add_option("-o,--output", output,
                     "Output file (one input only); - writes to standard output. "
                     "Default: output.txt in the input's folder, standard output for input -")
          ->type_name("OUTPUT");
  CLI::Option* outDirOption =
      app.add_option("--out-dir", outDir,
                     "Write the result of each input a/b/NAME.EXT to DIR/NAME.resampled.txt")
          ->type_name("DIR")
          ->check(CLI::ExistingDirectory);
  outputOption->excludes(outDirOption);
  app.add_option("--digits", digits, "Significant digits of the output values, 1 to 17")
      ->type_name("N")
      ->check(CLI::Range(1, kMaxDigits))
      ->capture_default_str();
  app.add_option("INPUT", inputs, "Input files of R-R intervals; - reads standard input")
      ->required();
  app.footer(
      "Input: decimal numbers separated by white space, one R-R interval per line.\n"
      "--unit auto takes the median value: below 10 seconds (0.XXX), below 250\n"
      "1/100 seconds (XX), otherwise milliseconds (XXX); it says which on standard error.\n"
      "Output: one value per line, CR LF line breaks, %g form with --digits significant\n"
      "digits. An input is never overwritten, and no file receives two results.\n"
      "Exit status: 0 all written, 1 an input was refused or not written, 2 usage error.");

  try {
    app.parse(argc, argv);
    const std::size_t fromStdin = static_cast<std::size_t>(std::count(inputs.begin(), inputs.end(), kStdio));
    if (fromStdin > 1) throw CLI::ValidationError("INPUT", "- can be given only once");
    if (inputs.size() > 1 && outDir.empty()) {
      throw CLI::ValidationError("INPUT", "several inputs need --out-dir DIR");
    }
    if (fromStdin > 0 && !outDir.empty()) {
      throw CLI::ValidationError("--out-dir", "standard input has no name; use -o OUTPUT");
    }
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  Command command(unit, rate, digits, inputs);
  bool allWritten = true;
  for (const std::string& input : inputs) {
    Job job{input, output};
    if (!outDir.empty()) {
      job.output = (fs::path(outDir) / fs::path(input).stem()).string() + ".resampled.txt";
    } else if (output.empty()) {
      job.output = input == kStdio ? kStdio : (fs::path(input).parent_path() / "output.txt").string();
    }
    allWritten = command.Run(job) && allWritten;
  }
  return allWritten ? 0 : 1;
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) { return vesk::Main(argc, argv); }
