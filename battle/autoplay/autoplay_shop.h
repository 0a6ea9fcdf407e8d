#pragma once
// The scripted player's visits to the shop between battles. From the main menu it taps the
// shop button, a tab, an item it can afford (or RANDOM UNLOCK), BUY, waits for a random
// unlock and the rank bar to finish, and taps the close button, all by scripted touches,
// leaving the main menu up for PLAY.
#include <cstdint>
#include <functional>
#include <random>

#include "platform/core/engine.h"

class AutoplayShopper {
public:
    explicit AutoplayShopper(std::uint32_t seed) : rng_(seed) {}

    // Whether a visit is due before this battle: now and then, and only when the balance
    // buys something.
    bool Due();
    // One visit, running frames through `frame` (one engine frame each call). Answers the
    // number of items bought (0 or 1).
    int Visit(eng::Engine& engine, const std::function<void()>& frame, float frameTime);

private:
    std::mt19937 rng_;
};
