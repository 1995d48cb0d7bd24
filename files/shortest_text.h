// The shortest decimal text of a double that reads back as the same
// double: "800", "0.5", "1e+06", "131.29999999999998". How every figure
// Vesk writes into a table, a JSON file or a message reads (the resampled
// series has its own form, number_format.h).

#ifndef VESK_FILES_SHORTEST_TEXT_H_
#define VESK_FILES_SHORTEST_TEXT_H_

#include <charconv>
#include <string>

namespace vesk {

// Appends the shortest text of `value` (std::to_chars without a format:
// the fewest digits that round-trip, "inf", "-inf" or "nan" for those).
inline void AppendShortest(std::string& out, double value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

inline std::string Shortest(double value) {
  std::string out;
  AppendShortest(out, value);
  return out;
}

}  // namespace vesk

#endif  // VESK_FILES_SHORTEST_TEXT_H_
