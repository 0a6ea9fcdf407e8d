#pragma once
// Numbers into text labels without making a string: the characters are composed in one
// shared buffer of 128 UTF-16 units and handed to the label, which copies them into
// storage it keeps. Updating a counter allocates nothing once the label has held text of
// that length.
//
// The text is prefix, number, postfix. Integers are plain decimal digits with a leading
// '-' for negative values. Floats keep `precision` decimals, truncated, without trailing
// zeros (3.14159 -> 3.14, 2.5 -> 2.5, 2.0 -> 2, -0.004 -> 0). Main thread only; not
// re-entrant. Text that would not fit the buffer is cut at 128 units.
#include <cstdint>
#include <string_view>

#include "platform/ui/text.h"

class LBL_IntegerText {
public:
    static constexpr int kCapacity = 128;

    static void SetText(eng::ui::TextLabel& label, std::int8_t n) { Set(label, static_cast<std::int32_t>(n), {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::int16_t n) { Set(label, static_cast<std::int32_t>(n), {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::uint8_t n) { Set(label, static_cast<std::int32_t>(n), {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::uint16_t n) { Set(label, static_cast<std::int32_t>(n), {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::int32_t n) { Set(label, n, {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::uint32_t n) { Set(label, n, {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::int64_t n) { Set(label, n, {}, {}); }
    static void SetText(eng::ui::TextLabel& label, std::uint64_t n) { Set(label, n, {}, {}); }
    static void SetText(eng::ui::TextLabel& label, float x, int precision = 2) { SetFloat(label, x, {}, {}, precision); }
    static void SetText(eng::ui::TextLabel& label, double x, int precision = 2) { SetFloat(label, x, {}, {}, precision); }

    static void SetText(eng::ui::TextLabel& label, std::int8_t n, std::string_view prefix, std::string_view postfix) { Set(label, static_cast<std::int32_t>(n), prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::int16_t n, std::string_view prefix, std::string_view postfix) { Set(label, static_cast<std::int32_t>(n), prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::uint8_t n, std::string_view prefix, std::string_view postfix) { Set(label, static_cast<std::int32_t>(n), prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::uint16_t n, std::string_view prefix, std::string_view postfix) { Set(label, static_cast<std::int32_t>(n), prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::int32_t n, std::string_view prefix, std::string_view postfix) { Set(label, n, prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::uint32_t n, std::string_view prefix, std::string_view postfix) { Set(label, n, prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::int64_t n, std::string_view prefix, std::string_view postfix) { Set(label, n, prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, std::uint64_t n, std::string_view prefix, std::string_view postfix) { Set(label, n, prefix, postfix); }
    static void SetText(eng::ui::TextLabel& label, float x, std::string_view prefix, std::string_view postfix, int precision = 2) {
        SetFloat(label, x, prefix, postfix, precision);
    }
    static void SetText(eng::ui::TextLabel& label, double x, std::string_view prefix, std::string_view postfix, int precision = 2) {
        SetFloat(label, x, prefix, postfix, precision);
    }

    // The composition, for tests: the text SetText would hand over (valid until the next call).
    static std::u16string_view Compose(std::int64_t n, std::string_view prefix = {}, std::string_view postfix = {});
    static std::u16string_view Compose(std::uint64_t n, std::string_view prefix = {}, std::string_view postfix = {});
    static std::u16string_view Compose(double x, int precision, std::string_view prefix = {}, std::string_view postfix = {});
    static std::u16string_view Compose(float x, int precision, std::string_view prefix = {}, std::string_view postfix = {});

private:
    template <class N>
    static void Set(eng::ui::TextLabel& label, N n, std::string_view prefix, std::string_view postfix);
    template <class F>
    static void SetFloat(eng::ui::TextLabel& label, F x, std::string_view prefix, std::string_view postfix, int precision);
    template <class N>
    static void ComposeInteger(N n, std::string_view prefix, std::string_view postfix);
    template <class F>
    static void ComposeFloat(F x, std::string_view prefix, std::string_view postfix, int precision);
    static void Finish(eng::ui::TextLabel& label);
    static void AppendReversed(std::string_view text);
    static void Append(char16_t c);
    template <class U>
    static void AppendDigits(U magnitude);
    static void Reverse();

    static char16_t arr[kCapacity];
    static int charIndex;
};
