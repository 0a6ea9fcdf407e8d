#pragma once
// The app's engine for the mode the command line chose: the device's screen, the
// engine's configuration, the game installed.
#include <filesystem>
#include <memory>
#include <string>

#include "app/options.h"
#include "platform/core/engine.h"

namespace shieldfall {

struct DeviceProfile {
    const char* name;
    int width, height;
    float dpi;
    eng::Rect safeArea;  // pixels from the bottom-left
};

// The player data folder: $XDG_DATA_HOME/shieldfall (else ~/.local/share/shieldfall).
std::filesystem::path DefaultDataDir();
// The player data folder of a run: --data-dir, else the default.
std::filesystem::path DataDirOf(const Options& options);
// The built-in resources: $SHIELDFALL_ASSETS, else the source tree's assets folder.
std::filesystem::path DefaultAssetsDir();

// Known device shapes for --device; the first one is the default.
const DeviceProfile* FindDevice(const std::string& name);
std::string DeviceNames();

// A booted-to-be engine for `options` (a resolved mode) on `device`: null when the
// renderer could not be made (it said why).
std::unique_ptr<eng::Engine> MakeEngine(const Options& options, const DeviceProfile& device, const std::string& version);

// Boots `engine` into what the options ask for at start: the first scene, then --level's
// battle and the --show elements. False when the first scene could not be loaded (said).
bool BootGame(eng::Engine& engine, const Options& options);

}  // namespace shieldfall
