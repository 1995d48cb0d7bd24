// The run command's writer: the resampled series of the last run as text.
//
// One line per value, resampled[0] first: the value as number_format.h
// writes it with six significant digits, then CR LF (the lines of
// files/series_writer.h). No byte-order mark and nothing after the last
// line break.

#ifndef VESK_MODEL_OUTPUT_WRITER_H_
#define VESK_MODEL_OUTPUT_WRITER_H_

#include <fstream>

#include "model/app_state.h"

namespace vesk {

// Opens `path` for writing, creating the file or truncating it. The stream
// is binary: line breaks are written as CR LF by WriteOutput itself. A
// relative path resolves against the current directory. If the file cannot
// be created the stream is returned not open, and WriteOutput reports it.
std::ofstream OpenOutputFile(const char* path);

// Writes resampled[0 .. sampleCount-1] of `state`, one line each, flushing
// the stream after every line. Returns true when every line was written and
// flushed; false when `fout` is not open, a write or flush failed (the file
// then holds the lines up to the failure), or sampleCount is outside
// 0 .. kSeriesCapacity (nothing is written then).
bool WriteOutput(std::ofstream& fout, const AppState& state);

}  // namespace vesk

#endif  // VESK_MODEL_OUTPUT_WRITER_H_
