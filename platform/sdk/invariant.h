#pragma once
// Number text in the invariant culture, as remote values and command-line options are
// written: no locale, '.' as the decimal point, no thousands separators.
//   integer: optional white space, optional sign, decimal digits, optional white space
//   float:   the same, with an optional decimal point and an optional exponent
// White space is what .NET counts as such here: tab, line feed, vertical tab, form
// feed, carriage return and space. Out-of-range or non-finite values do not parse.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

[[nodiscard]] std::optional<std::int32_t> ParseInvariantInt(std::string_view text);
std::optional<float> ParseInvariantFloat(std::string_view text);
[[nodiscard]] std::optional<double> ParseInvariantDouble(std::string_view text);

// Nearest 32-bit integer, exact halves to the even neighbour; none when out of range.
std::optional<std::int32_t> RoundHalfEvenToInt(double value);

// "true" in any letter case, or "1"; anything else (also " true") is false.
[[nodiscard]] bool ParseInvariantBool(std::string_view text);

// Shortest text that reads back as the same float, "1E+20" style for large exponents.
std::string FormatInvariantFloat(float value);

}  // namespace sdk
