/*
 * Computes level-end numbers with no engine objects involved; the countdown's fill and speed are
 * the state kept between calls. The stick's raw angle goes through WrapAngle180 before
 * StickMultiplier compares it.
 */
#include "framework/ui/level_end_rules.h"

#include <algorithm>
#include <cmath>

namespace HalyardNamespace {

float WrapAngle180(float degrees) {
    float a = std::fmod(degrees, 360.0f);  // (-360, 360), exact
    if (a > 180.0f) a -= 360.0f;
    else if (a < -180.0f) a += 360.0f;
    return a;
}

std::int32_t StickMultiplier(std::span<const float> thresholds, float stickAngleDegrees) {
    const float angle = std::fabs(stickAngleDegrees);
    std::int32_t multiplier = static_cast<std::int32_t>(thresholds.size()) + 2;
    for (float threshold : thresholds) {
        // Stopping here is right only for ascending thresholds; an unsorted list would miss later
        // drops.
        if (threshold >= angle) break;
        --multiplier;
    }
    return multiplier;
}

std::int32_t CollectedCoinReward(std::int32_t index, std::int32_t spawnedCoins, std::int32_t gainedCoins) {
    if (spawnedCoins < 1) return 0;
    const std::int32_t share = gainedCoins / spawnedCoins;  // truncated toward zero
    // 100 coins over 30 pieces: share 3, and the last piece carries 100 - 3 * 29 = 13.
    if (index == spawnedCoins - 1) return gainedCoins - share * (spawnedCoins - 1);
    return share;
}

void LevelFailedCountdown::Advance(float unscaledDelta, bool running) {
    if (!running) return;
    fill = std::max(0.0f, fill - speed * unscaledDelta);
}

std::int32_t StarsForScore(float score) {
    if (!(score >= 0.4f)) return 1;  // NaN too: a win earns at least one
    return score < 0.75f ? 2 : 3;
}

}  // namespace HalyardNamespace
