#pragma once
// Autoplay battle engines for tests: headless, on the source assets, the game installed and
// booted on the battle's seed and data folder; null when the first scene did not load.
#include <memory>

#include "battle/autoplay/autoplay.h"
#include "platform/core/engine.h"

namespace sftest {

std::unique_ptr<eng::Engine> MakeHeadlessBattleEngine(const BattleEngineSetup& setup);

}  // namespace sftest
