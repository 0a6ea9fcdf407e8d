#pragma once
// The C++20 library pieces the browser build's older standard library (libc++ 13) lacks,
// in one place: std::bit_cast (the compiler has it built in; the browser build includes
// this header in every file), <coroutine> (it has the same types under std::experimental), and
// std::to_chars and std::from_chars for floating point (FloatChars: the shortest text
// that reads back as the same value, formatted as std::to_chars formats it;
// FloatFromChars: a general-format read, as std::from_chars reads it).
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

namespace eng {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace detail {
// The shortest digits that read back as `value` (printf rounds correctly), then the
// shorter of the fixed and the scientific form, fixed on a tie.
template <class T>
std::to_chars_result ShortestChars(char* first, char* last, T value) {
    char sci[48];
    int digits = 1;
    for (; digits <= 17; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
        if (static_cast<T>(std::strtod(sci, nullptr)) == value) break;
    }
    // sci: [-]d[.ddd]e(+|-)XX
    const bool negative = sci[0] == '-';
    const char* p = sci + (negative ? 1 : 0);
    char mantissa[24];
    int n = 0;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') mantissa[n++] = *p;
    const int exponent = std::atoi(p + 1);
    char fixed[400], science[48];
    int f = 0, s = 0;
    if (negative) fixed[f++] = science[s++] = '-';
    // Fixed: digits with the point moved by the exponent.
    if (exponent < 0) {
        fixed[f++] = '0';
        fixed[f++] = '.';
        for (int i = -1; i > exponent; --i) fixed[f++] = '0';
        for (int i = 0; i < n; ++i) fixed[f++] = mantissa[i];
    } else {
        for (int i = 0; i <= exponent || i < n; ++i) {
            if (i == exponent + 1) fixed[f++] = '.';
            fixed[f++] = i < n ? mantissa[i] : '0';
        }
    }
    // Scientific: d[.ddd]e(+|-)XX, two exponent digits at least.
    science[s++] = mantissa[0];
    if (n > 1) {
        science[s++] = '.';
        for (int i = 1; i < n; ++i) science[s++] = mantissa[i];
    }
    s += std::snprintf(science + s, sizeof science - static_cast<std::size_t>(s), "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    const char* text = f <= s ? fixed : science;
    const int size = f <= s ? f : s;
    if (last - first < size) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(size));
    return {first + size, std::errc()};
}

// strtod takes what from_chars refuses (spaces, '+', hexadecimal): callers' texts have
// passed their own grammar, and a leading character strtod would skip is refused here.
template <class T>
std::from_chars_result ReadChars(const char* first, const char* last, T& value) {
    if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n') return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    const T narrowed = static_cast<T>(v);
    if (errno == ERANGE || (v != 0 && narrowed == 0) || (std::abs(v) <= 1.7e308 && narrowed - narrowed != 0))
        return {stop, std::errc::result_out_of_range};
    value = narrowed;
    return {stop, std::errc()};
}
}  // namespace detail
inline std::to_chars_result FloatChars(char* first, char* last, float value) { return detail::ShortestChars(first, last, value); }
inline std::to_chars_result FloatChars(char* first, char* last, double value) { return detail::ShortestChars(first, last, value); }
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) { return detail::ReadChars(first, last, value); }
#else
inline std::to_chars_result FloatChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
inline std::to_chars_result FloatChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value, std::chars_format::general);
}
#endif

}  // namespace eng
