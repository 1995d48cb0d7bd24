// The rows of a CSV text as RFC 4180 writes them, for tests that read the
// tables the command writes: fields separated by commas, a field in double
// quotes may hold commas, line breaks and doubled quotes, and every line
// ends with CR LF. A UTF-8 byte order mark at the start is skipped.

#ifndef VESK_TESTS_SUPPORT_CSV_ROWS_H_
#define VESK_TESTS_SUPPORT_CSV_ROWS_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vesk::test_support {

// The rows of `text`, each as its fields. A last line without CR LF is a
// test failure (the tables always end their lines), and is returned as a
// row of its own.
inline std::vector<std::vector<std::string>> CsvRows(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c == '\r' && !quoted && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.push_back(fields);
      fields.assign(1, "");
      ++i;
    } else {
      fields.back() += c;
    }
  }
  if (fields != std::vector<std::string>(1)) {
    ADD_FAILURE() << "a last line without CR LF";
    rows.push_back(fields);
  }
  return rows;
}

// The fields of one line of a table, without its CR LF.
inline std::vector<std::string> CsvFields(std::string_view line) {
  std::vector<std::vector<std::string>> rows = CsvRows(std::string(line) + "\r\n");
  EXPECT_EQ(rows.size(), 1u) << "one line: " << line;
  return rows.empty() ? std::vector<std::string>{} : rows.front();
}

}  // namespace vesk::test_support

#endif  // VESK_TESTS_SUPPORT_CSV_ROWS_H_
