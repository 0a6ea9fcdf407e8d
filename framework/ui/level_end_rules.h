#pragma once
// The arithmetic of the level-end screens and coin rewards, apart from the screens, so
// that it can be checked on its own.
#include <cstdint>
#include <span>

namespace HalyardNamespace {

// An angle in degrees brought into [-180, 180] by whole turns (190 reads as -170).
float WrapAngle180(float degrees);

// The bonus stick's multiplier. `thresholds` are ascending angles in degrees: the
// multiplier starts at their count + 2 and drops by one for every threshold below the
// stick's absolute angle. With 20, 45, 70: up to 20 gives 5, up to 45 gives 4, up to 70
// gives 3, beyond gives 2. A threshold equal to the angle still counts as reached.
std::int32_t StickMultiplier(std::span<const float> thresholds, float stickAngleDegrees);

// The coins the coin at `index` of `spawnedCoins` carries from a reward of `gainedCoins`:
// the truncated share, and the last coin the rest, so the shares add up to the reward.
std::int32_t CollectedCoinReward(std::int32_t index, std::int32_t spawnedCoins, std::int32_t gainedCoins);

// The stars a win earns for its score, the share of the player's shield left (0 to 1):
// 1 below 40%, 2 below 75%, 3 from 75% on.
std::int32_t StarsForScore(float score);
inline constexpr std::int32_t kMaxStars = 3;

// The level-failed countdown: a fill that runs from 1 to 0 over the timer's length in
// unscaled time, standing still while it is held.
struct LevelFailedCountdown {
    float fill = 1;
    float speed = 0.2f;  // fill per second: 1 / the timer's length

    void Reset(float timerSeconds) {
        fill = 1;
        speed = 1.0f / timerSeconds;
    }
    [[nodiscard]] bool RunOut() const { return fill <= 0; }
    // One frame of `unscaledDelta` seconds; nothing while `running` is false.
    void Advance(float unscaledDelta, bool running);
    // The outline leads the ring by a hair so that its edge shows.
    float OutlineFill() const { return fill + 0.015f < 1 ? fill + 0.015f : 1.0f; }
};

}  // namespace HalyardNamespace
