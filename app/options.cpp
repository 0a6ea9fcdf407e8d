#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/setup.h"
#include "app/show.h"
#include "platform/render/renderer.h"

namespace shieldfall {

int ParseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"Shieldfall: throw soldier capsules at the enemy's shield."};
    auto* headless = app.add_flag("--headless", o.headless, "no window and no renderer");
    auto* offscreen = app.add_flag("--offscreen", o.offscreen, "render on an offscreen context (PNG frames)");
    app.add_flag("--window", o.window, "open a window (the default where there is a display)");
    headless->excludes(offscreen);
    app.add_flag("--autoplay", o.autoplay, "a scripted player plays the battles");
    app.add_option("--battles", o.battles, "autoplay: battles to play back to back")->check(CLI::PositiveNumber);
    app.add_option("--level", o.level, "start at level N (0 is the first); autoplay plays every battle on it")->check(CLI::NonNegativeNumber);
    app.add_option("--report", o.report, "autoplay: write the closing table as JSON to this file");
    app.add_option("--frames", o.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", o.seconds, "stop after S simulated seconds")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", o.seed, "seed of the shared random source");
    app.add_option("--data-dir", o.dataDir, "player data folder (default $XDG_DATA_HOME/shieldfall)");
    app.add_option("--device", o.device, "device profile: " + DeviceNames());
    app.add_option("--ads", o.ads, "simulated ad network, e.g. fill=0.8,latency=0.3");
    app.add_option("--frames-out", o.framesOut, "offscreen: write a numbered PNG frame into DIR");
    app.add_option("--every", o.every, "offscreen: seconds of simulated time between written frames");
    app.add_option("--screenshot", o.screenshot, "offscreen: write the last frame to this PNG file");
    app.add_option("--show", o.show, "show this UI element after start-up, e.g. MainMenu or LevelFailedMenu=AllowSkip (repeatable)")
        ->check(CLI::Validator(CheckUiElementName, "ELEMENT"));
    bool fps = false;
    app.add_flag("--fps", fps, "show the frame-rate counter (the FPSCounter element)");
    app.add_flag("--version", o.version, "print the version and exit");
    app.add_flag("--verbose", o.verbose, "show debug log lines");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (fps) o.show.push_back("FPSCounter");
    return -1;
}

void ResolveMode(Options& o) {
    if (o.headless || o.offscreen || o.window) return;
    if (eng::Renderer::DisplayAvailable()) {
        o.window = true;
        return;
    }
    o.offscreen = true;
    o.autoplay = true;
    if (o.screenshot.empty()) o.screenshot = "shieldfall-last-frame.png";
    std::printf("no display: playing one offscreen autoplay battle\n");
}

}  // namespace shieldfall
