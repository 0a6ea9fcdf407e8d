/*
 * Builds a headless engine from the setup's seed and data folder, installs the game and boots it.
 */
#include "tests/support/battle_engines.h"

#include "battle/runtime.h"
#include "tests/support/test_engine.h"

namespace sftest {

std::unique_ptr<eng::Engine> MakeHeadlessBattleEngine(const BattleEngineSetup& setup) {
    eng::EngineConfig c;
    c.seed = setup.engineSeed;
    c.dataDir = setup.dataDir;
    c.assetsDir = SourceAssets();
    c.headless = true;
    auto e = std::make_unique<eng::Engine>(c);
    eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 0, 1080, 2400});
    GameRuntime runtime;
    runtime.mode = RunMode::Headless;
    // Boot runs only after a successful install; if either fails, the engine is destroyed on
    // return.
    if (!InstallGame(*e, runtime) || !e->Boot()) return nullptr;
    return e;
}

}  // namespace sftest
