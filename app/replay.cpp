/*
 * Records a game into replay files and plays such a file back on an engine of its own. A
 * GameRecording is fed AfterFrame once per tick and closed with Finish; both reach the disk
 * through one recorder, so the last-battle file and the --record file hold the same run. RunReplay
 * rebuilds the recorded conditions from the file, then lets a ReplayPlayer act before and after
 * each tick until it is done, the engine quits or the state differs.
 */
#include "app/replay.h"

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/run.h"
#include "app/setup.h"
#include "battle/game_manager.h"
#include "platform/core/log.h"
#include "platform/sdk/sdk.h"

namespace shieldfall {

ReplayFile ReplayHeader(const Options& o, const eng::Engine& engine, const std::string& version, bool autoplay) {
    ReplayFile f;
    f.version = version;
    f.seed = engine.Config().seed;  // the engine's own: an autoplay battle's comes from the run's seed and its index
    f.level = o.level;
    f.device = o.device;
    f.ads = o.ads;
    f.autoplay = autoplay;
    return f;
}

GameRecording::GameRecording(eng::Engine& engine, const Options& o, const std::string& version, bool autoplay, bool keepLastBattle)
    : recorder_(engine, ReplayHeader(o, engine, version, autoplay), engine.Config().dataDir), recordFile_(o.record) {
    // Otherwise the path stays empty, which is what AfterFrame and Finish test before they write
    // it.
    if (keepLastBattle) lastBattle_ = engine.Config().dataDir / kLastBattleReplay;
}

void GameRecording::AfterFrame(eng::Engine& engine) {
    recorder_.AfterFrame(engine);
    // A battle's scene has just started: the replay up to here replaces the last one.
    const GameManager* gm = GameManager::Instance();
    // With no battle running, battle_ keeps the last id, so each battle triggers one write when
    // its new id first shows up, not one per frame.
    if (!gm || gm->Id() == battle_) return;
    battle_ = gm->Id();
    if (!lastBattle_.empty()) WriteLastBattle();
}

// AfterFrame ignores the result, so a failed write in mid-game is only logged and play goes on;
// Finish tries again and reports it.
bool GameRecording::WriteLastBattle() {
    std::string error;
    if (recorder_.Write(lastBattle_, &error)) return true;
    eng::Log::Error("replay: cannot write " + lastBattle_.string() + ": " + error);
    return false;
}

bool GameRecording::Finish() {
    // A failure here does not skip the --record file below; it is carried in ok and still makes
    // the result false.
    bool ok = lastBattle_.empty() || WriteLastBattle();
    if (recordFile_.empty()) return ok;
    std::string error;
    if (recorder_.Write(recordFile_, &error)) {
        std::printf("replay: %s (%llu frames, %zu input events)\n", recordFile_.c_str(),
                    static_cast<unsigned long long>(recorder_.Recording().frames), recorder_.Recording().events.size());
        return ok;
    }
    eng::Log::Error("replay: cannot write " + recordFile_ + ": " + error);
    return false;
}

namespace {

// A scratch data folder for the replay's player data, gone when the replay ends: the
// player's own folder is never touched.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::error_code ec;
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string; path is set only on success and stays empty as the sign of failure.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "shieldfall-replay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        else eng::Log::Error("replay: cannot make a scratch data folder: " + std::string(std::strerror(errno)));
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

int RunReplay(const Options& o, const std::string& version) {
    std::string error;
    const std::optional<ReplayFile> file = ReplayFile::Read(o.replay, &error);
    if (!file) {
        std::fprintf(stderr, "shieldfall: %s\n", error.c_str());
        return 2;
    }
    // The versions must be equal as strings; no range of versions is accepted.
    if (file->version != version) {
        std::fprintf(stderr, "shieldfall: replay %s was recorded by version %s; this is version %s\n", o.replay.c_str(),
                     file->version.c_str(), version.c_str());
        return 2;
    }
    const DeviceProfile* device = FindDevice(file->device);
    if (!device) {
        std::fprintf(stderr, "shieldfall: replay %s names the unknown device \"%s\"\n", o.replay.c_str(), file->device.c_str());
        return 2;
    }
    if (!file->ads.empty() && !sdk::SetAdOptions(file->ads)) return 2;
    // Declared before the engine: locals are destroyed in reverse order, so the folder is removed
    // only after the engine variable has gone.
    ScratchFolder data;
    if (data.path.empty() || !WritePlayerData(data.path, file->files)) return 1;

    // What shapes the game comes from the file and overrides the command line; o itself stays
    // unchanged and still decides output such as --verbose, --frames-out and --screenshot.
    Options eo = o;
    eo.seed = file->seed;
    eo.level = file->level;
    eo.device = file->device;
    eo.ads = file->ads;
    eo.dataDir = data.path.string();
    auto engine = MakeEngine(eo, *device, version);
    if (!engine) return 1;  // the renderer said why
    if (!BootGame(*engine, eo)) return 1;

    ReplayPlayer player(*file);
    FrameWriter writer(o);
    using Clock = std::chrono::steady_clock;
    int rc = 0;
    for (long f = 1; !player.Done(*engine) && !engine->QuitRequested(); ++f) {
        // The step comes from the player and not from a clock, and must be fetched before the tick
        // that uses it.
        const float dt = player.BeforeFrame(*engine);
        // Taken before the tick, so the sleep below covers only the rest of the step: with a dt of
        // 16 ms and 5 ms of work it waits 11 ms, and a slower frame does not wait.
        const Clock::time_point start = Clock::now();
        engine->Tick(dt);
        PrintStateHash(o, *engine);
        writer.AfterFrame(f);
        // Comes after the writer, so a frame that diverges can still go out as a picture.
        if (!player.AfterFrame(*engine)) {
            std::printf("replay diverged at frame %llu\n", static_cast<unsigned long long>(player.DivergedAt()));
            rc = 3;
            break;
        }
        // A window shows the replay at the pace it was played.
        if (o.window) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(dt)));
    }
    // A quit also arrives here with rc 0, so the line sets the hashes checked beside the number
    // recorded. The winner is added only if the battle is over.
    if (rc == 0) {
        std::string result;
        if (const GameManager* gm = GameManager::Instance(); gm && gm->isGameOver)
            result = gm->LoserTeam() == Team::Enemy ? ", the player won" : ", the AI won";
        std::printf("replay matched: %llu frames, %zu of %zu state hashes as recorded%s\n",
                    static_cast<unsigned long long>(engine->FrameCount()), player.HashesChecked(), player.HashesRecorded(), result.c_str());
    }
    std::fflush(stdout);
    // Finish stands first so that it runs even after a divergence; a failed picture turns 0 into 1
    // but never hides a 3.
    if (!writer.Finish() && rc == 0) rc = 1;
    if (!o.screenshot.empty()) rc = WriteScreenshot(o, rc);
    return rc;
}

}  // namespace shieldfall
