// What a bad option gives: the error style of options, one of the three of
// the project (CONTRIBUTING.md). An option's text is parsed once, at the
// edge, into a Parsed value (option_text.h); the rules between options
// give the first UsageError they find (CheckRequest). The edge shows it as
// "OPTION: MESSAGE" and exits with status 2.

#ifndef VESK_PIPELINE_USAGE_ERROR_H_
#define VESK_PIPELINE_USAGE_ERROR_H_

#include <string>
#include <utility>
#include <variant>

namespace vesk {

struct UsageError {
  std::string option;  // as the command line names it: "--report", "INPUT"
  std::string message;
};

// An option's value, or why its text is none.
template <typename T>
class Parsed {
 public:
  Parsed(T value) : v_(std::move(value)) {}             // NOLINT: a value is a Parsed
  Parsed(UsageError error) : v_(std::move(error)) {}    // NOLINT: so is an error

  bool ok() const { return std::holds_alternative<T>(v_); }
  explicit operator bool() const { return ok(); }
  // Require ok().
  const T& operator*() const { return std::get<T>(v_); }
  const T* operator->() const { return &std::get<T>(v_); }
  // Requires !ok().
  const UsageError& error() const { return std::get<UsageError>(v_); }

 private:
  std::variant<T, UsageError> v_;
};

}  // namespace vesk

#endif  // VESK_PIPELINE_USAGE_ERROR_H_
