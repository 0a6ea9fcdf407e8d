// shieldfall: the game.
//   no mode flag      a window where there is a display, an offscreen autoplay battle otherwise
//   --headless        no renderer: simulation, UI logic and routines only
//   --offscreen       the renderer on an EGL surfaceless context, frames written as PNG
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/setup.h"
#include "battle/throwing/autoplay.h"
#include "platform/core/engine.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/sdk/sdk.h"

namespace {

struct Options {
    bool headless = false, offscreen = false, window = false;
    bool autoplay = false;
    int battles = 1;
    std::string report;
    int frames = -1;
    double seconds = -1;
    std::uint32_t seed = 1;
    std::string dataDir;
    std::string device = "phone";
    std::string ads;
    std::string framesOut;
    double every = 2.0;
    std::string screenshot;
    bool version = false;
    bool verbose = false;
};

constexpr float kFrameTime = 1.0f / 60.0f;

bool HasDisplay() {
    return eng::Renderer::DisplayAvailable();
}

long FrameLimit(const Options& o, long fallback) {
    if (o.frames >= 0) return o.frames;
    if (o.seconds >= 0) return static_cast<long>(std::lround(o.seconds / kFrameTime));
    return fallback;
}

// Writes a numbered PNG frame every `every` simulated seconds into --frames-out.
struct FrameWriter {
    FrameWriter(const Options& o) : folder(o.framesOut), renderer(eng::Renderer::Current()) {
        everyFrames = o.every > 0 ? std::max(1L, static_cast<long>(std::lround(o.every / kFrameTime))) : 0;
        if (!folder.empty()) std::filesystem::create_directories(folder);
    }
    void AfterFrame(long frame) {
        if (!renderer || folder.empty() || !everyFrames || frame % everyFrames != 0) return;
        renderer->RenderFrame();
        char name[64];
        std::snprintf(name, sizeof name, "frame_%05d.png", ++written);
        renderer->SavePng(std::filesystem::path(folder) / name);
    }
    ~FrameWriter() {
        if (written) std::printf("wrote %d frames to %s\n", written, folder.c_str());
    }
    std::string folder;
    eng::Renderer* renderer;
    long everyFrames = 0;
    int written = 0;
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
    return 0;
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

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Shieldfall: throw soldier capsules at the enemy's shield."};
    auto* headless = app.add_flag("--headless", o.headless, "no window and no renderer");
    auto* offscreen = app.add_flag("--offscreen", o.offscreen, "render on an offscreen context (PNG frames)");
    app.add_flag("--window", o.window, "open a window (the default where there is a display)");
    headless->excludes(offscreen);
    app.add_flag("--autoplay", o.autoplay, "a scripted player plays the battles");
    app.add_option("--battles", o.battles, "autoplay: battles to play back to back")->check(CLI::PositiveNumber);
    app.add_option("--report", o.report, "autoplay: write the closing table as JSON to this file");
    app.add_option("--frames", o.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", o.seconds, "stop after S simulated seconds")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "seed of the shared random source");
    app.add_option("--data-dir", o.dataDir, "player data folder (default $XDG_DATA_HOME/shieldfall)");
    app.add_option("--device", o.device, "device profile: " + shieldfall::DeviceNames());
    app.add_option("--ads", o.ads, "simulated ad network, e.g. fill=0.8,latency=0.3");
    app.add_option("--frames-out", o.framesOut, "offscreen: write a numbered PNG frame into DIR");
    app.add_option("--every", o.every, "offscreen: seconds of simulated time between written frames");
    app.add_option("--screenshot", o.screenshot, "offscreen: write the last frame to this PNG file");
    app.add_flag("--version", o.version, "print the version and exit");
    app.add_flag("--verbose", o.verbose, "show debug log lines");
    CLI11_PARSE(app, argc, argv);

#ifdef SHIELDFALL_VERSION
    const std::string version = SHIELDFALL_VERSION;
#else
    const std::string version = "1.0.0";
#endif
    if (o.version) {
        std::printf("shieldfall %s\n", version.c_str());
        return 0;
    }
    const shieldfall::DeviceProfile* device = shieldfall::FindDevice(o.device);
    if (!device) {
        std::fprintf(stderr, "shieldfall: unknown device \"%s\" (known: %s)\n", o.device.c_str(), shieldfall::DeviceNames().c_str());
        return 2;
    }
    eng::Log::SetVerbose(o.verbose);
    // Autoplay prints its own progress; the battle's message lines would drown it.
    if (o.autoplay && !o.verbose) eng::Log::SetQuiet(true);
    if (!o.ads.empty() && !sdk::SetAdOptions(o.ads)) return 2;

    // No mode asked for: a window on a display, otherwise an offscreen autoplay battle.
    const bool modeGiven = o.headless || o.offscreen || o.window;
    if (!modeGiven) {
        if (HasDisplay()) o.window = true;
        else {
            o.offscreen = true;
            o.autoplay = true;
            if (o.screenshot.empty()) o.screenshot = "shieldfall-last-frame.png";
            std::printf("no display: playing one offscreen autoplay battle\n");
        }
    }

    eng::EngineConfig config;
    config.seed = o.seed;
    config.dataDir = o.dataDir;
    config.version = version;
    config.headless = o.headless;
    config.screenWidth = device->width;
    config.screenHeight = device->height;
    config.dpi = device->dpi;
    eng::Engine engine(config);
    eng::Screen::Set(device->width, device->height, device->dpi, device->safeArea);
    shieldfall::InstallOptions install;
    install.audioDevice = !o.headless;
    shieldfall::Install(engine, install);

    if (!o.headless) {
        eng::RenderConfig rc;
        rc.mode = o.window ? eng::RenderConfig::Mode::Window : eng::RenderConfig::Mode::Offscreen;
        rc.width = device->width;
        rc.height = device->height;
        rc.windowWidth = device->width / 2;
        rc.windowHeight = device->height / 2;
        // Offscreen frames cost tens of milliseconds on a software renderer: draw only the
        // frames that are written.
        rc.renderEveryFrame = o.window;
        auto renderer = eng::Renderer::Create(rc);
        if (!renderer) return 1;  // the renderer said why
        engine.AddSubsystem(std::move(renderer));
    }

    if (!engine.Boot()) {
        eng::Log::Error("The first scene could not be loaded");
        return 1;
    }

    int rc = 0;
    if (o.autoplay && !o.window) {
        AutoplayOptions ao;
        ao.battles = o.battles;
        ao.seed = o.seed;
        ao.reportFile = o.report;
        FrameWriter writer(o);
        const double stopAt = o.seconds;
        ao.afterFrame = [&] {
            writer.AfterFrame(static_cast<long>(engine.FrameCount()));
            if (stopAt >= 0 && eng::Time::Now() >= stopAt) engine.RequestQuit();
        };
        rc = RunAutoplay(engine, ao);
    } else if (o.window) {
        rc = RunWindow(engine, o);
    } else {
        rc = RunFixed(engine, o, FrameLimit(o, 600));
    }
    if (!o.screenshot.empty()) {
        if (eng::Renderer* r = eng::Renderer::Current()) {
            r->RenderFrame();
            if (r->SavePng(o.screenshot)) std::printf("screenshot: %s\n", o.screenshot.c_str());
            else rc = rc ? rc : 1;
        } else {
            eng::Log::Error("--screenshot needs a renderer (not with --headless)");
        }
    }
    return rc;
}
