#pragma once
// Replays in the executable: --record FILE writes a run's replay; a game that is not the
// scripted player also keeps "last-battle.replay" in its data folder, rewritten whenever
// a battle starts and when the game ends, so a player's bug report can carry it;
// --replay FILE plays one back in any mode.
#include <filesystem>
#include <memory>
#include <string>

#include "app/options.h"
#include "battle/replay.h"
#include "platform/core/engine.h"

namespace shieldfall {

constexpr const char* kLastBattleReplay = "last-battle.replay";

// What a run was given, for its replay's header.
ReplayFile ReplayHeader(const Options& options, const eng::Engine& engine, const std::string& version, bool autoplay);

// A game's recording: --record's file, and the data folder's last-battle replay when
// `keepLastBattle`.
class GameRecording {
public:
    // On `engine`, made and not yet booted.
    GameRecording(eng::Engine& engine, const Options& options, const std::string& version, bool autoplay, bool keepLastBattle);
    void AfterFrame(eng::Engine& engine);
    // Writes the files; false (said why) when one could not be written.
    bool Finish();

private:
    bool WriteLastBattle();
    ReplayRecorder recorder_;
    std::string recordFile_;
    std::filesystem::path lastBattle_;  // empty: none kept
    eng::ObjectId battle_{};
};

// --replay: plays the file on an engine of the mode's kind. 0 when every recorded state
// hash matched, 3 at the first that did not ("replay diverged at frame N"), 2 when the
// file is refused, 1 when the game could not start.
int RunReplay(const Options& options, const std::string& version);

}  // namespace shieldfall
