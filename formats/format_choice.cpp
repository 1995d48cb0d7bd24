// The choice among the readers. See format_choice.h.

#include "formats/format_choice.h"

#include <algorithm>
#include <string>

#include "formats/edf_reader.h"
#include "formats/fit_reader.h"
#include "formats/hrm_reader.h"
#include "formats/table_reader.h"
#include "formats/text_helpers.h"
#include "formats/text_lines.h"
#include "formats/wfdb_reader.h"

namespace vesk {
namespace {

// Directories are cut off first, so a dot in a folder's name is not taken for the extension's:
// "a.b/100" gives "", "rec/100.ATR" gives "atr". A name whose only dot comes first, such as
// ".atr", has no extension.
std::string LowerExtension(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return formats::AsciiLower(base.substr(dot + 1));
}

// The numbers of the first line that holds anything, or -1 when that line
// holds a word that is not a number (0 when there is no such line).
int NumbersInFirstLine(std::string_view data) {
  const std::optional<formats::TextLine> line = formats::FirstNonBlankLine(data);
  if (!line) return 0;
  const std::vector<std::string_view> words = formats::Words(line->text);
  for (const std::string_view word : words) {
    // One word that is no number settles the whole line, however many numbers stand beside it. The
    // -1 then fails every count test in FormatByContent, which leaves the line to LooksLikeTable.
    if (!formats::ParseNumber(word)) return -1;
  }
  return static_cast<int>(words.size());
}

}  // namespace

const char* RecordingFormatName(RecordingFormat format) {
  switch (format) {
    case RecordingFormat::Plain: return "plain";
    case RecordingFormat::Hrm: return "hrm";
    case RecordingFormat::Csv: return "csv";
    case RecordingFormat::Wfdb: return "wfdb";
    case RecordingFormat::Fit: return "fit";
    case RecordingFormat::Edf: return "edf";
  }
  return "plain";
}

bool IsOneLineList(std::string_view data) {
  // The end mark has to go before the rest is searched: 0x1A is not among the blanks listed below,
  // so "800 810 790" with a Ctrl-Z after it would otherwise count as having more content.
  data = formats::WithoutEndOfFileMark(data);
  const std::optional<formats::TextLine> line = formats::FirstNonBlankLine(data);
  if (!line || NumbersInFirstLine(data) < kMinOneLineNumbers) return false;
  // The line's text is a view into `data`, so the distance between the two pointers is the offset
  // where the line ends. Both must come from the same buffer.
  const std::string_view rest = data.substr(
      static_cast<std::size_t>(line->text.data() + line->text.size() - data.data()));
  return rest.find_first_not_of(" \t\v\f\r\n") == std::string_view::npos;
}

bool LooksLikeBeatTimes(std::span<const double> values) {
  if (values.size() < 3) return false;
  for (std::size_t i = 1; i < values.size(); ++i) {
    // Written as a negation so that a NaN, which compares false with everything, ends the test as
    // an equal or smaller value does.
    if (!(values[i] > values[i - 1])) return false;
  }
  // With fewer than eight values the growth decides: 0.5, 1.2, 6.0 passes since 6.0 > 5.0, while
  // 800, 810, 820 rises too but stays far below 8000.
  return values.size() >= kMinBeatTimes || values.back() > 10.0 * values.front();
}

namespace {

// The first byte of the first 4096 of `data` that text does not hold.
std::optional<std::size_t> FirstBinaryByte(std::string_view data) {
  const std::string_view head = data.substr(0, 4096);
  const auto at = std::find_if(head.begin(), head.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and so below 0x20. The cast keeps
    // UTF-8 letters from counting as binary.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1A;
  });
  if (at == head.end()) return std::nullopt;
  return static_cast<std::size_t>(at - head.begin());
}

}  // namespace

bool LooksBinary(std::string_view data) { return FirstBinaryByte(data).has_value(); }

namespace {

// Text in UTF-16: a byte-order mark, or ASCII with a NUL beside every byte.
bool LooksLikeUtf16(std::string_view start) {
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return true;
  const std::size_t pairs = std::min<std::size_t>(start.size() / 2, 32);
  // A single pair is too little evidence, so at least four bytes are needed to tell UTF-16 without
  // a mark.
  if (pairs < 2) return false;
  bool little = true, big = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const char a = start[2 * i], b = start[2 * i + 1];
    // Each pair must fit the same byte order. "8", NUL, "1", NUL keeps `little` and clears `big`
    // at the first pair; a pair of two NULs or of two other bytes clears both.
    little = little && a != '\0' && b == '\0';
    big = big && a == '\0' && b != '\0';
  }
  return little || big;
}

}  // namespace

std::optional<FormatError> NotARecording(std::string_view name, std::string_view start) {
  // The default of -1 marks a refusal of the file as a whole, with no single byte to point at.
  const auto refused = [](std::string message, std::int64_t byte = -1) {
    FormatError e;
    e.byte = byte;
    e.message = std::move(message);
    return e;
  };
  // This and the zip test come before the search for a binary byte, whose general message would
  // otherwise hide the advice on how to convert the file.
  if (LooksLikeUtf16(start)) {
    return refused(
        "UTF-16 text, which is not read: save it as UTF-8 text (in Notepad: Save As, "
        "Encoding UTF-8) and read that");
  }
  if (start.starts_with("PK\x03\x04")) {
    return refused(
        "a zip archive, such as an Excel workbook (.xlsx), which is not read: save the sheet "
        "as CSV (File, Save As, CSV) and read that");
  }
  const std::optional<std::size_t> binary = FirstBinaryByte(start);
  if (!binary) return std::nullopt;
  // A stray byte after a first line of text is the reader's to refuse, at
  // its line.
  if (const std::optional<formats::TextLine> line = formats::FirstNonBlankLine(start)) {
    // Both sides are offsets into `start`. In "812", a line feed and a NUL, the line ends at 3 and
    // the NUL is at 4, so the reader gets the file; a NUL at 1 is refused here.
    if (*binary >= static_cast<std::size_t>(line->text.data() + line->text.size() - start.data())) {
      return std::nullopt;
    }
  }
  // Reached only once a binary byte is found, so a .dat file of plain numbers is not refused for
  // its name.
  if (LowerExtension(name) == "dat") {
    return refused(
        "binary data, as a WFDB record's signal file (.dat) holds: the record's beats are in "
        "its annotations (NAME.atr or NAME.qrs), which are read by their name",
        static_cast<std::int64_t>(*binary));
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(start[*binary]);
  // `b` is unsigned, so both nibbles index kHex within 0 to 15: a byte of 7 is shown as 0x07.
  return refused("binary data (byte " + std::to_string(*binary) + " is 0x" + kHex[b >> 4] +
                     kHex[b & 15] +
                     "), not a recording: WFDB annotations are read by their name (NAME.atr, "
                     "NAME.qrs or --annotator EXT), FIT files by their header, and the other "
                     "formats are text",
                 static_cast<std::int64_t>(*binary));
}

namespace {

bool IsAnnotationName(const std::string& ext, std::string_view annotator) {
  // Without the test for an empty annotator, a file with no extension would match it, "" being
  // equal to "".
  return ext == "atr" || ext == "qrs" || (!annotator.empty() && ext == annotator);
}

}  // namespace

std::optional<RecordingFormat> FormatByContent(std::string_view name, std::string_view data,
                                               std::string_view annotator) {
  // Annotations whose first bytes happen to read as a number and a space
  // are still annotations when their name says so.
  if (LooksLikeFit(data)) return RecordingFormat::Fit;
  if (EdfHeaderSize(data)) return RecordingFormat::Edf;
  // The name alone is not enough: a text file called .atr goes on to the tests below.
  if (IsAnnotationName(LowerExtension(name), annotator) && LooksBinary(data)) {
    return RecordingFormat::Wfdb;
  }
  if (LooksLikeHrm(data)) return RecordingFormat::Hrm;
  const int numbers = NumbersInFirstLine(data);
  if (numbers >= kMinOneLineNumbers && IsOneLineList(data)) return RecordingFormat::Plain;
  // A first line of three or more numbers gets here when other lines follow it, and is then a
  // table's row.
  if (numbers >= 2) return RecordingFormat::Csv;
  if (numbers == 1) return RecordingFormat::Plain;
  // Only a count of 0 or -1 is left by now: no line with content, or a first line with a word in
  // it.
  if (LooksLikeTable(data)) return RecordingFormat::Csv;
  return std::nullopt;
}

RecordingFormat ChooseFormat(std::string_view name, std::string_view data,
                             std::string_view annotator) {
  // Phase 1: the content.
  if (const std::optional<RecordingFormat> format = FormatByContent(name, data, annotator)) {
    return *format;
  }

  // Phase 2: the extension.
  const std::string ext = LowerExtension(name);
  const bool annotationName = IsAnnotationName(ext, annotator);
  if (ext == "hrm") return RecordingFormat::Hrm;
  if (ext == "csv" || ext == "tsv") return RecordingFormat::Csv;
  if (ext == "fit") return RecordingFormat::Fit;
  // An annotation name with a binary byte in its first 4096 was settled in phase 1, so this takes
  // those without one. The extensions tested above win over an annotator of the same name.
  if (annotationName) return RecordingFormat::Wfdb;
  return RecordingFormat::Plain;
}

}  // namespace vesk
