// Debug lines cost nothing unless someone reads them.
#include <gtest/gtest.h>

#include "platform/core/log.h"

using eng::Log;

TEST(Log, ADebugLineIsWantedOnlyWhenVerboseOrCaptured) {
    EXPECT_FALSE(Log::DebugWanted());
    {
        // A live capture is enough to make debug lines wanted. It hangs on the inner scope, whose
        // end must switch them off again before the next check.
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
