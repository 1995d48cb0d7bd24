// The parser of R-R interval text: bytes in, a growable series of doubles or
// an error that names the place out.
//
// The input is read in text mode: a CR LF pair counts as one line break, a
// CR on its own is white space within its line, and the first Ctrl-Z byte
// (0x1A) ends the data. White space is exactly space, tab, LF, CR, vertical
// tab and form feed. A number is an optional "+" or "-", then digits with at
// most one ".", at least one digit in all, then optionally "e" or "E", an
// optional sign and at least one digit; there is no digit grouping, no
// decimal comma, no hexadecimal, infinity or not-a-number text. Each number
// is converted to the nearest double in the classic locale, whatever the
// environment's locale says.
//
// Numbers are read one after the other, each read starting where the last
// one stopped: "1.2.3" reads as 1.2 and 0.3, "1-2" as 1 and -2, and "88abc"
// reads 88 and then fails at "abc". White space after the last number is
// accepted; a text without any number is refused.

#ifndef VESK_FILES_SERIES_PARSER_H_
#define VESK_FILES_SERIES_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class ParseStatus {
  Ok,             // every number was read; values holds them all
  NoNumbers,      // the data holds no number at all (empty or white space only)
  NotANumber,     // a read found text that is not a number (also "1e", "1e+")
  OutOfRange,     // a number overflows to infinity, or its nonzero digits
                  // underflow to zero
  TooManyValues,  // more numbers than ParseOptions::maxCount
  ReadError,      // the stream failed before its end
};

struct ParseOptions {
  // The most numbers accepted. Parsing stops at the first number beyond it,
  // so a huge input is refused after maxCount + 1 numbers.
  std::size_t maxCount = std::numeric_limits<std::size_t>::max();
  // When true, ParseResult::lines receives the line of every number.
  bool recordLines = false;
  // Bytes read from a stream per block. Only the stream parser uses it.
  std::size_t blockSize = std::size_t{1} << 20;
  // The bytes the stream holds from where the parse starts, when the
  // caller knows and the stream cannot tell (one that does not seek); 0
  // when unknown. Only the room made for the values depends on it, which
  // spares growing the array many times over.
  std::size_t streamBytes = 0;
  // Threads that parse a whole text, the caller's among them; the text is
  // cut after line breaks into one piece per thread. 0 chooses: one per
  // kMinBytesPerThread bytes, at most one per CPU (ThreadsFor, fan_out.h).
  // The result does not depend on it. The stream parser uses them only for
  // an input that ends within its first block, which it then parses as a
  // whole text.
  unsigned threads = 0;
};

// A piece of 64 KiB takes about 0.1 ms to parse, one or two times what
// starting a thread for it costs (40 to 90 us on the machine of the
// benchmarks); a day's 440 KB in 13 pieces of half that took 0.2 ms longer
// on 15 CPUs than in 6.
inline constexpr std::size_t kMinBytesPerThread = std::size_t{1} << 16;

struct ParseResult {
  ParseStatus status = ParseStatus::Ok;
  // The numbers read, in order. On a failure: the numbers read before the
  // failed read (for TooManyValues: the first maxCount numbers).
  std::vector<double> values;
  // With ParseOptions::recordLines: lines[k] is the line of values[k].
  std::vector<std::int64_t> lines;
  // For NotANumber and OutOfRange: where the offending text starts, both
  // counted from 1 (the column counts bytes), and the text itself, the whole
  // run of non-white-space bytes around the failed read (for "88abc" it is
  // "88abc" at the column of the "8"), cut after kMaxErrorText bytes.
  // For TooManyValues: the place of the first number beyond the limit.
  // For NoNumbers and ReadError: the place where the data ended.
  std::int64_t line = 0;
  std::int64_t column = 0;
  std::string text;
};

inline constexpr std::size_t kMaxErrorText = 40;

// Parses the whole text `data` (the bytes of a file, before text mode).
// When its pieces are parsed on several threads and one of them fails, the
// text is parsed again on one, for the place of the first failure.
ParseResult ParseSeries(std::string_view data, const ParseOptions& options = {});

// Parses the bytes of `in` from its current position to its end, reading
// options.blockSize bytes at a time. A number that straddles two blocks is
// parsed as if the data were one piece. The result equals that of parsing
// all the bytes at once, except that a stream that fails before its end
// gives ReadError. Requires a stream opened in binary mode (text mode is
// applied here).
ParseResult ParseSeries(std::istream& in, const ParseOptions& options = {});

// The text of one ParseStatus for messages, e.g. "not a number".
const char* ParseStatusText(ParseStatus status);

}  // namespace vesk

#endif  // VESK_FILES_SERIES_PARSER_H_
