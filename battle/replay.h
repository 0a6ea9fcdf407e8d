#pragma once
// Recording a run into a replay and playing one back on a fresh engine.
//
//     ReplayRecorder recorder(engine, header, dataDir);   // before engine.Boot()
//     ... engine.Tick(dt); recorder.AfterFrame(engine); ...
//     recorder.Write(file);
//
//     ReplayPlayer player(replay);                         // on an engine booted as recorded
//     while (!player.Done(engine)) { engine.Tick(player.BeforeFrame(engine)); if (!player.AfterFrame(engine)) break; }
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/replay_file.h"
#include "platform/core/engine.h"

// The player data a run starts from: the regular files of the folder but the analytics
// log, pictures, half-written files, replays, the folder's lock and navigation bake caches.
std::vector<ReplayFile::File> ReadPlayerData(const std::filesystem::path& folder);
// Writes them into `folder`; false (said why) when one could not be written.
bool WritePlayerData(const std::filesystem::path& folder, const std::vector<ReplayFile::File>& files);

class ReplayRecorder {
public:
    // Starts on `engine`, made and not yet booted: `header` says what the run was given
    // (version, seed, level, device, ads), `dataDir` holds the player data it starts from.
    ReplayRecorder(eng::Engine& engine, ReplayFile header, const std::filesystem::path& dataDir);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // After every frame the run ticks: its time when it changed, the hash after every 60th.
    void AfterFrame(eng::Engine& engine);
    const ReplayFile& Recording() const { return file_; }
    bool Write(const std::filesystem::path& path, std::string* error = nullptr) const { return file_.Write(path, error); }

private:
    static void OnEvent(void* self, std::uint64_t frame, const eng::InputEvent& event);
    eng::Engine* engine_;  // only to unhook from its input while it runs
    ReplayFile file_;
};

class ReplayPlayer {
public:
    // Plays `file` on the running engine, which must be booted as the recording's was:
    // its live input is ignored from now on.
    explicit ReplayPlayer(const ReplayFile& file);

    [[nodiscard]] bool Done(const eng::Engine& engine) const { return engine.FrameCount() >= file_.frames; }
    // Before the next frame's tick: feeds that frame's events; answers the time it takes.
    float BeforeFrame(const eng::Engine& engine);
    // After it: false once the state hash differs from the recording's at that frame.
    bool AfterFrame(const eng::Engine& engine);
    std::uint64_t DivergedAt() const { return divergedAt_; }
    std::size_t HashesChecked() const { return checked_; }
    std::size_t HashesRecorded() const { return file_.hashes.size(); }

private:
    const ReplayFile& file_;
    std::size_t nextEvent_ = 0, nextHash_ = 0, step_ = 0, checked_ = 0;
    std::uint64_t divergedAt_ = 0;
};
