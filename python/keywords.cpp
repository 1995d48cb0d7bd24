// The module's keyword arguments. See keywords.h.

#include "python/keywords.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "pipeline/check_request.h"
#include "pipeline/message_text.h"
#include "pipeline/option_text.h"

namespace vesk::python {
namespace {

using Applied = std::optional<UsageError>;

// Stores the value of `parsed` with `store`, or gives its usage error.
template <typename T, typename Store>
Applied Take(const Parsed<T>& parsed, Store store) {
  if (!parsed) return parsed.error();
  store(*parsed);
  return std::nullopt;
}

// A decimal number, the whole text (--segment and --overlap, which the
// command's command line reads as numbers); its range is CheckSettings'.
Parsed<double> ParseNumber(const char* option, std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return UsageError{option, "takes a number, not \"" + std::string(text) + "\""};
  }
  return value;
}

// A flag: the Python layer passes a bool as "true" or "false".
Parsed<bool> ParseFlag(const char* option, std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return UsageError{option, "is True or False, not " + std::string(text)};
}

struct Keyword {
  std::string_view name;  // the option's without its dashes, "-" as "_"
  Applied (*apply)(Request& r, std::string_view text);
};

// Every keyword of the module, each through its option's parser.
constexpr Keyword kKeywords[] = {
    {"format",
     [](Request& r, std::string_view t) {
       return Take(ParseFormat(t), [&r](InputFormat f) { r.format = f; });
     }},
    {"unit",
     [](Request& r, std::string_view t) {
       return Take(ParseUnit(t), [&r](UnitChoice u) { r.unit = u; });
     }},
    {"column",
     [](Request& r, std::string_view t) {
       return Take(ParseName("--column", t), [&r](const std::string& c) { r.column = c; });
     }},
    {"times",
     [](Request& r, std::string_view t) {
       return Take(ParseName("--times", t), [&r](const std::string& c) { r.times = c; });
     }},
    {"annotator",
     [](Request& r, std::string_view t) -> Applied {
       r.annotator = ParseAnnotator(t);
       return std::nullopt;
     }},
    {"channel",
     [](Request& r, std::string_view t) {
       return Take(ParseName("--channel", t), [&r](const std::string& c) { r.channel = c; });
     }},
    {"beats",
     [](Request& r, std::string_view t) {
       r.given.beats = true;
       return Take(ParseBeatSource(t), [&r](BeatSource b) { r.beats = b; });
     }},
    {"beat_label",
     [](Request& r, std::string_view t) {
       return Take(ParseName("--beat-label", t), [&r](const std::string& l) { r.beatLabel = l; });
     }},
    {"range",
     [](Request& r, std::string_view t) {
       return Take(ParseRange(t), [&r](const FlagRules& rules) { r.rules = rules; });
     }},
    {"rate",
     [](Request& r, std::string_view t) {
       return Take(ParseWholeNumber("--rate", t, 1, 1000), [&r](int f) { r.rate = f; });
     }},
    {"strict",
     [](Request& r, std::string_view t) {
       return Take(ParseFlag("--strict", t), [&r](bool b) { r.strict = b; });
     }},
    {"correct",
     [](Request& r, std::string_view t) {
       return Take(ParseCorrection(t), [&r](const CorrectionSettings& c) { r.correction = c; });
     }},
    {"method",
     [](Request& r, std::string_view t) {
       r.given.method = true;
       return Take(ParseMethod(t), [&r](Method m) { r.spectrum.method = m; });
     }},
    {"order",
     [](Request& r, std::string_view t) {
       r.given.order = true;
       return Take(ParseWholeNumber("--order", t, 1, kMaxOrder),
                   [&r](int p) { r.spectrum.order = p; });
     }},
    {"segment",
     [](Request& r, std::string_view t) {
       r.given.segment = true;
       return Take(ParseNumber("--segment", t), [&r](double s) { r.spectrum.segmentSeconds = s; });
     }},
    {"overlap",
     [](Request& r, std::string_view t) {
       r.given.overlap = true;
       return Take(ParseNumber("--overlap", t), [&r](double f) { r.spectrum.overlap = f; });
     }},
    {"window",
     [](Request& r, std::string_view t) {
       r.given.window = true;
       return Take(ParseWindow(t), [&r](Window w) { r.spectrum.window = w; });
     }},
    {"detrend",
     [](Request& r, std::string_view t) {
       r.given.detrend = true;
       return Take(ParseDetrend(t), [&r](const DetrendChoice& d) {
         r.spectrum.detrend = d.detrend;
         r.spectrum.lambda = d.lambda;
       });
     }},
    {"epochs",
     [](Request& r, std::string_view t) {
       r.given.epochs = true;
       return Take(ParseEpochs(t), [&r](double s) { r.epochSeconds = s; });
     }},
    {"step",
     [](Request& r, std::string_view t) {
       r.given.step = true;
       return Take(ParseStep(t), [&r](double s) { r.stepSeconds = s; });
     }},
    {"jobs",
     [](Request& r, std::string_view t) {
       return Take(ParseWholeNumber("--jobs", t, 1, kMaxJobs),
                   [&r](int n) { r.jobs = static_cast<unsigned>(n); });
     }},
};

const Keyword* Find(std::string_view name) {
  for (const Keyword& k : kKeywords) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

const char* CallName(Call call) {
  switch (call) {
    case Call::Read: return "vesk.read";
    case Call::Resample: return "vesk.resample";
    case Call::Classify: return "vesk.classify";
    case Call::Correct: return "vesk.correct";
    case Call::Hrv: return "vesk.hrv";
    case Call::Spectrum: return "vesk.spectrum";
    case Call::Summary: return "vesk.summary";
  }
  return "vesk";
}

// The keyword of an option that a usage error names: "--plot-size" is
// plot_size.
std::string KeywordOfOption(std::string_view option) {
  while (option.starts_with('-')) option.remove_prefix(1);
  std::string name(option);
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

}  // namespace

std::vector<std::string_view> KeywordsOf(Call call) {
  const std::vector<std::string_view> reading = {
      "format", "unit", "column", "times", "annotator", "channel", "beats", "beat_label", "range"};
  const std::vector<std::string_view> figures = {"unit",    "rate",   "range",  "strict",
                                                 "correct", "method", "order",  "segment",
                                                 "overlap", "window", "detrend"};
  switch (call) {
    case Call::Read: return reading;
    case Call::Resample: return {"unit", "rate"};
    case Call::Classify: return {"unit", "range"};
    case Call::Correct: return {"unit", "range", "correct"};
    case Call::Hrv:
    case Call::Spectrum: return figures;
    case Call::Summary: {
      std::vector<std::string_view> all = reading;
      for (const std::string_view k : figures) {
        if (k != "unit" && k != "range") all.push_back(k);
      }
      all.push_back("epochs");
      all.push_back("step");
      all.push_back("jobs");
      return all;
    }
  }
  return {};
}

Request RequestFor(Call call, std::span<const Setting> settings, const FlagRules& rules) {
  Request request;
  request.rules = rules;
  const std::vector<std::string_view> taken = KeywordsOf(call);
  for (const Setting& s : settings) {
    const Keyword* keyword = Find(s.keyword);
    if (keyword == nullptr || std::find(taken.begin(), taken.end(), s.keyword) == taken.end()) {
      std::string list;
      for (const std::string_view k : taken) list += (list.empty() ? "" : ", ") + std::string(k);
      // The reading of the summary's names, which its Python layer takes.
      if (call == Call::Summary) list += ", recursive";
      throw BadArgument{s.argument,
                        std::string("is no setting of ") + CallName(call) + "; it takes " + list};
    }
    if (const Applied error = keyword->apply(request, s.text)) {
      throw BadArgument{s.argument, error->message};
    }
  }
  switch (call) {
    case Call::Hrv:
    case Call::Summary:
      request.summaryPath = kStdio;
      request.given.summary = true;
      break;
    case Call::Spectrum:
      request.spectrumPath = kStdio;
      request.given.spectrum = true;
      break;
    default: break;
  }
  if (const std::optional<UsageError> error = CheckSettings(request)) {
    // Named by the argument that set the option, the last one if several.
    const std::string keyword = KeywordOfOption(error->option);
    std::string argument = keyword;
    for (const Setting& s : settings) {
      if (s.keyword == keyword) argument = s.argument;
    }
    throw BadArgument{argument, error->message};
  }
  return request;
}

}  // namespace vesk::python
