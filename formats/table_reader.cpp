// Tables of intervals or beat times. See table_reader.h.

#include "formats/table_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "files/shortest_text.h"
#include "formats/table_commas.h"
#include "formats/text_helpers.h"
#include "formats/text_lines.h"

namespace vesk {
namespace {

using formats::AllDigits;
using formats::Comma;
using formats::CommaSeen;
using formats::TextLine;

// Turns a text table into one series of intervals. The first two rows settle the separator and
// whether there is a header; then the options, the header's names or the shape of the rows pick a
// column, and that column is read, more than once when its commas allow two readings. Passes over
// the rows start afresh from the same bytes, so they agree on separator and rows. A choice that
// stays open is refused with a message that says how to make it. The yes-or-no functions in
// between judge the bytes without building a series.
constexpr char kWhiteSpace = ' ';  // the separator "runs of white space"

struct Field {
  // A view, not a copy: the bytes of the table must outlive the row.
  std::string_view text;
  std::int64_t column;  // byte column of its start, from 1
};

struct Row {
  std::int64_t line = 0;
  std::vector<Field> fields;
};

char SeparatorOf(std::string_view firstRow) {
  // The order matters: "0,812;75" must split at the semicolon and keep its decimal comma, so the
  // comma is tried last.
  for (const char c : {';', '\t', ','}) {
    if (firstRow.find(c) != std::string_view::npos) return c;
  }
  return kWhiteSpace;
}

// Splits `line` into `row`, whose room for fields is reused.
void SplitRow(const TextLine& line, char separator, Row& row) {
  row.line = line.number;
  // clear() keeps the vector's capacity, so reading row after row into one Row seldom allocates.
  row.fields.clear();
  const auto add = [&](std::string_view raw) {
    std::string_view text = formats::Trim(raw);
    // One pair of quotes is taken off after the split, so a separator inside quotes still divides
    // the field.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
    }
    // The column is that of the text left after trimming and unquoting: for a line that starts
    // with "812" in quotes it is 2.
    row.fields.push_back({text, (text.data() - line.text.data()) + 1});
  };
  if (separator == kWhiteSpace) {
    // Runs of white space count as one separator here, so there are no empty fields. The loop
    // below keeps them: "1;;3" gives three fields, the middle one empty.
    for (const std::string_view word : formats::Words(line.text)) add(word);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.text.find(separator, start);
    add(line.text.substr(start,
                         end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

// The rows of a table one at a time, blank lines skipped; the separator is
// chosen by the first row.
class RowCursor {
 public:
  explicit RowCursor(std::string_view data) : lines_(data) {}

  bool Next(Row& row) {
    for (TextLine line; lines_.Next(line);) {
      if (formats::IsBlank(line.text)) continue;
      // The first row that is not blank, header or not, fixes the separator for the rest, so
      // separator() tells something about the data only after a first successful Next.
      if (!chosen_) separator_ = SeparatorOf(line.text);
      chosen_ = true;
      SplitRow(line, separator_, row);
      return true;
    }
    // At the end `row` keeps the last row read; ReadColumn relies on this for the line of its
    // final message.
    return false;
  }
  char separator() const { return separator_; }

 private:
  formats::LineCursor lines_;
  char separator_ = kWhiteSpace;
  bool chosen_ = false;
};

// A header name without its bracketed unit, lower case, without " -_".
std::string BareName(std::string_view name) {
  // "RR interval (ms)" becomes "rr interval (ms)", is cut at the bracket, and ends as
  // "rrinterval", the form the name lists below use.
  std::string lower = formats::AsciiLower(name);
  for (const char open : {'[', '('}) {
    const std::size_t at = lower.find(open);
    // Everything from the bracket on goes, including words after the unit.
    if (at != std::string::npos) lower.erase(at);
  }
  std::erase_if(lower, [](char c) { return c == ' ' || c == '-' || c == '_' || c == '\t'; });
  return lower;
}

bool IsIntervalName(std::string_view name) {
  const std::string bare = BareName(name);
  for (const char* known : {"rri", "rr", "rrinterval", "rrintervals", "ibi", "nn", "nni",
                            "nninterval", "nnintervals"}) {
    // The whole bare name must match, so "rr_ms", which becomes "rrms", is not taken for an
    // interval column.
    if (bare == known) return true;
  }
  return false;
}

bool IsHeartRateName(std::string_view name) {
  const std::string bare = BareName(name);
  // These names never choose a column; ReadTable uses them to tell that a time column beside them
  // is a clock of samples.
  for (const char* known : {"hr", "heartrate", "bpm", "pulse", "pulserate"}) {
    if (bare == known) return true;
  }
  return false;
}

bool IsTimeName(std::string_view name) {
  const std::string bare = BareName(name);
  for (const char* known : {"time", "times", "beat", "beats", "t"}) {
    if (bare == known) return true;
  }
  return false;
}

// Units a second stated by a header name, 0 when none.
std::int32_t StatedUnit(std::string_view name) {
  std::string lower = formats::AsciiLower(formats::Trim(name));
  std::erase(lower, ' ');
  for (const char* ms : {"[ms]", "(ms)"}) {
    // The unit counts only in brackets at the very end of the name. With spaces dropped, "RR [ ms
    // ]" ends in "[ms]" and gives 1000; "RR ms" states no unit.
    if (lower.ends_with(ms)) return 1000;
  }
  for (const char* s : {"[s]", "(s)", "[sec]", "(sec)"}) {
    if (lower.ends_with(s)) return 1;
  }
  return 0;
}

bool IsHeader(const Row& row, char separator) {
  // One field that reads as a number is enough to make the row data. The separator is passed on
  // because "0,812" must count as a number between semicolons.
  return std::none_of(row.fields.begin(), row.fields.end(), [&](const Field& f) {
    return formats::NumberWithCommas(f.text, separator).has_value();
  });
}

// Finds the column `wanted` (a number from 1, or a header name). Returns
// its index, or sets `error`.
std::optional<std::size_t> FindColumn(const std::string& option, const std::string& wanted,
                                      const Row& first, const Row* header, FormatError& error) {
  const bool number = !wanted.empty() && std::all_of(wanted.begin(), wanted.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  if (number) {
    // More than 9 digits are replaced by "0", which is out of range below, so std::stoul cannot
    // overflow. The count comes from the first data row, which may be wider than the header.
    const std::size_t k = std::stoul(wanted.size() > 9 ? "0" : wanted);
    if (k >= 1 && k <= first.fields.size()) return k - 1;
    error = {first.line, 0, -1,
             option + " " + wanted + ": the table has " + std::to_string(first.fields.size()) +
                 " columns"};
    return std::nullopt;
  }
  if (header != nullptr) {
    std::optional<std::size_t> found;
    for (std::size_t k = 0; k < header->fields.size(); ++k) {
      // The full header text is compared, unit and all: "rri" does not find a column headed "rri
      // [ms]".
      if (formats::AsciiLower(header->fields[k].text) != formats::AsciiLower(formats::Trim(wanted)))
        continue;
      // A second match is refused even when one of the two has the exact case of the wish.
      if (found) {
        error = {header->line, header->fields[k].column, -1,
                 option + " " + formats::Quoted(wanted) + ": columns " +
                     std::to_string(*found + 1) + " " +
                     formats::Quoted(header->fields[*found].text) + " and " +
                     std::to_string(k + 1) + " " + formats::Quoted(header->fields[k].text) +
                     " both have that name (in any case); give the column's number"};
        return std::nullopt;
      }
      found = k;
    }
    if (found) return found;
  }
  error = {first.line, 0, -1,
           option + " " + formats::Quoted(wanted) +
               (header != nullptr ? ": no column of that name in the header"
                                  : ": the table has no header; give the column's number")};
  return std::nullopt;
}

std::string TooManyValues(std::size_t limit) {
  return "more than " + std::to_string(limit) + " values";
}

// Beat times at one fixed step over this many intervals are a clock.
constexpr std::size_t kMinEvenSteps = 8;

struct Choice {
  std::size_t column = 0;
  bool times = false;
  bool skipFirstRow = false;  // the two-column software text
  std::string how;            // for the note
};

struct ColumnSpec {
  std::string_view data;
  // A reference: the Choice must outlive the spec.
  const Choice& choice;
  bool header;
  char separator;
  std::size_t maxValues;
};

struct ColumnRead {
  Recording rec;
  CommaSeen seen;
  // An empty message is the sign of success, so it must be tested before the recording is used.
  FormatError error;  // a message when the column was refused
};

// The values of the chosen column, row by row; beat times become their
// differences as they come, each with the line of the beat that ends it.
// A comma that can be either is read as `either` says (None: thousands).
ColumnRead ReadColumn(const ColumnSpec& plan, Comma either) {
  ColumnRead out;
  Recording& rec = out.rec;
  rec.format = RecordingFormat::Csv;
  const std::size_t room = std::min(formats::CountLineFeeds(plan.data) + 1, plan.maxValues + 1);
  rec.intervals.reserve(room);
  rec.sources.reserve(room);
  const std::size_t column = plan.choice.column;
  const auto fail = [&](std::int64_t line, std::int64_t at, std::string message) {
    out.error = {line, at, -1, std::move(message)};
    // Moves the result out of the enclosing function's local, so `out` and `rec` must not be used
    // after a call; callers return at once.
    return std::move(out);
  };
  RowCursor rows(plan.data);
  Row row;
  // Counted in rows that are not blank, as RowCursor gives them.
  std::size_t skip = (plan.header ? 1 : 0) + (plan.choice.skipFirstRow ? 1 : 0);
  std::optional<double> lastTime;
  while (rows.Next(row)) {
    if (skip > 0) {
      --skip;
      continue;
    }
    // A short row is refused, not passed over, since a gap would silently shift the series.
    if (column >= row.fields.size()) {
      return fail(row.line, 1, "the row has no column " + std::to_string(column + 1));
    }
    const Field& field = row.fields[column];
    const std::optional<formats::CommaNumber> read =
        formats::NumberWithCommas(field.text, plan.separator);
    if (!read) {
      return fail(row.line, field.column,
                  "column " + std::to_string(column + 1) +
                      ": not a number: " + formats::Quoted(field.text));
    }
    // Noted before the checks below can refuse the row, so the field that causes a refusal is
    // already recorded in `seen`.
    out.seen.Saw(read->comma, row.line, field.column, field.text);
    const double value = read->comma == Comma::Either && either == Comma::Decimal
                             ? read->value / 1000.0
                             : read->value;
    // The first beat time gives no interval, so it is let through: with a limit of 3, a column of
    // intervals may have 3 rows and one of beat times 4.
    if (rec.intervals.size() == plan.maxValues && (!plan.choice.times || lastTime)) {
      return fail(row.line, field.column, TooManyValues(plan.maxValues));
    }
    if (plan.choice.times) {
      // Written as a negated "greater" so that equal times, and a NaN, are refused along with
      // falling ones.
      if (lastTime && !(value > *lastTime)) {
        return fail(
            row.line, field.column,
            "beat time " + formats::Quoted(field.text) + " does not come after the one before");
      }
      const std::optional<double> before = lastTime;
      lastTime = value;
      // Times 10.0, 10.8 and 11.7 give about 0.8 and 0.9, with the lines of 10.8 and 11.7 as their
      // sources.
      if (!before) continue;
      rec.intervals.push_back(value - *before);
    } else {
      rec.intervals.push_back(value);
    }
    rec.sources.push_back(row.line);
  }
  // Reached with beat times only: ReadTable calls with at least one data row left after the
  // skipped ones, and a column of intervals stores a value for it.
  if (rec.intervals.empty()) return fail(row.line, 1, "one beat time gives no interval");
  return out;
}

// The median of `values` (the upper one of an even count).
double MedianOf(const std::vector<double>& values) {
  // nth_element reorders what it works on, and the intervals must stay in file order, hence the
  // copy. `values` must not be empty, or there is no middle to read; for 4 values it is index 2.
  std::vector<double> copy(values);
  const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
  std::nth_element(copy.begin(), middle, copy.end());
  return *middle;
}

// True when every row of the comma table `data` (no header) is two runs of
// digits, as one column of numbers with a decimal comma is ("0,812"), and
// the first column is no index or clock: it does not increase throughout,
// or it holds only 0, 1 and 2, the whole seconds of R-R intervals.
bool LooksLikeDecimalCommas(std::string_view data) {
  RowCursor rows(data);
  Row row;
  std::optional<unsigned long long> last;
  bool increasing = true, seconds = true;
  while (rows.Next(row)) {
    if (row.fields.size() != 2 || !AllDigits(row.fields[0].text) ||
        !AllDigits(row.fields[1].text)) {
      return false;
    }
    const std::string_view whole = row.fields[0].text;
    unsigned long long value = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), value);
    // Up to 18 digits fit the type. Longer runs all count as the largest value, so the result does
    // not hang on what from_chars leaves on overflow.
    if (whole.size() > 18) value = ~0ull;
    increasing = increasing && (!last || value > *last);
    seconds = seconds && value <= 2;
    last = value;
  }
  // First parts 0, 0, 1 do not rise strictly, so the table may be decimal commas; so may 1, 2,
  // which rise but stay within 2. First parts 937, 938, 939 look like an index or a clock and give
  // false.
  return last.has_value() && (!increasing || seconds);
}

}  // namespace

bool LooksLikeTimeIntervalText(std::string_view data) {
  RowCursor rows(formats::WithoutEndOfFileMark(data));
  Row row;
  std::size_t count = 0;
  double firstInterval = 0.0, lastTime = 0.0;
  for (; rows.Next(row); ++count) {
    // Asked inside the loop because the separator is known only once a row was read.
    if (rows.separator() != kWhiteSpace && rows.separator() != '\t') return false;
    if (row.fields.size() != 2) return false;
    const auto t = formats::ParseNumber(row.fields[0].text);
    const auto rr = formats::ParseNumber(row.fields[1].text);
    if (!t || !rr) return false;
    if (count == 0) {
      firstInterval = *rr;
    } else {
      // The first row has no beat before it to measure from, so its interval must be an exact copy
      // of the second row's.
      if (count == 1 && *rr != firstInterval) return false;
      const double step = *t - lastTime;
      if (!(step > 0.0)) return false;
      // The interval may differ from the step by 1 percent, but by 0.0015 at least: 0.008 for 0.8,
      // and 0.0015 for 0.1, where 1 percent would be 0.001. The negated form also turns away a
      // NaN.
      if (!(std::fabs(*rr - step) <= std::max(0.01 * std::fabs(*rr), 0.0015))) return false;
    }
    lastTime = *t;
  }
  // Three rows give two steps that agree with their intervals; fewer are not taken as evidence.
  return count >= 3;
}

bool LooksLikeTable(std::string_view data) {
  const std::optional<TextLine> line = formats::FirstNonBlankLine(data);
  if (!line) return false;
  if (SeparatorOf(line->text) != kWhiteSpace) return true;
  const std::string_view name = formats::Trim(line->text);
  // Without a separator the whole line must be a known name, so a single column headed "RR
  // interval (ms)" passes and a plain list of numbers does not.
  return IsIntervalName(name) || IsTimeName(name);
}

bool TableNamesASeries(std::string_view data) {
  data = formats::WithoutEndOfFileMark(data);
  RowCursor cursor(data);
  Row first;
  if (!cursor.Next(first)) return false;
  // Without a header there are no names to judge, and the answer is yes.
  if (!IsHeader(first, cursor.separator())) return true;
  const std::optional<TextLine> line = formats::FirstNonBlankLine(data);
  if (line && IsIntervalName(formats::Trim(line->text))) return true;  // "RR interval (ms)"
  return std::any_of(first.fields.begin(), first.fields.end(), [](const Field& f) {
    return IsIntervalName(f.text) || IsTimeName(f.text);
  });
}

RecordingRead ReadTable(std::string_view data, const TableOptions& options) {
  data = formats::WithoutEndOfFileMark(data);
  // Phase 1: the first two rows, the separator, the header.
  RowCursor cursor(data);
  Row first, second;
  if (!cursor.Next(first)) return FailAt(0, 0, "no rows in the table");
  // The second row is needed to tell a header of several words from several columns, and to prove
  // that data follows a header.
  const bool hasSecond = cursor.Next(second);
  const char separator = cursor.separator();
  // A header of one column may hold spaces ("RR interval (ms)") that white
  // space separation would split.
  if (separator == kWhiteSpace && hasSecond && first.fields.size() > 1 &&
      second.fields.size() == 1 && IsHeader(first, separator)) {
    const std::string_view name = first.fields.front().text;
    const std::string_view last = first.fields.back().text;
    // Joins the words again by spanning from the start of the first to the end of the last, which
    // works because they are views into one line. "RR", "interval" and "(ms)" become one field.
    first.fields = {Field{std::string_view(name.data(), last.data() + last.size() - name.data()),
                          first.fields.front().column}};
  }
  // Points at `first`, which must stay unchanged from here on.
  const Row* header = IsHeader(first, separator) ? &first : nullptr;
  if (header != nullptr && !hasSecond) {
    return FailAt(first.line, 1, "the table has a header but no data row");
  }
  const Row& firstData = header != nullptr ? second : first;

  // Phase 2: the column.
  Choice choice;
  FormatError error;
  if (!options.column.empty() || !options.times.empty()) {
    // When both options are given, --column wins and --times is not looked at.
    const bool times = options.column.empty();
    const auto k = FindColumn(times ? "--times" : "--column",
                              times ? options.times : options.column, firstData, header, error);
    if (!k) return RecordingRead{std::nullopt, error};
    choice.column = *k;
    choice.times = times;
    choice.how = times ? "--times" : "--column";
  } else if (header != nullptr) {
    const auto& f = header->fields;
    const auto interval =
        std::find_if(f.begin(), f.end(), [](const Field& x) { return IsIntervalName(x.text); });
    const auto time =
        std::find_if(f.begin(), f.end(), [](const Field& x) { return IsTimeName(x.text); });
    // Two columns of one kind leave the choice to the user.
    const auto second = [&](auto found, bool (*is)(std::string_view)) {
      // The test for the end comes first because found + 1 would step past it. Inside this branch
      // the name `second` means this lambda, not the row.
      return found == f.end()
                 ? f.end()
                 : std::find_if(found + 1, f.end(), [&](const Field& x) { return is(x.text); });
    };
    const auto ambiguous = [&](auto a, auto b, const char* kind) {
      return FailAt(header->line, b->column,
                    "columns " + std::to_string(a - f.begin() + 1) + " " +
                        formats::Quoted(a->text) + " and " + std::to_string(b - f.begin() + 1) +
                        " " + formats::Quoted(b->text) + " both name " + kind +
                        "; choose one with --column NUMBER or --times NUMBER");
    };
    // Intervals go before beat times: a table with "time" and "rri" uses "rri", and then several
    // time columns do no harm.
    if (interval != f.end()) {
      if (const auto other = second(interval, IsIntervalName); other != f.end()) {
        return ambiguous(interval, other, "intervals");
      }
      choice.column = static_cast<std::size_t>(interval - f.begin());
    } else if (time != f.end()) {
      if (const auto other = second(time, IsTimeName); other != f.end()) {
        return ambiguous(time, other, "beat times");
      }
      choice.column = static_cast<std::size_t>(time - f.begin());
      choice.times = true;
    } else {
      // The columns it has, so that the choice can be made from the message.
      constexpr std::size_t kListed = 20;
      std::string columns;
      // At most 20 names are listed, to keep the message short for a wide table; the line after it
      // adds the full count.
      for (std::size_t k = 0; k < f.size() && k < kListed; ++k) {
        columns += (k == 0 ? "" : ", ") + std::to_string(k + 1) + " " + formats::Quoted(f[k].text);
      }
      if (f.size() > kListed) columns += ", ... (" + std::to_string(f.size()) + " columns)";
      return FailAt(header->line, 1,
                    "the header names no interval column (rri, rr, RR interval, ibi, nn) and no "
                    "beat-time column (time, beat, t) among its columns " +
                        columns + "; choose one with --column NAME|NUMBER or --times NAME|NUMBER");
    }
    choice.how = "by its name";
  } else if (separator == ',' && LooksLikeDecimalCommas(data)) {
    // Rows such as "0,812" and "0,799" end here. An explicit --column or --times was handled
    // before, so a user who knows that there are two columns gets past this refusal.
    return FailAt(first.line, 1,
                  "every row is two whole numbers joined by a comma (" +
                      formats::Quoted(std::string(first.fields[0].text) + "," +
                                      std::string(first.fields[1].text)) +
                      "): one column with a decimal comma, or two columns? Not guessed: for two "
                      "columns choose one with --column NUMBER or --times NUMBER; for a decimal "
                      "comma save the file with a point as the decimal mark, or with semicolons "
                      "between columns");
  } else if (first.fields.size() == 1) {
    choice.how = "the only column";
  } else if (LooksLikeTimeIntervalText(data)) {
    choice.column = 1;
    // Rows (1.0, 0.8), (1.8, 0.8), (2.7, 0.9) hold two real intervals, 0.8 and 0.9; keeping the
    // first row would count 0.8 twice.
    choice.skipFirstRow = true;
    choice.how = "beat time and interval text; the first row repeats the second's interval";
  } else {
    return FailAt(first.line, 1,
                  "a table of " + std::to_string(first.fields.size()) +
                      " columns without a header; choose the interval column with --column "
                      "NUMBER or the beat times with --times NUMBER" +
                      (separator == kWhiteSpace || separator == '\t'
                           ? " (--format plain reads every number as one series, as the dialog "
                             "does)"
                           : ""));
  }
  // A header may have fewer fields than the rows under it.
  const bool named = header != nullptr && choice.column < header->fields.size();
  // The chosen column can lie beyond the header because FindColumn counts the fields of the data
  // row. It then has no name, and with it no stated unit.
  const std::string name = named ? std::string(header->fields[choice.column].text) : "";

  // Phase 3: the values of the column, read as the commas in it decide.
  const std::int32_t stated = StatedUnit(name);
  const ColumnSpec plan{data, choice, header != nullptr, separator, options.maxValues};
  ColumnRead read = ReadColumn(plan, Comma::None);
  if (!read.error.message.empty()) return RecordingRead{std::nullopt, read.error};
  std::string commas;  // for the note
  const CommaSeen& seen = read.seen;
  if (seen.decimal && seen.thousands) {
    // Of the first field of each kind, the later one is where the contradiction shows, so the
    // message points there.
    const CommaSeen::First& later =
        seen.decimal.line > seen.thousands.line ? seen.decimal : seen.thousands;
    return FailAt(later.line, later.column,
                  "column " + std::to_string(choice.column + 1) + " mixes a thousands separator (" +
                      formats::Quoted(seen.thousands.text) + ", line " +
                      std::to_string(seen.thousands.line) + ") and a decimal comma (" +
                      formats::Quoted(seen.decimal.text) + ", line " +
                      std::to_string(seen.decimal.line) + ")");
  }
  if (seen.decimal) {
    commas = ", decimal commas";
    // The first pass read the fields that fit both as thousands. A decimal comma elsewhere in the
    // column settles them the other way, so "1,010" must be read again as 1.010; without such
    // fields the first pass stands.
    if (seen.either) read = ReadColumn(plan, Comma::Decimal);
  } else if (seen.thousands) {
    // No second pass is needed, as fields that fit both were already read as thousands.
    commas = ", thousands separators";
  } else if (seen.either) {
    // Every comma can be either: the reading whose median is plausible. The
    // other reading is read again only when it is the one taken.
    const std::int32_t unit = stated != 0 ? stated : options.unitsPerSecond;
    // A reading whose beat times do not increase is none.
    const auto plausible = [&](const ColumnRead& column) {
      // Beat times "900" and "1,010" rise as thousands but fall from 900 to 1.01 with a decimal
      // comma, which rules that reading out. The test also keeps MedianOf from an empty series.
      if (!column.error.message.empty()) return false;
      const double median = MedianOf(column.rec.intervals);
      // With no unit known, each reading gets the one its own median suggests: 1010 is taken as ms
      // and 1.010 as seconds, and both make 1010 ms. With a unit of ms the second makes 1.01 ms.
      const std::int32_t u = unit != 0 ? unit : UnitsPerSecondForMedian(median);
      const double ms = median * 1000.0 / u;
      return ms >= options.minMs && ms <= options.maxMs;
    };
    const bool asThousands = plausible(read);
    // Overwrites the thousands reading, so that one must be judged first. `seen` refers into
    // `read` and now shows the new pass; its first field of either kind is the same, since the
    // passes differ only from that field on.
    read = ReadColumn(plan, Comma::Decimal);
    const bool asDecimal = plausible(read);
    const std::string range = Shortest(options.minMs) + "-" + Shortest(options.maxMs) + " ms";
    const std::string by = stated != 0                   ? "the column's unit"
                           : options.unitsPerSecond != 0 ? "the unit given"
                                                         : "any unit";
    const std::string field =
        formats::Quoted(seen.either.text) + " (line " + std::to_string(seen.either.line) + ")";
    // Both plausible or neither: the median cannot decide, and the file is refused rather than
    // guessed at.
    if (asThousands == asDecimal) {
      return FailAt(seen.either.line, seen.either.column,
                    field +
                        " reads as a number with a thousands separator or with a decimal "
                        "comma, and " +
                        (asThousands ? "both readings give" : "neither reading gives") +
                        " a median interval of " + range + " in " + by +
                        (options.unitsPerSecond == 0 && stated == 0
                             ? "; --unit ms takes the thousands separator, --unit s the "
                               "decimal comma"
                             : ""));
    }
    // `read` holds the decimal reading at this point, so the thousands reading has to be made once
    // more when it is the one chosen.
    if (asThousands) read = ReadColumn(plan, Comma::Thousands);
    commas = std::string(", ") + field + " read with " +
             (asThousands ? "a thousands separator" : "a decimal comma") +
             ", the reading whose median interval " + by + " makes " + range;
  }
  // A second reading can fail where the first did not, for example when its beat times no longer
  // rise.
  if (!read.error.message.empty()) return RecordingRead{std::nullopt, read.error};
  // A clock that another column's heart rate goes with is no beat's time,
  // and neither are times at one fixed step (beats never come so evenly).
  if (choice.times && header != nullptr && options.times.empty()) {
    // Only a time column that was picked by its name is doubted. A user who gives --times has
    // decided, and gets past this check.
    const auto& f = header->fields;
    const auto rate =
        std::find_if(f.begin(), f.end(), [](const Field& x) { return IsHeartRateName(x.text); });
    const std::vector<double>& steps = read.rec.intervals;
    const bool even =
        steps.size() >= kMinEvenSteps && std::all_of(steps.begin(), steps.end(), [&](double step) {
          // Relative to the first step, since differences of decimal times are rarely equal to the
          // last bit: steps of 5 may differ by 0.000005. Fewer than kMinEvenSteps steps are not
          // judged.
          return std::fabs(step - steps[0]) <= 1e-6 * std::fabs(steps[0]);
        });
    if (rate != f.end() || even) {
      return FailAt(
          header->line, header->fields[choice.column].column,
          "column " + std::to_string(choice.column + 1) + " " + formats::Quoted(name) +
              " is the clock of samples, not beat times (" +
              (rate != f.end() ? "column " + std::to_string(rate - f.begin() + 1) + " " +
                                     formats::Quoted(rate->text) + " holds heart rates"
                               : "every step is " + Shortest(steps[0])) +
              "): heart-rate samples are not R-R intervals and cannot be resampled; a column "
              "of beat times or intervals can be named with --times or --column");
    }
  }
  Recording rec = std::move(read.rec);
  // Only the unit in the header goes here. A unit from the options helped to judge the commas but
  // is not something the file states, so 0 remains in that case.
  rec.statedUnitsPerSecond = stated;
  rec.note = "column " + std::to_string(choice.column + 1) +
             (name.empty() ? "" : " " + formats::Quoted(name)) + " as " +
             (choice.times ? "beat times" : "intervals") + " (" + choice.how + ")" + commas;
  RecordingRead r;
  r.recording = std::move(rec);
  return r;
}

}  // namespace vesk
