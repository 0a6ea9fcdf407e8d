#include "tests/framework/services/services_fixture.h"

#include <fstream>
#include <stdexcept>

#include "framework/host/halyard.h"
#include "platform/sdk/sdk.h"
#include "tests/support/test_engine.h"

namespace svc {

const char* kMinimalHost = R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui"}],
  "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]}]})";

std::filesystem::path MakeAssets(const std::string& halyardJson, const std::string& remoteConfigJson) {
    auto dir = sftest::TempDir("assets");
    std::filesystem::create_directories(dir / "blueprints");
    std::filesystem::create_directories(dir / "data");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before a host reads them.
    std::ofstream(dir / "blueprints" / "Halyard.json") << halyardJson;
    std::ofstream(dir / "data" / "remote_config.json") << remoteConfigJson;
    std::ofstream(dir / "data" / "AdsConfiguration.json") << R"({"type": "AdsConfiguration", "fields": {"InterstitialAdCooldown": 30}})";
    return dir;
}

// An empty data path gets a fresh folder; passing an existing one lets a host start from saved
// files.
Host::Host(const std::filesystem::path& assets, const std::string& prefsJson, std::filesystem::path data)
    : dataDir(data.empty() ? sftest::TempDir("data") : std::move(data)) {
    HalyardNamespace::RegisterFrameworkTypes();
    if (!prefsJson.empty()) std::ofstream(dataDir / "prefs.json") << prefsJson;
    eng::EngineConfig c;
    c.assetsDir = assets;
    c.dataDir = dataDir;
    engine = std::make_unique<eng::Engine>(c);
    // The hook has to be in place before Boot, which is when the framework starts.
    Halyard::InstallStartupHook(*engine);
    engine->Boot();
}

Host::~Host() {
    // The engine's objects may refer to loaded assets, so they are destroyed before the asset
    // store is emptied.
    engine.reset();
    eng::Resources::Clear();
}

StandIns InstallStandIns(sdk::AdNetworkConfig ads, const std::filesystem::path& remoteFile, double mediationDelay) {
    StandIns s;
    s.sink = std::make_shared<sdk::MemorySink>();
    auto tarsier = std::make_unique<sdk::Tarsier>(sdk::TarsierOptions{std::move(ads), s.sink});
    sdk::MediationOptions m;
    m.initDelay = mediationDelay;
    m.clock = sdk::Scheduler::Mode::Manual;
    m.defaultsFile = remoteFile;
    m.overrideFile = remoteFile.parent_path() / "no-override.json";
    auto mediation = std::make_unique<sdk::LocalMediation>(m);
    // The raw pointers are taken before the owners are moved into Install. They own nothing and
    // must not be used after the SDK is shut down.
    s.tarsier = tarsier.get();
    s.mediation = mediation.get();
    sdk::Install(std::move(tarsier), std::move(mediation));
    return s;
}

void ThrowingPublisher::Initialize() { throw std::runtime_error("no network"); }
void ThrowingPublisher::LevelFailed(const sdk::LevelValue&, const sdk::LevelValue&) { throw std::runtime_error("failed to send"); }
std::shared_ptr<sdk::ShowRequest> ThrowingPublisher::CreateShowRequest() { throw std::runtime_error("no ads"); }

sdk::AdNetworkConfig ManualAds(double fill, double latency, double show, double reward) {
    sdk::AdNetworkConfig c;
    c.fillRate = fill;
    c.loadLatency = latency;
    c.showLength = show;
    c.rewardRate = reward;
    c.clock = sdk::Scheduler::Mode::Manual;
    return c;
}

}  // namespace svc
