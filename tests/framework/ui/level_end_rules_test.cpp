// The arithmetic behind the level-end screens and coin rewards.
#include <gtest/gtest.h>

#include <cmath>

#include <numeric>
#include <vector>

#include "framework/ui/level_end_rules.h"

using namespace HalyardNamespace;

namespace {

// Checks the rules as plain functions and one small struct, with no UI host and no frames to run.
// The cases are tables of inputs and expected results, chosen to sit on the thresholds and just
// beside them. The screen tests rely on the same numbers for the stick, the coin shares, the
// countdown and the stars.
struct StickCase {
    float angle;
    std::int32_t multiplier;
};

TEST(StickMultiplier, FollowsTheThresholdTableIncludingExactThresholdsAndWrappedAngles) {
    const std::vector<float> thresholds{20, 45, 70};
    // A threshold still belongs to the inner segment: 20 gives 5 and 20.01 gives 4. The sign of
    // the angle does not matter. The result is 2 plus the number of thresholds not yet passed, so
    // 45.5 leaves only the 70 and gives 3.
    const StickCase cases[] = {
        {0, 5},     {19.9f, 5}, {20, 5},  {-20, 5},  {20.01f, 4}, {-30, 4}, {45, 4},
        {45.5f, 3}, {70, 3},    {-70, 3}, {70.5f, 2}, {179, 2},   {-180, 2},
    };
    for (const StickCase& c : cases) EXPECT_EQ(StickMultiplier(thresholds, c.angle), c.multiplier) << "angle " << c.angle;
    // Transforms read their angles back in [0, 360): past 180 the stick leans the other way.
    EXPECT_EQ(StickMultiplier(thresholds, WrapAngle180(350)), 5) << "350 is -10";
    EXPECT_EQ(StickMultiplier(thresholds, WrapAngle180(330)), 4) << "330 is -30";
    EXPECT_EQ(StickMultiplier(thresholds, WrapAngle180(190)), 2) << "190 is -170";
    EXPECT_EQ(StickMultiplier({}, 10), 2) << "no thresholds: the base multiplier";
}

TEST(WrapAngle180, BringsAnyAngleIntoTheHalfTurnEitherSide) {
    EXPECT_FLOAT_EQ(WrapAngle180(190), -170);
    EXPECT_FLOAT_EQ(WrapAngle180(-190), 170);
    // Both ends of the range stay as they are, so 180 and -180 are not folded into one.
    EXPECT_FLOAT_EQ(WrapAngle180(180), 180);
    EXPECT_FLOAT_EQ(WrapAngle180(-180), -180);
    EXPECT_FLOAT_EQ(WrapAngle180(720 + 30), 30);
    // More than one turn is taken off: -1050 + 3 * 360 = 30.
    EXPECT_FLOAT_EQ(WrapAngle180(-1050), 30);
    EXPECT_FLOAT_EQ(WrapAngle180(359.5f), -0.5f);
}

TEST(CollectedCoinReward, SharesOfOneRewardAddUpToExactlyTheRewardWhateverTheRounding) {
    EXPECT_EQ(CollectedCoinReward(0, 3, 10), 3);
    EXPECT_EQ(CollectedCoinReward(1, 3, 10), 3);
    EXPECT_EQ(CollectedCoinReward(2, 3, 10), 4);
    for (int spawned : {1, 2, 3, 7, 16, 30, 31}) {
        // Covers rewards smaller than the number of coins, where some coins carry 0, and negative
        // ones, where the shares must still add up.
        for (int gained : {0, 1, 5, 29, 30, 31, 100, 401, 999983, -7, -50}) {
            int sum = 0;
            for (int i = 0; i < spawned; ++i) sum += CollectedCoinReward(i, spawned, gained);
            EXPECT_EQ(sum, gained) << spawned << " coins for " << gained;
        }
    }
    EXPECT_EQ(CollectedCoinReward(0, 0, 10), 0) << "no coins carry nothing";
}

TEST(LevelFailedCountdown, RunsOutOverTheTimerAndStandsStillWhileHeld) {
    LevelFailedCountdown c;
    c.Reset(5);
    EXPECT_FLOAT_EQ(c.fill, 1);
    EXPECT_FLOAT_EQ(c.OutlineFill(), 1) << "the outline never passes full";
    // Sixty steps of 1/60 s use up 1 s of 5, leaving 0.8. The outline runs 0.015 ahead of the fill
    // and is capped at 1.
    for (int i = 0; i < 60; ++i) c.Advance(1.0f / 60.0f, true);
    EXPECT_NEAR(c.fill, 0.8f, 1e-4f);
    EXPECT_NEAR(c.OutlineFill(), 0.815f, 1e-4f);
    for (int i = 0; i < 600; ++i) c.Advance(1.0f / 60.0f, false);
    EXPECT_NEAR(c.fill, 0.8f, 1e-4f) << "held: no progress";
    EXPECT_FALSE(c.RunOut());
    int frames = 0;
    // The limit of 1000 frames turns a countdown that never ends into a failed check, not a
    // hanging test.
    while (!c.RunOut() && frames < 1000) {
        c.Advance(1.0f / 60.0f, true);
        ++frames;
    }
    EXPECT_NEAR(frames, 240, 1) << "the remaining 4 s";
    EXPECT_EQ(c.fill, 0) << "never below 0";
    c.Reset(0);
    // A step of 0 against a timer of 0 is the case where a plain division would give NaN.
    c.Advance(0, true);
    EXPECT_TRUE(c.RunOut()) << "a zero timer runs out at once";
}

TEST(StarsForScore, OneBelowFortyPercentTwoBelowSeventyFiveThreeFromThere) {
    struct Case {
        float score;
        std::int32_t stars;
    };
    // Scores outside 0 to 1 fall to the nearest end. NaN compares false with every threshold and
    // has to come out as one star.
    const Case cases[] = {{0, 1}, {0.39f, 1}, {0.4f, 2}, {0.55f, 2}, {0.749f, 2}, {0.75f, 3}, {1, 3}, {-1, 1}, {2, 3}, {std::nanf(""), 1}};
    for (const Case& c : cases) EXPECT_EQ(StarsForScore(c.score), c.stars) << c.score;
}

}  // namespace
