// The reader of Polar HRM files: INI-style sections, the intervals in ms in
// the first column of [HRData].
//
// Accepted: a [Params] section with Interval=238 (R-R mode) and an [HRData]
// section whose lines each start with a number, the interval in ms; further
// columns (speed, cadence, altitude, ...) are ignored, and so are blank
// lines, every other section and a Ctrl-Z at the end. Section and key names
// are matched in any case. The recording's start is Date=yyyymmdd and
// StartTime=hh:mm:ss.d (tenths, or none) of [Params], on the device's
// clock. A file without both is read without a start; so is one whose
// Date or StartTime does not read as a day or a time of day, and its note
// says which.
//
// Refused: no [Params] or no Interval in it; any other Interval (heart-rate
// samples at that period in seconds, which are not intervals); a second
// Interval= or a second [HRData] section, which make either ambiguous; no
// [HRData] section, or one without a line; a line of [HRData] whose first
// field is not a number.

#ifndef VESK_FORMATS_HRM_READER_H_
#define VESK_FORMATS_HRM_READER_H_

#include <string_view>

#include "formats/recording.h"

namespace vesk {

// Reads the HRM file `data`. The Recording holds the intervals of [HRData]
// in ms (statedUnitsPerSecond = 1000), each with its line; a line beyond
// `maxValues` intervals is refused.
RecordingRead ReadHrm(std::string_view data, std::size_t maxValues = kMaxRecordingValues);

// True when the first line that holds anything is a [section] header.
bool LooksLikeHrm(std::string_view data);

}  // namespace vesk

#endif  // VESK_FORMATS_HRM_READER_H_
