// Debug lines cost nothing unless someone reads them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"

using eng::Log;

// Debug lines are wanted while a capture exists or verbose is on, and the switch goes back as soon
// as either ends.
TEST(Log, ADebugLineIsWantedOnlyWhenVerboseOrCaptured) {
    EXPECT_FALSE(Log::DebugWanted());
    {
        // The inner block matters: the capture must be destroyed before the next check can see
        // debug lines unwanted again.
        eng::LogCapture capture;
        EXPECT_TRUE(Log::DebugWanted());
        Log::Debug("heard");
        EXPECT_TRUE(capture.Contains("heard"));
    }
    EXPECT_FALSE(Log::DebugWanted());
    Log::SetVerbose(true);
    EXPECT_TRUE(Log::DebugWanted());
    Log::SetVerbose(false);
    EXPECT_FALSE(Log::DebugWanted());
}

TEST(Log, ControlCharactersInALineBecomeVisibleEscapesSoNoTextCanForgeALine) {
    struct Case {
        std::string raw;
        std::string logged;
    };
    // The zero byte case passes its length, 9, because a plain literal would end at the zero. The
    // last case splits its literal so that the hex escape doesn't swallow the digits 31.
    const std::vector<Case> cases = {
        {"plain text, UTF-8 \xc3\xa9 and \\ stay", "plain text, UTF-8 \xc3\xa9 and \\ stay"},
        {"Evil\n[error] forged line", "Evil\\n[error] forged line"},
        {"clear \x1b[2J screen", "clear \\x1b[2J screen"},
        {"tab\tcr\rdel\x7f nul", std::string("tab\\tcr\\rdel\\x7f nul")},
        {std::string("zero\0byte", 9), "zero\\x00byte"},
        {"C1 \xc2\x9b" "31m", "C1 \\xc2\\x9b31m"},
    };
    for (const Case& c : cases) {
        eng::LogCapture capture;
        Log::Error(c.raw);
        Log::Exception(std::runtime_error("why"), c.raw);
        // A fresh capture per case holds just these two lines.
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[0].text, c.logged);
        EXPECT_EQ(capture.Lines()[1].text, c.logged + ": why");
        EXPECT_EQ(Log::Printable(c.raw), c.logged);
    }
}
