// The pieces of the pipeline's messages: names fit for a terminal, and
// numbers as short as they can be while reading back the same.

#ifndef VESK_PIPELINE_MESSAGE_TEXT_H_
#define VESK_PIPELINE_MESSAGE_TEXT_H_

#include <string>

#include "files/shortest_text.h"  // Shortest(value): a number in messages

namespace vesk {

// A file name fit for the "name:line:" form of a message: control bytes (a
// line break among them) and the backslash as \xNN, the rest (UTF-8 names
// included) as it is. Where the backslash separates folders (Windows), it
// stays: names there hold no control bytes, so no escape can be misread.
std::string Printable(const std::string& name);

// An input or an output as messages name it: "<stdin>" or "<stdout>" for
// "-", otherwise Printable(path).
std::string ShownInput(const std::string& path);
std::string ShownOutput(const std::string& path);

}  // namespace vesk

#endif  // VESK_PIPELINE_MESSAGE_TEXT_H_
