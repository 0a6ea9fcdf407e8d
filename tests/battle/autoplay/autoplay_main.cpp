// A stand-alone autoplay run, every battle on a fresh engine as the app plays them:
//   autoplay_run [battles] [seed] [report.json]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/runtime.h"
#include "battle/autoplay/autoplay.h"
#include "platform/core/log.h"
#include "tests/support/test_engine.h"

// Plays autoplay battles from the command line and returns the runner's result as the exit code.
// The arguments are optional and fill the options in order; the lambda then builds an engine for
// the runner from the seed and data folder it is handed.
int main(int argc, char** argv) {
    AutoplayOptions o;
    if (argc > 1) o.battles = std::atoi(argv[1]);
    if (argc > 2) o.seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (argc > 3) o.reportFile = argv[3];
    if (const char* t = std::getenv("AUTOPLAY_TRACE")) o.traceEvery = std::atof(t);
    eng::Log::SetQuiet(true);
    auto make = [](const BattleEngineSetup& setup) -> std::unique_ptr<eng::Engine> {
        eng::EngineConfig c;
        c.seed = setup.engineSeed;
        c.dataDir = setup.dataDir;
        c.assetsDir = sftest::SourceAssets();
        auto e = std::make_unique<eng::Engine>(c);
        eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 0, 1080, 2400});
        GameRuntime runtime;
        runtime.mode = RunMode::Headless;
        // The game has to be installed before Boot loads the first scene.
        InstallGame(*e, runtime);
        if (!e->Boot()) {
            std::fprintf(stderr, "the first scene could not be loaded\n");
            return nullptr;
        }
        return e;
    };
    // The starting player data is a temporary folder, so a run doesn't touch a player's own saves.
    return RunAutoplayBattles(make, sftest::TempDir("autoplay-data"), o);
}
