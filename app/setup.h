#pragma once
// Everything a Shieldfall engine needs before it boots: types, subsystems, start-up hooks.
#include "platform/core/engine.h"

namespace shieldfall {

struct DeviceProfile {
    const char* name;
    int width, height;
    float dpi;
    eng::Rect safeArea;  // pixels from the bottom-left
};

// Known device shapes for --device; the first one is the default.
const DeviceProfile* FindDevice(const std::string& name);
std::string DeviceNames();

void Install(eng::Engine& engine);

}  // namespace shieldfall
