/*
 * Checks that Haptics keeps its on/off flag in Prefs, and that with no controller each feedback
 * call leaves one debug line, or none when muted.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/sdk/haptics.h"
#include "tests/support/test_engine.h"

using namespace sdk;

TEST(Haptics, VibrationIsOnByDefaultAndTheFlagIsStoredUnderItsOwnKey) {
    sftest::TestEngine engine;
    Haptics::Initialize();  // headless: no controller subsystem
    EXPECT_TRUE(Haptics::VibrationEnabled());
    Haptics::SetVibrationEnabled(false);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(eng::Prefs::GetInt("HapticsEnabled", -1), 0);
    EXPECT_FALSE(eng::Prefs::Dirty());  // flushed at once
    EXPECT_FALSE(Haptics::VibrationEnabled());
}

TEST(Haptics, OnlyAStoredOneMeansOn) {
    for (int stored : {0, 2, 1}) {
        sftest::TestEngine engine;
        // Written straight to Prefs, because the setter takes a bool and has no way to store a 2.
        eng::Prefs::SetInt("HapticsEnabled", stored);
        EXPECT_EQ(Haptics::VibrationEnabled(), stored == 1) << stored;
    }
}

TEST(Haptics, EachFeedbackKindLogsADebugLineWithoutAControllerAndNothingWhenMuted) {
    sftest::TestEngine engine;
    eng::LogCapture log;
    Haptics::Selection();
    Haptics::Success();
    Haptics::Warning();
    Haptics::MediumImpact();
    EXPECT_EQ(log.Count(eng::LogLevel::Debug), 4);
    EXPECT_TRUE(log.Contains("Haptics: selection"));
    EXPECT_TRUE(log.Contains("Haptics: success"));
    EXPECT_TRUE(log.Contains("Haptics: warning"));
    EXPECT_TRUE(log.Contains("Haptics: medium impact"));
    // Cleared before muting, so the count of zero covers the SetVibrationEnabled call as well as
    // the muted feedback.
    log.Clear();
    Haptics::SetVibrationEnabled(false);
    Haptics::Success();
    EXPECT_EQ(log.Lines().size(), 0u);
}
