/*
 * Converts text to 32-bit integers, floats, doubles and booleans, and floats back to text, without
 * consulting a locale. The number parsers trim white space and take the sign off first, then
 * accept the rest only if every character fits. Floating text passes a grammar check before
 * conversion, so spellings such as "inf" or "nan" are turned away early. Number parsing and
 * rounding report failure as an empty optional, and no state is kept between calls.
 */
#include "platform/sdk/invariant.h"

#include <cmath>
#include <limits>
#include "platform/core/std_compat.h"

namespace sdk {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the caller's text, empty when the text is all white space.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the float grammar; on success `body` is the text without a leading '+'.
bool FloatGrammar(std::string_view s, std::string_view& body, bool& negative) {
    s = Trim(s);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Holds no sign at all: a '-' is removed too and reported only through `negative`, so the
    // caller must negate the converted value.
    body = s;
    std::size_t i = 0, intDigits = 0, fracDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++fracDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and empty text
    // fail.
    if (intDigits + fracDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        // An exponent mark needs digits after it, so "1e" and "1e+" fail.
        if (expDigits == 0) return false;
    }
    // Leftover characters fail the text: "1,5" stops at the comma with i = 1 of 3.
    return i == s.size();
}

template <class F>
std::optional<F> ParseFloating(std::string_view text) {
    std::string_view body;
    bool negative = false;
    if (!FloatGrammar(text, body, negative)) return std::nullopt;
    // from_chars wants no '+' in the exponent either; it accepts "e+5", so only the
    // leading sign needs stripping, which FloatGrammar did.
    F value{};
    auto [ptr, ec] = eng::FloatFromChars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is out of range.
        if (!body.empty()) {
            double probe = 0;
            eng::FloatFromChars(body.data(), body.data() + body.size(), probe);
            if (std::fabs(probe) < 1.0) return negative ? -F(0) : F(0);
        }
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    // The sign goes back on here, so "-0" gives negative zero.
    return negative ? -value : value;
}

}  // namespace

std::optional<std::int32_t> ParseInvariantInt(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
        // The limit is one above the largest value so that "-2147483648" gets through. Checking
        // after each digit also keeps `v` far from 64-bit overflow, however long the text is.
        if (v > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    // Catches "2147483648" without a minus, which the loop lets pass.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::optional<float> ParseInvariantFloat(std::string_view text) { return ParseFloating<float>(text); }
std::optional<double> ParseInvariantDouble(std::string_view text) { return ParseFloating<double>(text); }

std::optional<std::int32_t> RoundHalfEvenToInt(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // For 2.5 the remainder is 0.5, giving 2; for 3.5 it is -0.5, giving 4.
    double r = value - std::remainder(value, 1.0);  // remainder rounds the quotient half-to-even
    // Tests the rounded value, since casting an out-of-range double is undefined: 2147483647.5
    // rounds to 2147483648 and is refused.
    if (r < double(std::numeric_limits<std::int32_t>::min()) || r > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

bool ParseInvariantBool(std::string_view text) {
    if (text == "1") return true;
    // The loop below indexes four characters, so the length must be settled first.
    if (text.size() != 4) return false;
    static constexpr char kTrue[] = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

std::string FormatInvariantFloat(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [ptr, ec] = eng::FloatChars(buf, buf + sizeof buf, value);
    // If the conversion fails, both ends are `buf` and the text is empty.
    std::string s(buf, ec == std::errc() ? ptr : buf);
    // to_chars writes "1e+20"; the runtime we mirror writes "1E+20".
    for (char& c : s) if (c == 'e') c = 'E';
    return s;
}

}  // namespace sdk
