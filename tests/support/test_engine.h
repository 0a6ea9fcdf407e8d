#pragma once
// A headless engine on a fresh temporary data folder, for tests.
#include <filesystem>
#include <memory>

#include "platform/core/engine.h"

namespace sftest {

std::filesystem::path TempDir(const char* tag);  // a new empty folder under /tmp, gone when the program ends
std::filesystem::path SourceAssets();            // $SHIELDFALL_ASSETS, else the source tree's assets

struct TestEngine {
    // assetsDir empty: an empty folder, so that the first tick boots no scene.
    explicit TestEngine(std::uint32_t seed = 1, std::filesystem::path dataDir = {}, std::filesystem::path assetsDir = {});
    ~TestEngine();
    eng::Engine* operator->() { return engine.get(); }
    eng::Engine& operator*() { return *engine; }
    void Frames(int n, float dt = 1.0f / 60.0f) { engine->RunFrames(n, dt); }

    std::filesystem::path dataDir;
    std::unique_ptr<eng::Engine> engine;
};

}  // namespace sftest
