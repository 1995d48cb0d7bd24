// The CSV policy. See csv.h.

#include "writers/csv.h"

#include <cstdio>
#include <utility>

#include "files/shortest_text.h"

namespace vesk {
namespace {

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The characters that make a spreadsheet read a cell as a formula.
bool StartsFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
  }
}

}  // namespace

void CsvLine::Text(std::string_view text) { Cell(text, true); }

void CsvLine::Plain(std::string_view text) { Cell(text, false); }

void CsvLine::Number(double value) {
  std::string text;
  AppendShortest(text, value);
  Cell(text, false);
}

void CsvLine::Number(const std::optional<double>& value) {
  if (value) {
    Number(*value);
  } else {
    Empty();
  }
}

void CsvLine::Empty() { Cell({}, false); }

std::string CsvLine::Take() {
  line_ += kCsvLineEnd;
  first_ = true;
  return std::exchange(line_, std::string());
}

void CsvLine::Cell(std::string_view text, bool guarded) {
  if (!first_) line_ += ',';
  first_ = false;
  std::string field;
  if (guarded && StartsFormula(text)) field += '\'';
  bool quote = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      field += hex;
      continue;
    }
    if (c == ',' || c == '"') quote = true;
    if (c == '"') field += '"';
    field += c;
  }
  if (quote) {
    line_ += '"';
    line_ += field;
    line_ += '"';
  } else {
    line_ += field;
  }
}

}  // namespace vesk
