#pragma once
// Everything a Shieldfall engine needs before it boots: types, subsystems, start-up hooks.
#include <string>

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

struct InstallOptions {
    bool audioDevice = true;  // false: the null output without trying a device
};

// Registers every type of every layer and adds the subsystems, in frame order.
void Install(eng::Engine& engine, const InstallOptions& options = {});

}  // namespace shieldfall
