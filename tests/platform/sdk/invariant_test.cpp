/*
 * Runs tables of text through number and bool parsing that doesn't depend on the locale. Bad input
 * gives nullopt from the number parsers and false from the bool one. Rounding and float formatting
 * are checked beside them, with formatting tied back to parsing by a round trip.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/sdk/invariant.h"

using namespace sdk;

TEST(InvariantParse, IntegersAllowWhiteSpaceAndASignOnly) {
    struct Case { const char* text; std::optional<int> want; };
    // The lowest int is written as a subtraction because the literal 2147483648 doesn't fit an
    // int. One past either tested limit must give nullopt, not a wrapped value.
    const Case cases[] = {
        {"12", 12}, {" 12 ", 12}, {"\t-7\r\n", -7}, {"+3", 3}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483648", std::nullopt}, {"99999999999", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {"+", std::nullopt}, {"1 2", std::nullopt},
        {"2.5", std::nullopt}, {"0x10", std::nullopt}, {"1,000", std::nullopt}, {"abc", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInvariantInt(c.text), c.want) << '"' << c.text << '"';
}

TEST(InvariantParse, FloatsAllowPointAndExponentButNoLocaleOrHex) {
    struct Case { const char* text; std::optional<float> want; };
    // The two ends of the range differ: 1e-50 is too small for a float and becomes 0, while 1e40
    // is too large and is refused.
    const Case cases[] = {
        {"2.5", 2.5f}, {" -0.25 ", -0.25f}, {"1e3", 1000.0f}, {"1E+2", 100.0f}, {"5.", 5.0f}, {".5", 0.5f},
        {"+1.5e-1", 0.15f}, {"7", 7.0f}, {"1e-50", 0.0f},
        {"2,5", std::nullopt}, {"1e", std::nullopt}, {".", std::nullopt}, {"0x1p3", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e40", std::nullopt}, {"", std::nullopt},
        {"1.2.3", std::nullopt}, {"1 .5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInvariantFloat(c.text), c.want) << '"' << c.text << '"';
}

TEST(InvariantParse, RoundingSendsExactHalvesToTheEvenNeighbour) {
    struct Case { double v; std::optional<int> want; };
    // 2.5 goes down to 2 and 3.5 up to 4, while 2.4999 and 2.5001 go to the nearer side. The last
    // two, 3e9 and infinity, have no int to round to.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3},
                          {-0.4, 0}, {3e9, std::nullopt}, {1.0 / 0.0, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEvenToInt(c.v), c.want) << c.v;
}

TEST(InvariantParse, BoolTextIsTrueInAnyCaseOrOne) {
    for (const char* t : {"true", "TRUE", "True", "tRuE", "1"}) EXPECT_TRUE(ParseInvariantBool(t)) << t;
    // Unlike the number parsers, this one trims no white space, and of the numbers it takes only
    // the exact text "1".
    for (const char* t : {"yes", " true", "true ", "1.0", "01", "false", "", "2", "truth"}) EXPECT_FALSE(ParseInvariantBool(t)) << t;
}

TEST(InvariantParse, FloatsFormatAsTheShortestRoundTrip) {
    EXPECT_EQ(FormatInvariantFloat(2.5f), "2.5");
    EXPECT_EQ(FormatInvariantFloat(5.0f), "5");
    // 0.1f is not exactly 0.1; the format stops at the fewest digits that read back as the same
    // float.
    EXPECT_EQ(FormatInvariantFloat(0.1f), "0.1");
    EXPECT_EQ(FormatInvariantFloat(1e20f), "1E+20");
    EXPECT_EQ(ParseInvariantFloat(FormatInvariantFloat(0.3f)), 0.3f);
}
