/*
 * Turns a run into a replay and drives an engine from one. The recorder copies the player data
 * when built and then gathers input through a static callback, while AfterFrame adds frame times
 * and state hashes once a tick has been counted. The player keeps a reference to its replay, which
 * must outlive it, and walks events, times and hashes with cursors that only move forward, so one
 * BeforeFrame and one AfterFrame must surround each tick.
 */
#include "battle/replay.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "battle/game_session.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"

namespace {
constexpr std::uint64_t kHashEvery = 60;
constexpr std::size_t kReserveEvents = 4096;
}  // namespace

std::vector<ReplayFile::File> ReadPlayerData(const std::filesystem::path& folder) {
    std::vector<ReplayFile::File> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& p = entry.path();
        const std::string ext = p.extension().string();
        if (!entry.is_regular_file(ec) || p.filename() == "analytics.jsonl" || ext == ".png" || ext == ".tmp" || ext == ".replay" ||
            p.filename() == eng::fs::FolderLock::kFileName || eng::NavigationSystem::IsBakeCache(p))
            continue;
        std::ifstream in(p, std::ios::binary);
        ReplayFile::File f;
        f.name = p.filename().string();
        f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) continue;
        files.push_back(std::move(f));
    }
    // Directory order is the file system's: sort, so one folder always gives one replay.
    std::sort(files.begin(), files.end(), [](const ReplayFile::File& a, const ReplayFile::File& b) { return a.name < b.name; });
    return files;
}

bool WritePlayerData(const std::filesystem::path& folder, const std::vector<ReplayFile::File>& files) {
    for (const ReplayFile::File& f : files) {
        std::ofstream out(folder / f.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) {
            eng::Log::Error("cannot write " + (folder / f.name).string());
            return false;
        }
    }
    return true;
}

// ---- recording ----

ReplayRecorder::ReplayRecorder(eng::Engine& engine, ReplayFile header, const std::filesystem::path& dataDir)
    : engine_(&engine), file_(std::move(header)) {
    file_.files = ReadPlayerData(dataDir);
    // Room taken up front keeps most recordings from reallocating mid-run; a longer one still
    // grows as usual.
    file_.events.reserve(kReserveEvents);
    file_.hashes.reserve(1024);
    // The hook keeps the address of this object, which is why the recorder can't be copied.
    eng::Input::SetRecorder(&ReplayRecorder::OnEvent, this);
}

ReplayRecorder::~ReplayRecorder() {
    // The recorder may outlive its engine; a hook that belongs to another engine's run is then
    // left alone.
    if (eng::Engine::Current() == engine_) eng::Input::SetRecorder(nullptr, nullptr);
}

void ReplayRecorder::OnEvent(void* self, std::uint64_t frame, const eng::InputEvent& event) {
    static_cast<ReplayRecorder*>(self)->file_.events.push_back({frame, event});
}

void ReplayRecorder::AfterFrame(eng::Engine& engine) {
    const std::uint64_t frame = engine.FrameCount();
    const float dt = engine.GetClock().unscaledDelta;
    // Times are stored only on change, compared exactly: frames 1 to 3 at 0.016 and frame 4 at
    // 0.033 give {1, 0.016} and {4, 0.033}.
    if (file_.steps.empty() || file_.steps.back().dt != dt) file_.steps.push_back({frame, dt});
    if (frame % kHashEvery == 0) file_.hashes.push_back({frame, GameStateHash()});
    file_.frames = frame;
}

// ---- playback ----

ReplayPlayer::ReplayPlayer(const ReplayFile& file) : file_(file) { eng::Input::SetPlayback(true); }

float ReplayPlayer::BeforeFrame(const eng::Engine& engine) {
    // The coming tick isn't counted yet, while the recorder stamped its times after the count,
    // hence the one added.
    const std::uint64_t next = engine.FrameCount() + 1;
    while (nextEvent_ < file_.events.size() && file_.events[nextEvent_].frame <= next)
        eng::Input::FeedRecorded(file_.events[nextEvent_++].event);
    while (step_ + 1 < file_.steps.size() && file_.steps[step_ + 1].frame <= next) ++step_;
    return file_.steps.empty() ? 1.0f / 60.0f : file_.steps[step_].dt;
}

bool ReplayPlayer::AfterFrame(const eng::Engine& engine) {
    const std::uint64_t frame = engine.FrameCount();
    while (nextHash_ < file_.hashes.size() && file_.hashes[nextHash_].frame < frame) ++nextHash_;
    // A frame without a recorded hash has nothing to compare and counts as matching.
    if (nextHash_ >= file_.hashes.size() || file_.hashes[nextHash_].frame != frame) return true;
    ++checked_;
    if (GameStateHash() == file_.hashes[nextHash_++].hash) return true;
    divergedAt_ = frame;
    return false;
}
