#pragma once
// The "Drag to aim, release to throw" line under the catapult. It shows in a player's
// first battles only: once they have thrown kThrowsToLearn times (counted in the
// preferences, so across battles and runs) it stays hidden for good.
#include "platform/core/engine.h"

class DragHint : public eng::Component {
public:
    static constexpr const char* kThrowsKey = "player_throws";
    static constexpr int kThrowsToLearn = 5;

    // One more throw of the player's.
    static void CountThrow();
    // The player has not yet thrown often enough to know how.
    static bool Wanted();

public:
    void OnActivated() override;
};
