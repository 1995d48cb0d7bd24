// Helpers the text formats share: lines with their numbers, fields, and the
// number grammar of the plain reader applied to one field.

#ifndef VESK_FORMATS_TEXT_LINES_H_
#define VESK_FORMATS_TEXT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::formats {

struct TextLine {
  std::int64_t number;    // from 1
  std::string_view text;  // without its line break (LF, CR LF or a lone CR)
};

// The lines of a text one at a time, as SplitLines numbers them, without a
// list of them: a file of many short lines costs nothing per line.
class LineCursor {
 public:
  // `data` without a UTF-8 byte-order mark at its start.
  explicit LineCursor(std::string_view data);

  // The next line into `line`; false after the last.
  bool Next(TextLine& line);

 private:
  std::string_view data_;
  std::size_t at_ = 0;
  // The first LF at or after at_ (data_.size(): none; npos: not looked for).
  std::size_t nextLf_ = std::string_view::npos;
  std::int64_t number_ = 1;
};

// `data` without a Ctrl-Z (0x1A) that ends it: the end-of-file mark of DOS
// and Windows text, with nothing but further Ctrl-Z, white space and line
// breaks after it. A Ctrl-Z before more text stays, for the reader to
// refuse at its line.
std::string_view WithoutEndOfFileMark(std::string_view data);

// The lines of `data`, a UTF-8 byte-order mark at its start skipped. The
// last line counts only when it holds any byte.
std::vector<TextLine> SplitLines(std::string_view data);

// The first line of `data` that is not blank, as SplitLines numbers it,
// found without splitting the rest; nothing when every line is blank.
std::optional<TextLine> FirstNonBlankLine(std::string_view data);

// `text` without leading and trailing spaces and tabs.
std::string_view Trim(std::string_view text);

// True when `text` holds only spaces, tabs, vertical tabs and form feeds.
bool IsBlank(std::string_view text);

// The value of `text` when the whole of it is one number in the plain
// reader's grammar: an optional sign, digits with at most one "." (at least
// one digit), an optional exponent. Converted in the classic locale; a value
// that overflows gives nothing.
std::optional<double> ParseNumber(std::string_view text);

// `text` in double quotes, fit for a message: printable ASCII and the
// characters of well-formed UTF-8 as written ("心拍"), '"' and '\' after a
// backslash, and every other byte as \xNN: controls, bytes that are no
// UTF-8, and the characters a terminal would show as nothing or as a break
// (C1 controls, zero-width and direction marks, U+2028 and U+2029, the
// byte-order mark). Cut after `maxShown` bytes; a character the cut splits
// is shown by its bytes.
std::string Quoted(std::string_view text, std::size_t maxShown = 40);

// The white-space separated words of `text`.
std::vector<std::string_view> Words(std::string_view text);

// Finds the first line with two words or more in a text that arrives in
// pieces: the check that a file read as one number per line is not a table
// of several columns. Lines end as SplitLines ends them; a Ctrl-Z (0x1A)
// ends the text, as the plain reader's.
class MultiWordLineFinder {
 public:
  void Feed(std::string_view piece);
  // The line (from 1) of the first line with two words or more, 0 for none.
  std::int64_t line() const { return found_; }

 private:
  bool Step(char c);  // true once found or ended
  std::size_t SkipOneWordLines(std::string_view piece, std::size_t i);

  std::int64_t line_ = 1;
  std::int64_t found_ = 0;
  int words_ = 0;
  bool inWord_ = false;
  bool afterCr_ = false;
  bool ended_ = false;
};

// The number of LF bytes in `data`: one less than the lines it can hold at
// most, for the room a reader makes for its values.
std::size_t CountLineFeeds(std::string_view data);

}  // namespace vesk::formats

#endif  // VESK_FORMATS_TEXT_LINES_H_
