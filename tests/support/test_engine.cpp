#include "tests/support/test_engine.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace sftest {

namespace {

// The folders TempDir made, removed when the program ends (SF_KEEP_TEMP=1 keeps them for
// a look): a run of the suite makes thousands. Only by the process that made them, so a
// forked death-test child that exits cannot take its parent's folders.
class MadeFolders {
public:
    void Add(const std::filesystem::path& p) {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(p);
    }
    ~MadeFolders() {
        if (::getpid() != owner_) return;
        if (const char* keep = std::getenv("SF_KEEP_TEMP"); keep && *keep && *keep != '0') return;
        for (const auto& p : paths_) {
            std::error_code ec;
            std::filesystem::remove_all(p, ec);
        }
    }

private:
    const pid_t owner_ = ::getpid();
    std::mutex mutex_;
    std::vector<std::filesystem::path> paths_;
};

MadeFolders& Made() {
    static MadeFolders made;
    return made;
}

}  // namespace

std::filesystem::path TempDir(const char* tag) {
    static std::atomic<int> counter{0};
    auto p = std::filesystem::temp_directory_path() /
             ("sf-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    Made().Add(p);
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
