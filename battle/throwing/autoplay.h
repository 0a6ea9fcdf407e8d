#pragma once
// A scripted player for headless runs: it plays battles back to back through the input
// layer as a person would (touch down, drag, release), throwing at a weapon when one
// lies in the arena and otherwise at the AI's side, then taps Continue or Retry. Now and
// then, before a battle, it visits the shop and buys an item it can afford.
//
//     InstallGame(engine, runtime);   // battle/runtime.h: before Boot
//     engine.Boot();                  // loads scene 0, the battle
//     RunAutoplay(engine, options);   // prints progress and the closing table
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"

struct AutoplayOptions {
    int battles = 20;
    std::uint32_t seed = 1;             // the player's own choices (the engine has its own seed)
    std::string reportFile;             // JSON report; empty: none
    bool progress = true;               // one line per battle on stdout
    double traceEvery = 0;              // > 0: a state line (shields, rosters) every that many seconds
    double maxBattleSeconds = 600;      // a battle running longer is reported stuck
    float frameTime = 1.0f / 60.0f;
    std::function<void()> afterFrame;   // runs after every frame (frame capture, time limits)
    bool stayOnLevel = false;           // restart after a win too: every battle plays the same level
    std::uint32_t engineSeed = 1;       // the run's --seed, for the report
    std::string device;                 // the device profile, for the report
};

struct AutoplayReport {
    // One battle: who won ("player", "ai"), or "stuck", or "cut short" when the run
    // ended first; its length from the first throw; the capsules each side launched and
    // the soldiers both sides' capsules let out.
    struct Battle {
        std::string winner;
        double seconds = 0;
        int playerThrows = 0, aiThrows = 0;
        int soldiers = 0;
        int level = 0;  // "LEVEL n" it was played at (from 1)
        int itemsBought = 0;  // on the shop visit before it
    };
    int battles = 0;
    int playerWins = 0;
    int aiWins = 0;
    int stuck = 0;
    int cutShort = 0;                           // ended by --seconds or --frames, not by a fallen shield
    double medianSeconds = 0;                   // of the battles a shield ended (0 when none did)
    std::uint32_t seed = 1;
    std::string device;
    std::vector<Battle> perBattle;
    std::map<std::string, int> soldiersByGun;   // by GunType name
    std::map<std::string, int> weaponsTaken;    // by Weapon.WeaponType name
    double speedup = 0;                         // simulated time / wall time
    std::vector<double> battleSeconds;          // each battle, in order (stuck ones at the limit)
    std::string results;                        // each battle: 'P' player won, 'A' AI won, 'S' stuck, 'C' cut short
    int throws = 0;                             // releases made by the scripted player
    int fallbackClicks = 0;                     // end buttons the UI did not take
    std::int64_t coinsEarned = 0;               // level rewards credited during the run
    std::int64_t coinsBalance = 0;              // the shop's balance at the end
    int levelsReached = 0;                      // the highest level played ("LEVEL n", from 1)
    int itemsBought = 0;                        // shop items bought on visits between battles

    std::string Table() const;
    std::string Json() const;  // the keys of the report file
};

// A scripted tap of a finger (down at the next frame, up two frames later) at the middle of
// a UI object's rectangle, as a person presses a button. Nothing when it has no rectangle.
void TapUiObject(eng::Engine& engine, const eng::SceneObject& object);

// Plays `options.battles` battles on a booted engine. Returns 0, or 1 when the scene never
// became a battle or the report file could not be written.
int RunAutoplay(eng::Engine& engine, const AutoplayOptions& options, AutoplayReport* report = nullptr);
