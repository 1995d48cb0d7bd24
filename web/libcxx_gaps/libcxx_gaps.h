// What the C++ library of Debian's emscripten (3.1.6, libc++ 13) lacks of
// the C++20 that Vesk uses, given in namespace std for the page's build
// only (web/CMakeLists.txt includes this header ahead of every source):
//
//   std::to_chars of a double: the shortest form, and with a precision
//   std::from_chars of a double
//   std::bit_cast, std::make_unique_for_overwrite of an array
//   operator<=> of std::string (for defaulted comparisons of structs)
//
// Each does what the standard says; the conversions are the libraries'
// (fmt's shortest digits, fast_float's parse: libcxx_gaps.cpp), and the
// dev build checks them against its own standard library, value by value
// (tests/libcxx_gaps_test.cpp). A newer libc++ has them all: then this
// header adds nothing.

#ifndef VESK_WEB_LIBCXX_GAPS_LIBCXX_GAPS_H_
#define VESK_WEB_LIBCXX_GAPS_LIBCXX_GAPS_H_

#ifdef __cplusplus

#include <charconv>
#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

namespace vesk::libcxx_gaps {

// As std::to_chars(first, last, value): the shortest text that reads back
// as `value`, in fixed or scientific form, whichever is shorter (fixed on
// a tie); "inf", "-inf", "nan", "-nan" for those.
std::to_chars_result ShortestToChars(char* first, char* last, double value);

// As std::to_chars(first, last, value, format, precision): printf's %.*f,
// %.*e, %.*g for fixed, scientific, general.
std::to_chars_result PrecisionToChars(char* first, char* last, double value,
                                      std::chars_format format, int precision);

// As std::from_chars(first, last, value, format) for fixed, scientific
// and general: the correctly rounded double; result_out_of_range (value
// untouched) where the number overflows or underflows to zero.
std::from_chars_result FromChars(const char* first, const char* last, double& value,
                                 std::chars_format format);

}  // namespace vesk::libcxx_gaps

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return vesk::libcxx_gaps::ShortestToChars(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  return vesk::libcxx_gaps::PrecisionToChars(first, last, value, format, precision);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
  return vesk::libcxx_gaps::FromChars(first, last, value, format);
}

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

// Of arrays only, which is all Vesk asks it for.
template <class T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
  static_assert(is_unbounded_array_v<T>);
  return unique_ptr<T>(new remove_extent_t<T>[n]);
}

template <class C, class Traits, class Alloc>
strong_ordering operator<=>(const basic_string<C, Traits, Alloc>& a,
                            const basic_string<C, Traits, Alloc>& b) noexcept {
  return a.compare(b) <=> 0;
}

}  // namespace std

#endif  // libc++ before 14
#endif  // __cplusplus
#endif  // VESK_WEB_LIBCXX_GAPS_LIBCXX_GAPS_H_
