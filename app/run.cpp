#include "app/run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "battle/throwing/autoplay.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace shieldfall {

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

long FrameLimit(const Options& o, long fallback) {
    if (o.frames >= 0) return o.frames;
    if (o.seconds >= 0) return static_cast<long>(std::lround(o.seconds / kFrameTime));
    return fallback;
}

// Writes a numbered PNG frame every `every` simulated seconds into --frames-out.
struct FrameWriter {
    FrameWriter(const Options& o) : folder(o.framesOut), renderer(eng::Renderer::Current()) {
        everyFrames = std::max(1L, static_cast<long>(std::lround(o.every / kFrameTime)));  // --every is > 0
    }
    void AfterFrame(long frame) {
        if (!renderer || folder.empty() || frame % everyFrames != 0) return;
        renderer->RenderFrame();
        char name[64];
        std::snprintf(name, sizeof name, "frame_%05d.png", ++written);
        // Encoded while the next frames run.
        if (!renderer->SavePngAsync(std::filesystem::path(folder) / name)) failed = true;
    }
    // Waits for the last frame; false (the renderer said which file) when one was not written.
    bool Finish() {
        if (renderer && !renderer->WaitForPngs()) failed = true;
        if (written) std::printf("wrote %d frames to %s\n", written, folder.c_str());
        return !failed;
    }
    std::string folder;
    eng::Renderer* renderer;
    long everyFrames = 1;
    int written = 0;
    bool failed = false;
};

// Fixed-step frames; one progress line per simulated second, PNG frames on request.
int RunFixed(eng::Engine& engine, const Options& o, long frames) {
    FrameWriter writer(o);
    auto start = std::chrono::steady_clock::now();
    for (long f = 1; f <= frames && !engine.QuitRequested(); ++f) {
        engine.Tick(kFrameTime);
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
int RunWindow(eng::Engine& engine, const Options& o) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    long limit = FrameLimit(o, -1);
    for (long f = 0; !engine.QuitRequested() && (limit < 0 || f < limit); ++f) {
        auto now = clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Tick(dt);
        int fps = eng::Time::TargetFrameRate();
        if (fps > 0) {
            auto next = now + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

// Scripted battles at the fixed frame time, PNG frames on request.
int RunAutoplayBattles(eng::Engine& engine, const Options& o) {
    AutoplayOptions ao;
    ao.battles = o.battles;
    ao.seed = o.seed;
    ao.reportFile = o.report;
    ao.stayOnLevel = o.level >= 0;
    ao.engineSeed = o.seed;
    ao.device = o.device;
    FrameWriter writer(o);
    const double stopAt = o.seconds;
    const long frameLimit = o.frames;
    ao.afterFrame = [&] {
        writer.AfterFrame(static_cast<long>(engine.FrameCount()));
        if (stopAt >= 0 && eng::Time::Now() >= stopAt) engine.RequestQuit();
        if (frameLimit >= 0 && static_cast<long>(engine.FrameCount()) >= frameLimit) engine.RequestQuit();
    };
    const int rc = RunAutoplay(engine, ao);
    return writer.Finish() ? rc : (rc ? rc : 1);
}

// Draws and writes the last frame to --screenshot.
int WriteScreenshot(const Options& o, int rc) {
    eng::Renderer* r = eng::Renderer::Current();
    if (!r) return rc ? rc : 1;  // the options refuse --screenshot without a renderer
    r->RenderFrame();
    if (r->SavePng(o.screenshot)) std::printf("screenshot: %s\n", o.screenshot.c_str());
    else rc = rc ? rc : 1;
    return rc;
}

}  // namespace

int RunMode(eng::Engine& engine, const Options& o) {
    int rc = 0;
    if (o.autoplay && !o.window) rc = RunAutoplayBattles(engine, o);
    else if (o.window) rc = RunWindow(engine, o);
    else rc = RunFixed(engine, o, FrameLimit(o, 600));
    if (!o.screenshot.empty()) rc = WriteScreenshot(o, rc);
    return rc;
}

}  // namespace shieldfall
