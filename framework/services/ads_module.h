#pragma once
// The framework's single entry to advertising: banner, interstitial and rewarded video
// through one reusable show request per format.
//
// The publisher SDK reports from its own threads. Its notices only write two pending
// slots (under a lock); the module acts on them in its next frame on the main thread,
// so callbacks, events and properties change there and at any time scale.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/sdk/publisher.h"

namespace eng::ui {
class Image;
class Canvas;
class UiRect;
}  // namespace eng::ui

namespace HalyardNamespace {

class AdsConfiguration : public eng::Asset {
public:
    float InterstitialAdCooldown = 30;  // seconds of real time between interstitial starts
    void Fields(eng::Archive& ar) override { eng::Field(ar, "InterstitialAdCooldown", InterstitialAdCooldown); }
};

class BannerBackground;

class AdsModule : public eng::Component {
public:
    static constexpr const char* kNoConfigurationError = "Call SetConfiguration before showing ads!";

    struct RewardedAdReward {
        std::string currency;
        std::int32_t amount = 0;
        RewardedAdReward() = default;
        RewardedAdReward(std::string currency, std::int32_t amount) : currency(std::move(currency)), amount(amount) {}
    };
    using RewardedAdCallback = eng::Callback<void(const RewardedAdReward&)>;
    using BannerAdVisibilityChangeCallback = eng::Callback<void(bool)>;

    AdsModule();
    ~AdsModule() override;

    void SetConfiguration(AdsConfiguration* configuration);
    AdsConfiguration* Configuration() const { return configuration.Get(); }

    bool IsInterstitialAdAvailable();
    bool IsRewardedAdAvailable();
    void ShowBannerAd(bool bottomBanner);
    void HideBannerAd();
    void ShowInterstitialAd();
    void ShowRewardedAd(RewardedAdCallback rewardedAdCallback, std::string_view identifier);
    void SkipNextInterstitialAd() { skipNextInterstitialAd = true; }
    void ShowBannerAdBackground(const eng::Color& backgroundColor);
    void HideBannerAdBackground();

    eng::MulticastDelegate<void(bool)> OnBannerAdVisibilityChanged;
    [[nodiscard]] bool BannerAdVisible() const { return bannerAdVisible_; }
    bool BannerAdAtBottom() const { return bannerAdAtBottom_; }
    float BannerAdHeightInPixels() const { return bannerAdHeightInPixels_; }
    static constexpr bool AdsEnabled() { return true; }

    // Banner height in pixels for a screen: 160-dpi points times 60 on large screens
    // (at least 800 x 800 pixels and 6.5 inches across), else 54, or 32 on short ones.
    static float CalculateBannerHeight(int widthPixels, int heightPixels, float dpi);

    // SDK notices; any thread. They only record a pending value.
    void TarsierBannerShown(const std::string& adUnitId);
    void TarsierBannerHidden(const std::string& adUnitId);
    void TarsierRewardedAdRewarded(const std::string& adUnitId, const sdk::AdReward& reward);

    eng::Ref<BannerBackground> bannerAdBackground;
    void Fields(eng::Archive& ar) override;

    // State for tests and the debug dump.
    float NextInterstitialAdShowTime() const { return nextInterstitialAdShowTime; }
    [[nodiscard]] bool SkipsNextInterstitialAd() const { return skipNextInterstitialAd; }
    float CalculatedBannerAdHeight() const { return calculatedBannerAdHeight; }

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    // Written by the SDK's threads, read on the main thread.
    struct Pending {
        std::mutex mutex;
        std::optional<bool> bannerVisibility;
        std::optional<RewardedAdReward> reward;
    };

    bool RequireConfiguration();
    void BannerAdVisibilityChanged(bool isVisible);
    template <class F> void Guard(const char* what, F&& call);
    void SetRequestLevel(sdk::ShowRequest& request);

    eng::Ref<AdsConfiguration> configuration;
    float nextInterstitialAdShowTime = 0;
    bool skipNextInterstitialAd = false;
    float calculatedBannerAdHeight = 0;
    std::shared_ptr<sdk::ShowRequest> bannerAdRequest, interstitialAdRequest, rewardedAdRequest;
    bool bannerAdVisible_ = false;
    bool bannerAdAtBottom_ = true;
    float bannerAdHeightInPixels_ = 0;
    RewardedAdCallback rewardedAdCallback;
    std::shared_ptr<Pending> pending_;
};

// A coloured panel behind the banner, sized to the banner and the screen band outside
// the safe area on the banner's edge.
class BannerBackground : public eng::Component {
public:
    eng::Ref<eng::ui::Image> background;
    eng::Ref<eng::ui::UiRect> backgroundTransform;
    eng::Ref<eng::ui::Canvas> canvas;

    void SetActive(bool isActive);
    void SetColor(const eng::Color& color);
    void BannerAdVisibilityChanged(bool isVisible);

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnActivated() override;
    void OnDeactivated() override;

private:
    AdsModule::BannerAdVisibilityChangeCallback Handler();
};

}  // namespace HalyardNamespace
