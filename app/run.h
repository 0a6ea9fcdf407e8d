#pragma once
// Running a booted engine in the mode the options chose.
#include "app/options.h"
#include "platform/core/engine.h"

namespace shieldfall {

// Plays the mode: autoplay battles, real-time window frames, or fixed-step frames; then
// writes --screenshot. Returns the exit code.
int RunMode(eng::Engine& engine, const Options& options);

}  // namespace shieldfall
