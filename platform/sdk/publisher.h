#pragma once
// The publisher SDK ("Tarsier") and the ad mediation SDK, as the framework sees them.
//
// Both are interfaces: the game talks to whatever is installed (sdk.h), by default the
// local stand-ins of tarsier.h and mediation.h; tests install fakes. Notifications may
// arrive on any thread: a receiver only records them and acts on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/params.h"

namespace sdk {

struct AdReward {
    std::string label;
    std::int32_t amount = 0;
};

enum class BannerPosition { BottomCenter, TopCenter };

// One reusable show request per ad format: placement, level and the notifications of the
// ads shown with it. Thread-safe: the ad network reads it and fires its notices from its
// own thread.
class ShowRequest {
public:
    using UnitHandler = std::function<void(const std::string& adUnitId)>;
    using RewardHandler = std::function<void(const std::string& adUnitId, const AdReward& reward)>;

    void SetPlacement(std::string_view placement);
    void SetLevel(std::int32_t level);
    std::string Placement() const;
    std::int32_t Level() const;

    void OnDisplayed(UnitHandler h);
    void OnHidden(UnitHandler h);
    void OnFailed(UnitHandler h);
    void OnRewardReceived(RewardHandler h);

    // Used by the network: runs the subscribers on the calling thread.
    void FireDisplayed(const std::string& adUnitId) const;
    void FireHidden(const std::string& adUnitId) const;
    void FireFailed(const std::string& adUnitId) const;
    void FireRewardReceived(const std::string& adUnitId, const AdReward& reward) const;

private:
    template <class H> std::vector<H> Copy(const std::vector<H>& list) const;
    mutable std::mutex mutex_;
    std::string placement_;
    std::int32_t level_ = 0;
    std::vector<UnitHandler> displayed_, hidden_, failed_;
    std::vector<RewardHandler> rewarded_;
};

class PublisherSdk {
public:
    virtual ~PublisherSdk() = default;

    // Start-up; may throw (the caller logs it and carries on).
    virtual void Initialize() = 0;

    // Analytics. `level` and `score`: a number, a text, or nothing.
    virtual void LevelStarted(const LevelValue& level, const LevelValue& score) = 0;
    virtual void LevelFailed(const LevelValue& level, const LevelValue& score) = 0;
    virtual void LevelCompleted(const LevelValue& level, const LevelValue& score) = 0;
    virtual void LevelSkipped(const LevelValue& level, const LevelValue& score) = 0;
    virtual void TutorialCompleted(const LevelValue& step) = 0;
    virtual void TutorialCompleted(const ParamDict& params) = 0;
    virtual void UpgradePurchased(std::string_view upgrade, std::int32_t upgradeLevel, std::int32_t cost) = 0;
    virtual void ContentUnlocked(std::string_view content, std::int32_t count) = 0;
    virtual void ContentUnlocked(const ParamDict& params) = 0;
    virtual void LogEvent(std::string_view name) = 0;
    virtual void LogEvent(std::string_view name, const ParamDict& params) = 0;

    // Ads.
    virtual std::shared_ptr<ShowRequest> CreateShowRequest() = 0;
    virtual void CreateBanner(BannerPosition position) = 0;
    virtual void DestroyBanner() = 0;
    virtual bool IsBannerCreated() = 0;
    virtual void ShowBanner(const std::shared_ptr<ShowRequest>& request) = 0;
    virtual void HideBanner() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial(const std::shared_ptr<ShowRequest>& request, std::int32_t level) = 0;
    virtual bool IsRewardedReady() = 0;
    virtual void ShowRewarded(const std::shared_ptr<ShowRequest>& request, std::int32_t level) = 0;
};

class MediationSdk {
public:
    virtual ~MediationSdk() = default;
    // Begins initialising (the publisher SDK does this when it starts).
    virtual void Start() = 0;
    // Runs `callback` once initialisation has finished, at once when it already has.
    // It may run on another thread.
    virtual void OnInitialized(std::function<void()> callback) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    // The remote-variable service.
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
};

}  // namespace sdk
