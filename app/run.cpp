/*
 * Drives a booted engine frame by frame, either in fixed steps or by the wall clock, and writes
 * the pictures a run asks for. RunMode picks the loop; in both, the tick comes first, then the
 * state hash, then the recording. Fixed-step runs also feed a FrameWriter, whose Finish must come
 * last because it waits for pictures still being encoded. Exit codes pass through WriteScreenshot,
 * which keeps an earlier failure.
 */
#include "app/run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "app/replay.h"
#include "battle/game_session.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace shieldfall {

namespace {

// --frames wins over --seconds, and a negative value means not given. Rounding matters because
// kFrameTime as a float is slightly above 1/60: 2.5 seconds divides to just under 150, which a
// plain cast would cut to 149.
long FrameLimit(const Options& o, long fallback) {
    if (o.frames >= 0) return o.frames;
    if (o.seconds >= 0) return static_cast<long>(std::lround(o.seconds / kFrameTime));
    return fallback;
}

// Fixed-step frames; one progress line per simulated second, PNG frames on request.
int RunFixed(eng::Engine& engine, const Options& o, long frames, GameRecording* recording) {
    FrameWriter writer(o);
    auto start = std::chrono::steady_clock::now();
    for (long f = 1; f <= frames && !engine.QuitRequested(); ++f) {
        engine.Tick(kFrameTime);
        PrintStateHash(o, engine);
        if (recording) recording->AfterFrame(engine);
        // 60 steps of 1/60 make one simulated second, so frame 180 prints t=3s.
        if (f % 60 == 0) {
            std::printf("t=%lds frames=%lld\n", f / 60, static_cast<long long>(engine.FrameCount()));
            std::fflush(stdout);
        }
        writer.AfterFrame(f);
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("done: %lld frames, %.2f s simulated in %.2f s\n", static_cast<long long>(engine.FrameCount()), eng::Time::Now(), wall);
    return writer.Finish() ? 0 : 1;
}

// Real time: frames as fast as the display shows them, until the window closes.
int RunWindow(eng::Engine& engine, const Options& o, GameRecording* recording) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    // -1 means no limit here, while --frames 0 runs no frame at all.
    long limit = FrameLimit(o, -1);
    for (long f = 0; !engine.QuitRequested() && (limit < 0 || f < limit); ++f) {
        auto now = clock::now();
        // The first step is close to zero, since last was read just before the loop.
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Tick(dt);
        PrintStateHash(o, engine);
        if (recording) recording->AfterFrame(engine);
        // Read anew each frame, so a change takes effect at once; zero or less means no sleep. The
        // deadline counts from the frame's start: at 50 fps, 6 ms of work leaves 14 ms of sleep.
        int fps = eng::Time::TargetFrameRate();
        if (fps > 0) {
            auto next = now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

}  // namespace

FrameWriter::FrameWriter(const Options& o) : folder_(o.framesOut) {
    // The default of 2.0 seconds gives 120 frames. The lower bound of 1 matters for tiny values:
    // 0.005 rounds to 0, and AfterFrame would then divide by zero in its modulo.
    everyFrames_ = std::max(1L, static_cast<long>(std::lround(o.every / kFrameTime)));  // --every is > 0
}

void FrameWriter::AfterFrame(long frame) {
    eng::Renderer* renderer = eng::Renderer::Current();
    if (!renderer || folder_.empty() || frame % everyFrames_ != 0) return;
    renderer->RenderFrame();
    char name[64];
    // The number counts pictures, not frames: at an interval of 120, frame 240 becomes
    // frame_00002.png.
    std::snprintf(name, sizeof name, "frame_%05d.png", ++written_);
    // Encoded while the next frames run.
    if (!renderer->SavePngAsync(std::filesystem::path(folder_) / name)) failed_ = true;
}

bool FrameWriter::Wait() {
    // failed_ is never reset, so one lost picture makes every later Wait and Finish return false.
    if (eng::Renderer* renderer = eng::Renderer::Current(); renderer && !renderer->WaitForPngs()) failed_ = true;
    return !failed_;
}

bool FrameWriter::Finish() {
    Wait();
    if (written_) std::printf("wrote %d frames to %s\n", written_, folder_.c_str());
    return !failed_;
}

void PrintStateHash(const Options& o, const eng::Engine& engine) {
    if (!o.verbose || engine.FrameCount() % 60 != 0) return;
    std::printf("frame %llu state %016llx\n", static_cast<unsigned long long>(engine.FrameCount()),
                static_cast<unsigned long long>(GameStateHash()));
    std::fflush(stdout);
}

int WriteScreenshot(const Options& o, int rc) {
    eng::Renderer* r = eng::Renderer::Current();
    // A code that is already nonzero is kept, so a replay's 3 is not replaced by 1.
    if (!r) return rc ? rc : 1;  // the options refuse --screenshot without a renderer
    r->RenderFrame();
    if (r->SavePng(o.screenshot)) std::printf("screenshot: %s\n", o.screenshot.c_str());
    else rc = rc ? rc : 1;
    return rc;
}

int RunMode(eng::Engine& engine, const Options& o, GameRecording* recording) {
    int rc = 0;
    // A window runs without limit by default, a fixed-step run for 600 frames, which is ten
    // simulated seconds.
    if (o.window) rc = RunWindow(engine, o, recording);
    else rc = RunFixed(engine, o, FrameLimit(o, 600), recording);
    if (!o.screenshot.empty()) rc = WriteScreenshot(o, rc);
    return rc;
}

}  // namespace shieldfall
