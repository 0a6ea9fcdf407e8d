#pragma once
// A scripted player for headless runs: it plays battles through the input layer as a
// person would (touch down, drag, release), throwing at a weapon when one lies in the
// arena and otherwise at the AI's side, then taps the level-end screen's button. Now and
// then, before a battle, it visits the shop and buys an item it can afford.
//
// A run is a sequence of battles; battle i takes its seeds from the run's seed and i
// (AutoplaySeeds). Two ways to play them:
//  - RunAutoplayBattles: every battle on a fresh engine from the player data the run
//    started with, so battle i is the same whichever battles run before it, in this
//    process or another one; shards of a run merge into the run's report. The app plays
//    this way.
//  - RunAutoplay: back to back on one booted engine, as a person plays on: the level,
//    coins and items of one battle carry into the next. Tests look at the engine after.
//
//     InstallGame(engine, runtime);   // battle/runtime.h: before Boot
//     engine.Boot();                  // loads scene 0, the battle
//     RunAutoplay(engine, options);   // prints progress and the closing table
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "battle/autoplay/autoplay_report.h"
#include "platform/core/engine.h"

struct AutoplayOptions {
    int battles = 20;
    int firstBattle = 0;                // the run's battles firstBattle .. firstBattle + battles - 1
    std::uint32_t seed = 1;             // the run's seed (--seed): each battle's seeds come from it
    std::string reportFile;             // JSON report; empty: none
    // RunAutoplayBattles: every battle's analytics lines, in battle order; empty: none kept.
    std::string analyticsFile;
    bool progress = true;               // one line per battle on stdout
    double traceEvery = 0;              // > 0: a state line (shields, rosters) every that many seconds
    double maxBattleSeconds = 600;      // a battle running longer is reported stuck
    float frameTime = 1.0f / 60.0f;
    std::function<void()> afterFrame;   // runs after every frame (frame capture, time limits)
    // Runs once a battle's level-end card shows whole (after a fallen shield, before its
    // button is pressed), with its row so far: the run's last picture is taken there.
    std::function<void(const AutoplayReport::Battle&)> atEndCard;
    // Runs after each battle with its row, before the next battle's engine is made.
    std::function<void(const AutoplayReport::Battle&)> afterBattle;
    // RunAutoplayBattles: runs once after the last battle, while its engine (and renderer,
    // which holds the last frame) still lives.
    std::function<void()> atRunEnd;
    int level = -1;                     // >= 0: every battle plays this level (restart after a win too)
    std::string device;                 // the device profile, for the report
    std::string ads;                    // the ad network's options, for the report
};

// The seeds of battle `index` of a run seeded `runSeed`: its engine's random source, the
// scripted player's choices, and the shopper's.
struct AutoplaySeeds {
    std::uint32_t engine = 0, player = 0, shopper = 0;
};
AutoplaySeeds SeedsOfBattle(std::uint32_t runSeed, int index);

// A scripted tap of a finger (down at the next frame, up two frames later) at the middle of
// a UI object's rectangle, as a person presses a button. Nothing when it has no rectangle.
void TapUiObject(eng::Engine& engine, const eng::SceneObject& object);

// Plays `options.battles` battles back to back on a booted engine. Returns 0, or 1 when
// the scene never became a battle or the report file could not be written.
int RunAutoplay(eng::Engine& engine, const AutoplayOptions& options, AutoplayReport* report = nullptr);

// Battle `index`'s engine: not yet booted, its random source seeded `engineSeed`, its
// player data folder `dataDir`, which holds a copy of the run's starting player data.
struct BattleEngineSetup {
    int index = 0;
    std::uint32_t engineSeed = 0;
    std::filesystem::path dataDir;
};
// Makes that engine (the game installed); null when it could not (it said why).
using AutoplayEngineMaker = std::function<std::unique_ptr<eng::Engine>(const BattleEngineSetup&)>;

// Plays the run's battles options.firstBattle ... each on its own engine from `make`,
// booted on a copy of the player data in `playerData` (which the run leaves as it was:
// what the battles win or buy is reported, not kept). A starting file the game would
// refuse is said once, under its own name, and left out of the copies. The copies live in
// a scratch folder under the temporary folder, removed after the last engine has gone.
// Returns as RunAutoplay does.
int RunAutoplayBattles(const AutoplayEngineMaker& make, const std::filesystem::path& playerData, const AutoplayOptions& options,
                       AutoplayReport* report = nullptr);
// The starting player data of a run, checked as RunAutoplayBattles checks it (a damaged file
// said once and left out), written into `to` (made when missing) with the navigation bakes
// cached there: worker processes start from it. False (said) when it could not be written.
bool CopyStartingPlayerData(const std::filesystem::path& from, const std::filesystem::path& to);
