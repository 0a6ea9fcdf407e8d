/*
 * Checks the text LBL_IntegerText composes for integers and floating-point numbers, its cut at a
 * fixed capacity, and that writing numbers into a label stops allocating once the label is warm.
 * The composing tests run from tables and compare through a helper that narrows the UTF-16 result
 * to bytes. The label test needs a running test engine and the UI types registered before it can
 * add a TextLabel to an object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "framework/ui/integer_text.h"
#include "platform/ui/ui.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_engine.h"

namespace {
std::string Utf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out.push_back(static_cast<char>(c));  // the cases are ASCII
    return out;
}
}  // namespace

TEST(IntegerText, IntegersComposePrefixDigitsAndPostfix) {
    struct Case {
        std::int64_t n;
        const char* prefix;
        const char* postfix;
        const char* text;
    };
    // The minimum has no positive counterpart in 64 bits, so negating it before taking digits
    // would overflow.
    const Case cases[] = {
        {0, "", "", "0"},
        {-45, "", "", "-45"},
        {3, "x", " CLAIM", "x3 CLAIM"},
        {40, "", "%", "40%"},
        {1234567890123, "", "", "1234567890123"},
        {-1, "Score: ", "", "Score: -1"},
        {std::numeric_limits<std::int64_t>::max(), "", "", "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "", "", "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8(LBL_IntegerText::Compose(c.n, c.prefix, c.postfix)), c.text) << c.n;
    // This value lies above the signed maximum; passed through a signed type it would come out as
    // -1.
    EXPECT_EQ(Utf8(LBL_IntegerText::Compose(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
}

TEST(IntegerText, FloatsAreTruncatedWithoutTrailingZeros) {
    struct Case {
        double x;
        int precision;
        const char* text;
    };
    // Digits past the precision are dropped, not rounded: 0.999 at two digits gives 0.99, where
    // rounding would give 1. A value cut to zero loses its sign as well, so -0.004 reads 0.
    const Case cases[] = {
        {3.14159, 2, "3.14"}, {2.5, 2, "2.5"},  {2.0, 2, "2"},   {-0.5, 2, "-0.5"}, {-0.004, 2, "0"},
        {0.999, 2, "0.99"},   {10.05, 1, "10"}, {-7.25, 0, "-7"}, {12.5, 3, "12.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(LBL_IntegerText::Compose(c.x, c.precision)), c.text) << c.x << " double";
        EXPECT_EQ(Utf8(LBL_IntegerText::Compose(static_cast<float>(c.x), c.precision)), c.text) << c.x << " float";
    }
}

TEST(IntegerText, TextThatDoesNotFitIsCutAtTheBufferInsteadOfOverrunningIt) {
    const std::string longPostfix(200, 'z');
    // One digit and 200 letters make 201 characters, so the capacity has to stay below that for a
    // cut to happen.
    const auto s = LBL_IntegerText::Compose(std::int64_t{7}, "", longPostfix);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(LBL_IntegerText::kCapacity));
}

TEST(IntegerText, ALabelUpdatedWithNumbersAllocatesNothingOnceWarm) {
    sftest::TestEngine e;
    eng::ui::RegisterUiTypes();
    eng::SceneObject* o = eng::CreateObject("Counter");
    auto* label = o->AddComponent<eng::ui::TextLabel>();
    LBL_IntegerText::SetText(*label, std::int64_t{-123456789}, "x", " CLAIM");  // warms the label's storage
    EXPECT_EQ(label->Text(), "x-123456789 CLAIM");
    // Counting starts after the 17-character warm-up text. The longest text in the loop, "x999
    // CLAIM", has 10 characters and fits the storage already there.
    sftest::AllocationScope scope;
    for (std::int32_t n = 0; n < 1000; ++n) LBL_IntegerText::SetText(*label, n, "x", " CLAIM");
    LBL_IntegerText::SetText(*label, 2.5f);
    // An 8-bit value has to print as a number and not as a character code.
    LBL_IntegerText::SetText(*label, std::uint8_t{200});
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(label->Text(), "200");
}
