#pragma once
// Helpers for the services tests: a booted framework host on a small assets folder of
// our own, and the SDK stand-ins on manual clocks.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/analytics_sink.h"
#include "platform/sdk/mediation.h"
#include "platform/sdk/tarsier.h"

namespace svc {

// A host with only the required UI module: analytics, animation and audio get created.
extern const char* kMinimalHost;

// A fresh assets folder holding blueprints/Halyard.json and the given data files.
std::filesystem::path MakeAssets(const std::string& halyardJson,
                                 const std::string& remoteConfigJson = R"({"shop_reward": "500"})");

struct Host {
    // `prefsJson`: the data folder's prefs.json before start-up (empty: none).
    explicit Host(const std::filesystem::path& assets, const std::string& prefsJson = "",
                  std::filesystem::path dataDir = {});
    ~Host();
    void Frames(int n, float dt = 1.0f / 60.0f) { engine->RunFrames(n, dt); }
    std::filesystem::path dataDir;
    std::unique_ptr<eng::Engine> engine;
};

struct StandIns {
    std::shared_ptr<sdk::MemorySink> sink;
    sdk::Tarsier* tarsier = nullptr;
    sdk::LocalMediation* mediation = nullptr;
};
// Installs Tarsier (memory sink, the given ad network) and a local mediation on a manual
// clock that reads `remoteFile` and initialises `mediationDelay` seconds after start
// (negative: only when told).
StandIns InstallStandIns(sdk::AdNetworkConfig ads, const std::filesystem::path& remoteFile, double mediationDelay);

// A publisher SDK that throws on start-up, on request creation and on level-failed
// calls; it counts the level-started calls it gets.
struct ThrowingPublisher final : sdk::PublisherSdk {
    int levelStarted = 0;
    void Initialize() override;
    void LevelStarted(const sdk::LevelValue&, const sdk::LevelValue&) override { ++levelStarted; }
    void LevelFailed(const sdk::LevelValue&, const sdk::LevelValue&) override;
    void LevelCompleted(const sdk::LevelValue&, const sdk::LevelValue&) override {}
    void LevelSkipped(const sdk::LevelValue&, const sdk::LevelValue&) override {}
    void TutorialCompleted(const sdk::LevelValue&) override {}
    void TutorialCompleted(const sdk::ParamDict&) override {}
    void UpgradePurchased(std::string_view, std::int32_t, std::int32_t) override {}
    void ContentUnlocked(std::string_view, std::int32_t) override {}
    void ContentUnlocked(const sdk::ParamDict&) override {}
    void LogEvent(std::string_view) override {}
    void LogEvent(std::string_view, const sdk::ParamDict&) override {}
    std::shared_ptr<sdk::ShowRequest> CreateShowRequest() override;
    void CreateBanner(sdk::BannerPosition) override {}
    void DestroyBanner() override {}
    bool IsBannerCreated() override { return false; }
    void ShowBanner(const std::shared_ptr<sdk::ShowRequest>&) override {}
    void HideBanner() override {}
    bool IsInterstitialReady() override { return true; }
    void ShowInterstitial(const std::shared_ptr<sdk::ShowRequest>&, std::int32_t) override {}
    bool IsRewardedReady() override { return true; }
    void ShowRewarded(const std::shared_ptr<sdk::ShowRequest>&, std::int32_t) override {}
};

sdk::AdNetworkConfig ManualAds(double fill = 1, double latency = 0.5, double show = 3, double reward = 1);

}  // namespace svc
