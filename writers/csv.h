// The one policy of every CSV table Vesk writes (the report, the summary):
//   - RFC 4180: fields separated by commas, a field quoted ("...", its
//     quotes doubled) when it holds a comma or a quote;
//   - every line ended by CR LF, the header's too;
//   - control bytes (0x00 to 0x1F, a line break among them) and DEL (0x7F)
//     written as \xNN, so that a row is always one line;
//   - a text cell (a file name, a message, a reason) that starts with =, +,
//     -, @, a tab or a CR written with an apostrophe before it, which
//     spreadsheets show and never run as a formula (OWASP's guidance on
//     CSV injection). Cells of numbers and of Vesk's own words are written
//     as they are: "-0.25" stays a number.
// UTF-8 text is written as it is.

#ifndef VESK_WRITERS_CSV_H_
#define VESK_WRITERS_CSV_H_

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

inline constexpr std::string_view kCsvLineEnd = "\r\n";
// What Excel needs to read a CSV file as UTF-8 rather than in the
// system's code page (Shift_JIS on a Japanese Windows).
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One line of a table, cell by cell.
class CsvLine {
 public:
  // A cell of text from outside: a name, a message, a reason.
  void Text(std::string_view text);
  // A cell of a number or a word of Vesk's own ("ok", "ms", "welch"),
  // which no spreadsheet takes for a formula.
  void Plain(std::string_view text);
  // A number's shortest text (files/shortest_text.h), or an empty cell.
  void Number(double value);
  void Number(const std::optional<double>& value);
  void Empty();

  // The line, ended by CR LF; the line is then empty again.
  std::string Take();

 private:
  void Cell(std::string_view text, bool guarded);

  std::string line_;
  bool first_ = true;
};

}  // namespace vesk

#endif  // VESK_WRITERS_CSV_H_
