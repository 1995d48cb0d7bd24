// What the readers of raw signals (WFDB records, EDF and BDF files) share:
// the bound on the samples they give, the clock time a recording starts at
// (formats/clock_time.h), and the choice of one channel by name or number.
//
// A signal reader is a pure function of bytes, as the interval readers are:
// it opens no file. It takes a header's bytes whole (they are small) and a
// signal file's bytes in blocks of any size, so that a caller reads a file
// of a day in pieces and never holds it whole beside its samples.

#ifndef VESK_FORMATS_SIGNAL_H_
#define VESK_FORMATS_SIGNAL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/clock_time.h"

namespace vesk {

// The most samples a signal reader gives of one channel: more than three
// days at 1 kHz, nine at 360 Hz; 1.2 GB as 32-bit samples. A reader refuses
// a channel that holds more, at the byte of the first sample beyond.
inline constexpr std::size_t kMaxSignalSamples = 300'000'000;

// The channel among `names` (in file order) that `choice` names: a number
// from 1, else the name itself, else the one name equal to it in any case
// (ASCII). Nothing when none or several match; then `error` says which
// channels there are.
std::optional<std::size_t> ChooseChannel(std::span<const std::string> names,
                                         std::string_view choice, std::string& error);

// The first of `names` named like an ECG lead, else 0 (the first); requires
// names non-empty. Named like a lead: the name, or one of its words (split
// at spaces, "_", "-" and "."), is in any case one of MLII, II, ECG, EKG,
// V1 to V6, I, III, aVR, aVL, aVF.
std::size_t DefaultEcgChannel(std::span<const std::string> names);

}  // namespace vesk

#endif  // VESK_FORMATS_SIGNAL_H_
