/*
 * Composes a number with its prefix and postfix from the last character to the first in one static
 * buffer, then reverses the buffer once. Working from the end lets digits be stored as division by
 * ten yields them, without counting them beforehand. ComposeInteger and ComposeFloat leave the
 * text in arr and its length in charIndex; Finish passes it to a label and Take returns a view of
 * it. Both then set the length back to zero, and the next composition overwrites the characters.
 */
#include "framework/ui/integer_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

char16_t LBL_IntegerText::arr[LBL_IntegerText::kCapacity];
int LBL_IntegerText::charIndex = 0;

void LBL_IntegerText::Append(char16_t c) {
    // A unit beyond the capacity is dropped. As the end of the text is written first, a text that
    // is too long loses its front: the prefix goes before the digits do.
    if (charIndex < kCapacity) arr[charIndex++] = c;
}

// The UTF-16 units of `text`, last first (the buffer is filled back to front).
void LBL_IntegerText::AppendReversed(std::string_view text) {
    // UTF-8 is decoded forwards into this local array and then appended from the last unit to the
    // first, so that Reverse restores the reading order, surrogate pairs included.
    char16_t units[kCapacity];
    int n = 0;
    // One pass can write two units, so the loop stops while there is still room for a pair.
    for (std::size_t i = 0; i < text.size() && n < kCapacity - 1;) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp = b;
        // The lead byte tells how many continuation bytes follow, each adding six bits. For E2 82
        // AC extra is 2, the mask leaves 2, and the two further bytes make it 0x20AC.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra) cp = b & (0x3F >> extra);
        for (++i; extra > 0 && i < text.size(); --extra, ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 becomes 0xD83D, 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            units[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            units[n++] = static_cast<char16_t>(cp);
        }
    }
    while (n > 0) Append(units[--n]);
}

template <class U>
void LBL_IntegerText::AppendDigits(U magnitude) {
    // The loop below writes nothing for zero, so its single digit is written here.
    if (magnitude == 0) {
        Append(u'0');
        return;
    }
    // Lowest digit first: 305 is stored as 5, 0, 3.
    for (; magnitude != 0; magnitude /= 10) Append(static_cast<char16_t>(u'0' + magnitude % 10));
}

void LBL_IntegerText::Reverse() { std::reverse(arr, arr + charIndex); }

template <class N>
void LBL_IntegerText::ComposeInteger(N n, std::string_view prefix, std::string_view postfix) {
    using U = std::make_unsigned_t<N>;
    // The parts go in backwards: -42 with prefix "x" and postfix "%" is stored as "%24-x" and
    // reversed to "x-42%".
    charIndex = 0;
    AppendReversed(postfix);
    if constexpr (std::is_signed_v<N>) {
        // The magnitude in the unsigned type: even the most negative value has one.
        const U magnitude = n < 0 ? static_cast<U>(U(0) - static_cast<U>(n)) : static_cast<U>(n);
        AppendDigits(magnitude);
        if (n < 0) Append(u'-');
    } else {
        AppendDigits(n);
    }
    AppendReversed(prefix);
    Reverse();
}

template <class F>
void LBL_IntegerText::ComposeFloat(F x, std::string_view prefix, std::string_view postfix, int precision) {
    using U = std::conditional_t<std::is_same_v<F, float>, std::uint32_t, std::uint64_t>;
    charIndex = 0;
    AppendReversed(postfix);
    bool negative = x < 0;
    const F a = std::fabs(x);
    // Truncated toward zero; beyond the whole part's type it stays at its largest value.
    constexpr F limit = static_cast<F>(std::numeric_limits<U>::max());
    // The limit rounds up to 2^32 or 2^64 in F, so a value that fails the >= test fits into U. The
    // self-comparison is false only for NaN, whose whole part is taken as 0.
    const U whole = !(a == a) ? U(0) : a >= limit ? std::numeric_limits<U>::max() : static_cast<U>(a);
    // The decimals are written straight into arr without Append's capacity check, so their count
    // is held to the space that is left. A negative precision counts as 0.
    precision = std::clamp(precision, 0, kCapacity - charIndex);
    const int start = charIndex;
    bool anyDigit = false;
    int zeros = 0;  // zero digits since the last non-zero one
    if (precision >= 1) {
        F rest = a - static_cast<F>(whole);
        for (int i = 0; i < precision; ++i) {
            const F y = std::fabs(rest) * 10;
            const int digit = std::clamp(static_cast<int>(y), 0, 9);
            // Decimals come out highest first, the opposite of the buffer's order, so they fill
            // their reserved range from its top down.
            arr[start + precision - 1 - i] = static_cast<char16_t>(u'0' + digit);  // first digit at the highest place
            if (digit == 0) {
                ++zeros;
            } else {
                zeros = 0;
                anyDigit = true;
            }
            rest = y - static_cast<F>(digit);
        }
    }
    if (anyDigit) {
        // The trailing zeros sit in the lowest places: the kept digits move down over them.
        const int kept = precision - zeros;
        // For 2.5 with precision 2 the range holds "05" and zeros is 1; the 5 moves down to the
        // start, and with the point and the 2 the buffer reads "5.2". Each source lies above its
        // target, so copying upwards overwrites nothing still needed.
        for (int k = 0; k < kept; ++k) arr[start + k] = arr[start + zeros + k];
        charIndex = start + kept;
        Append(u'.');
    } else {
        // With no decimal left there is no point either, and a value cut to zero loses its sign:
        // -0.5 with precision 0 gives "0".
        charIndex = start;
        if (whole == 0) negative = false;
    }
    AppendDigits(whole);
    if (negative) Append(u'-');
    AppendReversed(prefix);
    Reverse();
}

void LBL_IntegerText::Finish(eng::ui::TextLabel& label) {
    label.SetText(arr, 0, charIndex);
    charIndex = 0;
}

template <class N>
void LBL_IntegerText::Set(eng::ui::TextLabel& label, N n, std::string_view prefix, std::string_view postfix) {
    ComposeInteger(n, prefix, postfix);
    Finish(label);
}

template <class F>
void LBL_IntegerText::SetFloat(eng::ui::TextLabel& label, F x, std::string_view prefix, std::string_view postfix, int precision) {
    ComposeFloat(x, prefix, postfix, precision);
    Finish(label);
}

// The template bodies are visible only here, so the header's SetText overloads link against these
// instantiations. The 8 and 16 bit integers are widened to int32 first and need none of their own.
template void LBL_IntegerText::Set(eng::ui::TextLabel&, std::int32_t, std::string_view, std::string_view);
template void LBL_IntegerText::Set(eng::ui::TextLabel&, std::uint32_t, std::string_view, std::string_view);
template void LBL_IntegerText::Set(eng::ui::TextLabel&, std::int64_t, std::string_view, std::string_view);
template void LBL_IntegerText::Set(eng::ui::TextLabel&, std::uint64_t, std::string_view, std::string_view);
template void LBL_IntegerText::SetFloat(eng::ui::TextLabel&, float, std::string_view, std::string_view, int);
template void LBL_IntegerText::SetFloat(eng::ui::TextLabel&, double, std::string_view, std::string_view, int);

namespace {
// The view takes its length before the counter is cleared. It points into the shared buffer and
// owns nothing.
std::u16string_view Take(const char16_t* arr, int& charIndex) {
    std::u16string_view v(arr, static_cast<std::size_t>(charIndex));
    charIndex = 0;
    return v;
}
}  // namespace

std::u16string_view LBL_IntegerText::Compose(std::int64_t n, std::string_view prefix, std::string_view postfix) {
    ComposeInteger(n, prefix, postfix);
    return Take(arr, charIndex);
}
std::u16string_view LBL_IntegerText::Compose(std::uint64_t n, std::string_view prefix, std::string_view postfix) {
    ComposeInteger(n, prefix, postfix);
    return Take(arr, charIndex);
}
std::u16string_view LBL_IntegerText::Compose(double x, int precision, std::string_view prefix, std::string_view postfix) {
    ComposeFloat(x, prefix, postfix, precision);
    return Take(arr, charIndex);
}
std::u16string_view LBL_IntegerText::Compose(float x, int precision, std::string_view prefix, std::string_view postfix) {
    ComposeFloat(x, prefix, postfix, precision);
    return Take(arr, charIndex);
}
