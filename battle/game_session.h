#pragma once
// What one running game keeps from frame to frame and from one battle's scene to the
// next, apart from its objects: owned by its engine (InstallGame makes it), so a second
// engine in the process, an autoplay battle or a replay, starts from nothing as a fresh
// process does.
#include <cstdint>

#include "battle/throwing/throwing_stats.h"
#include "platform/core/engine.h"

class LevelEndScreen;

struct GameSession {
    ThrowingStats throwing;                  // both sides' counters, for the autoplay report
    std::int64_t levelEndCoins = 0;          // coins the level-end screens credited
    eng::Ref<LevelEndScreen> levelEndShown;  // this battle's end, once it came
    bool mainMenuOnLoad = true;              // the next battle scene opens under the main menu
    eng::Vector3 touchPos{0};                // last position read from a touch (x, y)
    bool touchUiGesture[2] = {false, false}; // a gesture begun over the UI, by path: device, editor
    std::uint64_t weaponPickedFrame = 0;     // frame number + 1 of the last weapon pick-up

    // The running engine's session.
    static GameSession& Current() { return eng::PerEngine<GameSession>(); }
};

// A cheap hash of the running battle's state after a frame: every rigid body's pose and
// velocity, every navigation agent's position, both shields' health, the shared random
// source and the coin balance. Two runs of one battle agree frame by frame exactly when
// they play the same; the first frame they differ on is where they parted.
std::uint64_t GameStateHash();
