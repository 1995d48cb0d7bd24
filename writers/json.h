// The one JSON writer of Vesk's files (the spectrum and the HRV figures,
// --spectrum): objects with one member a line, each level indented by two
// spaces more than the one around it, numbers in their shortest text
// (files/shortest_text.h), null for a figure that does not exist and for
// a number that is not finite (JSON has no text for nan or inf):
//
//   {
//     "settings": {
//       "window": "hann",
//       "segment_seconds": 256
//     },
//     "psd": {
//       "frequency": [0, 0.00390625]
//     }
//   }
//
// Names are Vesk's own; text values are escaped as JSON requires.

#ifndef VESK_WRITERS_JSON_H_
#define VESK_WRITERS_JSON_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class JsonWriter {
 public:
  // Starts the document's object in `out`, which must outlive the writer.
  explicit JsonWriter(std::string& out);

  // Members of the object open now.
  void Text(std::string_view name, std::string_view value);
  void Bool(std::string_view name, bool value);
  void Number(std::string_view name, double value);
  void Number(std::string_view name, const std::optional<double>& value);  // null when empty
  void Count(std::string_view name, const std::optional<std::size_t>& value);
  void Numbers(std::string_view name, std::span<const double> values);  // [a, b, ...]
  void Counts(std::string_view name, std::span<const std::size_t> values);

  // A member that is an object; its members follow until Close().
  void Open(std::string_view name);
  void Close();

  // Closes the document's object and ends its last line. Nothing is to be
  // written after.
  void End();

 private:
  void Name(std::string_view name);
  void Indent();

  std::string& out_;
  std::vector<bool> first_;  // of each open object: no member written yet
};

}  // namespace vesk

#endif  // VESK_WRITERS_JSON_H_
