// vesk-resample's command line: every option, its help text and its check,
// and the Request it parses into (pipeline/request.h). Each option's text
// is parsed once, by its parser in pipeline/option_text.h; every rule
// between options is CheckRequest's (pipeline/check_request.h). A usage
// error is thrown as CLI11's, which prints "OPTION: MESSAGE".

#ifndef VESK_CLI_OPTIONS_H_
#define VESK_CLI_OPTIONS_H_

#include <CLI/CLI.hpp>

#include <istream>
#include <string>

#include "pipeline/request.h"

namespace vesk {

// The option texts as given: CLI11 keeps each in its own string; those
// parsed as CLI11 reads them go into the Request at once, the others
// (range, correct, plot, plot size, the list of names) once the whole
// command line has been read (FinishRequest).
struct OptionTexts {
  std::string unit, rate, digits, format, window, detrend, jobs, method, order, epochs, step, beats;
  std::string plotFormat;
  std::string range, correct, plotSize;
  std::string filesFrom;   // --files-from FILE, "-" for standard input
  bool nul = false;        // --null
  bool recursive = false;  // --recursive
};

// Registers every option of the command on `app`, to fill `request` and
// `texts`.
void AddOptions(CLI::App& app, Request& request, OptionTexts& texts);

// After app.parse: parses the texts left in `texts` into `request`, reads
// the names of --files-from after those of the command line (from
// `standardInput` for "-") and finds the inputs they stand for (wildcards
// on Windows, folders, WFDB records; pipeline/input_names.h), notes which
// options were given
// (Request::given), applies the rules between options (CheckRequest) and
// makes the output folders that are missing (MakeOutputFolders). Throws
// CLI::ValidationError (or CLI::RequiredError without any input) for a
// usage error.
void FinishRequest(const CLI::App& app, const OptionTexts& texts, std::istream& standardInput,
                   Request& request);

}  // namespace vesk

#endif  // VESK_CLI_OPTIONS_H_
