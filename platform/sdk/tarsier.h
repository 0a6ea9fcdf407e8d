#pragma once
// "Tarsier": the local stand-in of the publisher SDK.
//
// Analytics calls go to an AnalyticsSink under the SDK's own event names:
//   "level_started", "level_failed", "level_completed", "level_skipped"  {"level", "score"}
//   "tutorial_completed"  {"step"} or the caller's dictionary
//   "upgrade_purchased"   {"upgrade", "upgrade_level", "cost"}
//   "content_unlocked"    {"content", "count"} or the caller's dictionary
//   a logged event        its own name, with the caller's dictionary (or none)
// A level or step given as text stays a text; a missing score is left out.
// Ads go to a SimulatedAdNetwork. Initialize starts the ad network and the installed
// mediation SDK.
#include <memory>

#include "platform/sdk/ad_network.h"
#include "platform/sdk/analytics_sink.h"
#include "platform/sdk/publisher.h"

namespace sdk {

struct TarsierOptions {
    AdNetworkConfig ads;
    std::shared_ptr<AnalyticsSink> sink;  // none: "analytics.jsonl" in the data folder
};

class Tarsier final : public PublisherSdk {
public:
    explicit Tarsier(TarsierOptions options = {});
    ~Tarsier() override;

    void Initialize() override;
    [[nodiscard]] bool IsInitialized() const { return initialized_; }

    void LevelStarted(const LevelValue& level, const LevelValue& score) override;
    void LevelFailed(const LevelValue& level, const LevelValue& score) override;
    void LevelCompleted(const LevelValue& level, const LevelValue& score) override;
    void LevelSkipped(const LevelValue& level, const LevelValue& score) override;
    void TutorialCompleted(const LevelValue& step) override;
    void TutorialCompleted(const ParamDict& params) override;
    void UpgradePurchased(std::string_view upgrade, std::int32_t upgradeLevel, std::int32_t cost) override;
    void ContentUnlocked(std::string_view content, std::int32_t count) override;
    void ContentUnlocked(const ParamDict& params) override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, const ParamDict& params) override;

    std::shared_ptr<ShowRequest> CreateShowRequest() override;
    void CreateBanner(BannerPosition position) override;
    void DestroyBanner() override;
    bool IsBannerCreated() override;
    void ShowBanner(const std::shared_ptr<ShowRequest>& request) override;
    void HideBanner() override;
    bool IsInterstitialReady() override;
    void ShowInterstitial(const std::shared_ptr<ShowRequest>& request, std::int32_t level) override;
    bool IsRewardedReady() override;
    void ShowRewarded(const std::shared_ptr<ShowRequest>& request, std::int32_t level) override;

    SimulatedAdNetwork& Network() { return network_; }
    AnalyticsSink& Sink() { return EnsureSink(); }
    // Main thread, once a frame: writes the network's queued log lines.
    void FlushLog();

private:
    void Level(std::string_view event, const LevelValue& level, const LevelValue& score);
    AnalyticsSink& EnsureSink();

    std::shared_ptr<AnalyticsSink> sink_;
    SimulatedAdNetwork network_;
    ParamDict scratch_{8};
    bool initialized_ = false;
};

}  // namespace sdk
