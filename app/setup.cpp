/*
 * Turns parsed options and a device profile into a running game in two steps. MakeEngine fills the
 * engine's configuration, sets the screen and installs the game; BootGame then loads the first
 * scene and brings up the requested level and UI elements. BootGame needs the engine MakeEngine
 * returned, so callers check that for null first.
 */
#include "app/setup.h"

#include <cstdlib>

#include "app/show.h"
#include "battle/game_flow.h"
#include "battle/runtime.h"
#include "platform/core/log.h"

namespace shieldfall {

namespace {
const DeviceProfile kDevices[] = {
    {"phone", 1080, 2400, 420, {0, 66, 1080, 2234}},  // tall phone: a 100 px notch on top, a home bar below
    {"phone-small", 720, 1280, 320, {0, 0, 720, 1280}},
    {"tablet", 1536, 2048, 264, {0, 0, 1536, 2048}},
};
}  // namespace

std::filesystem::path DefaultDataDir() {
    // A variable set to an empty string counts as unset; otherwise the path would become a
    // relative "shieldfall".
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "shieldfall";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/shieldfall";
    return std::filesystem::path("shieldfall-data");
}

std::filesystem::path DataDirOf(const Options& o) { return o.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(o.dataDir); }

std::filesystem::path DefaultAssetsDir() {
    if (const char* a = std::getenv("SHIELDFALL_ASSETS"); a && *a) return a;
    return SHIELDFALL_DEFAULT_ASSETS;
}

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays valid
// and must not be freed.
const DeviceProfile* FindDevice(const std::string& name) {
    for (const auto& d : kDevices)
        if (name == d.name) return &d;
    return nullptr;
}

std::string DeviceNames() {
    std::string s;
    for (const auto& d : kDevices) s += (s.empty() ? "" : ", ") + std::string(d.name);
    return s;
}

std::unique_ptr<eng::Engine> MakeEngine(const Options& o, const DeviceProfile& device, const std::string& version) {
    eng::EngineConfig config;
    config.seed = o.seed;
    config.dataDir = DataDirOf(o);
    config.assetsDir = DefaultAssetsDir();
    config.version = version;
    config.headless = o.headless;
    config.screenWidth = device.width;
    config.screenHeight = device.height;
    config.dpi = device.dpi;
    auto engine = std::make_unique<eng::Engine>(config);
    eng::Screen::Set(device.width, device.height, device.dpi, device.safeArea);

    GameRuntime runtime;
    // Headless wins when both flags are set; with neither, the run is offscreen.
    runtime.mode = o.headless ? RunMode::Headless : o.window ? RunMode::Window : RunMode::Offscreen;
    runtime.width = device.width;
    runtime.height = device.height;
    if (!InstallGame(*engine, runtime)) return nullptr;
    return engine;
}

bool BootGame(eng::Engine& engine, const Options& o) {
    if (!engine.Boot()) {
        eng::Log::Error("The first scene could not be loaded");
        return false;
    }
    // The host hands the shop and gallery their configurations before its first frame.
    if (!o.show.empty() || o.level >= 0) engine.Tick(1.0f / 60.0f);
    // Level 0 is a real level; a negative value means none was asked for. A level costs two ticks
    // in all, --show alone one, neither none.
    if (o.level >= 0) {
        GameFlow::StartAtLevel(o.level);
        engine.Tick(1.0f / 60.0f);  // the battle of that level, loaded at the frame's end
    }
    ShowElements(o.show);
    return true;
}

}  // namespace shieldfall
