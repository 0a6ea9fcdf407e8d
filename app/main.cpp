// shieldfall: the game. A window where there is a display, a headless run otherwise.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

struct Options {
    bool headless = false;
    int frames = -1;
    double seconds = -1;
    std::uint32_t seed = 1;
    std::string dataDir;
    std::string device = "phone";
    bool version = false;
    bool verbose = false;
};

int RunHeadless(eng::Engine& engine, const Options& o) {
    const float dt = 1.0f / 60.0f;
    long frames = o.frames >= 0 ? o.frames : (o.seconds >= 0 ? static_cast<long>(o.seconds * 60.0 + 0.5) : 600);
    long nextReport = 60;
    for (long f = 1; f <= frames && !engine.QuitRequested(); ++f) {
        engine.Tick(dt);
        if (f == nextReport) {
            std::printf("t=%lds frames=%lld\n", f / 60, static_cast<long long>(engine.FrameCount()));
            std::fflush(stdout);
            nextReport += 60;
        }
    }
    std::printf("done: %lld frames, %.2f s simulated\n", static_cast<long long>(engine.FrameCount()), eng::Time::Now());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Shieldfall: throw soldier capsules at the enemy's shield."};
    app.add_flag("--headless", o.headless, "no window, no renderer: simulate and print progress");
    app.add_option("--frames", o.frames, "stop after N frames (headless: fixed 1/60 s frames)");
    app.add_option("--seconds", o.seconds, "stop after S simulated seconds");
    app.add_option("--seed", o.seed, "seed of the shared random source");
    app.add_option("--data-dir", o.dataDir, "player data folder (default $XDG_DATA_HOME/shieldfall)");
    app.add_option("--device", o.device, "device profile: " + shieldfall::DeviceNames());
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

    eng::EngineConfig config;
    config.seed = o.seed;
    config.dataDir = o.dataDir;
    config.version = version;
    config.headless = true;  // the renderer joins here once it is wired
    config.screenWidth = device->width;
    config.screenHeight = device->height;
    config.dpi = device->dpi;
    eng::Engine engine(config);
    eng::Screen::Set(device->width, device->height, device->dpi, device->safeArea);
    shieldfall::Install(engine);
    if (!engine.Boot()) {
        eng::Log::Error("The first scene could not be loaded");
        return 1;
    }
    return RunHeadless(engine, o);
}
