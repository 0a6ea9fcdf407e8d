#include "tests/support/test_engine.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace sftest {

std::filesystem::path TempDir(const char* tag) {
    static std::atomic<int> counter{0};
    auto p = std::filesystem::temp_directory_path() /
             ("sf-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

std::filesystem::path SourceAssets() {
    if (const char* env = std::getenv("SHIELDFALL_ASSETS"); env && *env) return env;
    return SF_SOURCE_ASSETS;
}

TestEngine::TestEngine(std::uint32_t seed, std::filesystem::path dir, std::filesystem::path assets)
    : dataDir(dir.empty() ? TempDir("data") : dir) {
    eng::EngineConfig c;
    c.seed = seed;
    c.dataDir = dataDir;
    c.headless = true;
    c.assetsDir = assets.empty() ? TempDir("assets") : assets;
    engine = std::make_unique<eng::Engine>(c);
}

TestEngine::~TestEngine() { engine.reset(); }

}  // namespace sftest
