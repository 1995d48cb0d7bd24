// The text of each option, parsed once, at the edge (cli/options.cpp, and
// any other caller that takes options as text), into the typed values of a
// Request. Each parser names its option in the error; the messages say
// what the option takes.

#ifndef VESK_PIPELINE_OPTION_TEXT_H_
#define VESK_PIPELINE_OPTION_TEXT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/beat_correction.h"
#include "engine/beat_flags.h"
#include "pipeline/request.h"
#include "pipeline/usage_error.h"
#include "spectrum/spectrum_settings.h"
#include "writers/picture.h"

namespace vesk {

// --unit s|cs|ms|auto.
Parsed<UnitChoice> ParseUnit(std::string_view text);

// --format auto|plain|hrm|csv|wfdb|fit|edf.
Parsed<InputFormat> ParseFormat(std::string_view text);
const char* InputFormatName(InputFormat format);  // as --format spells it

// --beats auto|annotations|detect.
Parsed<BeatSource> ParseBeatSource(std::string_view text);

// --write-beats FILE: CSV for a name ending in ".csv" (any case) and for
// "-", else the MIT format of WFDB annotations.
BeatsFileFormat BeatsFileFormatOf(std::string_view path);

// A whole number from `lo` to `hi` in decimal digits alone (no sign, no
// base prefix, no octal reading of a leading 0): --rate, --digits, --jobs,
// --order.
Parsed<int> ParseWholeNumber(const char* option, std::string_view text, int lo, int hi);

// A name that must not be empty: -o, --files-from, --summary, --write-beats
// ("an empty name"), --column and --times ("needs a column name or
// number"), --channel ("needs a channel name or number"), --beat-label
// ("needs an annotation's text").
Parsed<std::string> ParseName(const char* option, std::string_view text);

// --annotator EXT, with or without its dot.
std::string ParseAnnotator(std::string_view text);

// --range MIN:MAX in ms, with 0 <= MIN < MAX and MAX finite, as FlagRules
// (the other rules at their defaults).
Parsed<FlagRules> ParseRange(std::string_view text);

// --correct none|auto|threshold:LEVEL (engine/beat_correction.h): LEVEL is
// very-low, low, medium, strong or very-strong (450, 350, 250, 150, 50 ms
// at 60 beats a minute, scaled with the heart rate), or a number of
// milliseconds above 0 and at most kMaxThresholdMs (taken as it is).
Parsed<CorrectionSettings> ParseCorrection(std::string_view text);

// --method welch|lomb|ar; --window hann|hamming|boxcar.
Parsed<Method> ParseMethod(std::string_view text);
Parsed<Window> ParseWindow(std::string_view text);

// --detrend none|constant|linear|smoothness[:LAMBDA], LAMBDA a decimal
// number from kMinLambda to kMaxLambda (kDefaultLambda when left out).
struct DetrendChoice {
  Detrend detrend = Detrend::Linear;
  double lambda = kDefaultLambda;
};
Parsed<DetrendChoice> ParseDetrend(std::string_view text);

// --plot FILE: the picture's format from its name's ending, ".png" or
// ".svg" in any case.
Parsed<PictureFormat> ParsePlotFormat(std::string_view path);

// --plot-format png|svg, of the pictures of --plot-dir.
Parsed<PictureFormat> ParsePictureFormat(std::string_view text);

// --plot-size WIDTHxHEIGHT within kMinPicture .. kMaxPictureSide.
Parsed<PictureSize> ParsePlotSize(std::string_view text);

// --epochs SECONDS, a decimal number from kMinEpochSeconds to
// kMaxEpochSeconds.
Parsed<double> ParseEpochs(std::string_view text);

// --step SECONDS, a decimal number from kMinStepSeconds to
// kMaxEpochSeconds (CheckRequest holds it to the epochs' length).
Parsed<double> ParseStep(std::string_view text);

// The option among `names` ("--epochs", "-o", ...) that `given`, a word
// that names none of them, was most likely meant for: the one name that
// `given` begins ("--epoch" for "--epochs"), else the name fewest edits
// away (a character added, left out, changed, or two neighbours swapped),
// at most 2, or 1 for a word of four characters or fewer after its dashes,
// the first of those in `names`. A value after "=" is left out of the
// comparison. Nothing when no name is that near.
std::optional<std::string> NearestName(std::string_view given,
                                       std::span<const std::string> names);

// A bound of an option's range as the help and the messages write it: the
// shortest text that reads back, with an exponent as one types it ("10",
// "0.5", "1e6", "1e-3").
std::string BoundText(double value);

}  // namespace vesk

#endif  // VESK_PIPELINE_OPTION_TEXT_H_
