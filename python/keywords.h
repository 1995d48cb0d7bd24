// The module's keyword arguments, as the command's options: each keyword is
// the option of the same name ("correct" is --correct, "segment"
// --segment), its text parsed by that option's parser
// (pipeline/option_text.h) into a Request, and the rules between them
// CheckSettings' (pipeline/check_request.h). So every setting means what
// the option means, and is refused with the option's message.

#ifndef VESK_PYTHON_KEYWORDS_H_
#define VESK_PYTHON_KEYWORDS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/beat_flags.h"
#include "pipeline/request.h"
#include "pipeline/usage_error.h"

namespace vesk::python {

// One keyword argument as the Python layer passes it on: the argument's
// name in the call (what an error names), the keyword it sets (the
// option's name without its dashes, "-" as "_"; the same as the argument
// but where a call names it otherwise: vesk.correct's `method` sets
// "correct"), and its value as the option's text (a flag's "true" or
// "false").
struct Setting {
  std::string argument;
  std::string keyword;
  std::string text;
};

// What a call asks of the pipeline, and so which keywords it takes.
enum class Call {
  Read,      // the reading: format, unit, column, times, annotator, channel,
             // beats, beat_label, range
  Resample,  // unit, rate
  Classify,  // unit, range
  Correct,   // unit, range, correct
  Hrv,       // the figures of a summary row: unit, rate, range, strict, correct
             // and the spectrum's settings (method, order, segment, overlap,
             // window, detrend)
  Spectrum,  // the spectrum's JSON (--spectrum -): those of Hrv
  Summary,   // the summary's rows (--summary -): those of Read and Hrv, epochs,
             // step and jobs
};

// A bad argument: the argument it names and what is wrong with it, as the
// command says it of the option ("correct", "takes none, auto or ...").
struct BadArgument {
  std::string argument;
  std::string message;
};

// The keywords `call` takes, in the order its documentation lists them.
std::vector<std::string_view> KeywordsOf(Call call);

// The Request of `call`: the defaults with `rules` (those of a Recording
// as it was read, whose range the calls on it keep), then `settings`
// applied in order, and what the call asks for: --summary - for Hrv and
// Summary, --spectrum - for Spectrum (the module takes their values; no
// file and no stream is written). Throws BadArgument for a keyword the
// call does not take, a text the option's parser refuses, or the first
// rule between options that the request breaks (named by the argument
// that set the option).
Request RequestFor(Call call, std::span<const Setting> settings, const FlagRules& rules = {});

}  // namespace vesk::python

#endif  // VESK_PYTHON_KEYWORDS_H_
