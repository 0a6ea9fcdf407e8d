/*
 * Shows banner, interstitial and rewarded ads through the publisher SDK and reports the results to
 * the game. SDK callbacks only write to mutex-guarded pending slots; OnUpdate empties these and
 * runs the reward callback and the visibility event from the frame step. SetConfiguration must
 * come first, because it creates the requests and the public ad calls are refused without it. The
 * banner's background panel listens to the visibility event and sizes itself from the module's
 * state.
 */
#include "framework/services/ads_module.h"

#include <cmath>
#include <exception>

#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/services/sdk_call.h"
#include "platform/core/log.h"
#include "platform/sdk/ad_overlay.h"
#include "platform/sdk/sdk.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {
namespace {
// The level an ad request carries: the gallery's completed-level count, none without a gallery.
std::optional<std::int32_t> CompletedLevels(const GalleryModule* gallery) {
    if (!gallery) return std::nullopt;
    return gallery->CompletedLevelCount();
}
}  // namespace

// The slots are shared so that SDK handlers can hold weak references to them.
AdsModule::AdsModule() : pending_(std::make_shared<Pending>()) {}
AdsModule::~AdsModule() = default;

void AdsModule::Fields(eng::Archive& ar) { eng::Field(ar, "bannerAdBackground", bannerAdBackground); }

// The publisher is fetched inside the guarded lambda, so a failure to get it is handled like a
// failure of the call itself.
template <class F>
void AdsModule::Guard(const char* what, F&& call) {
    GuardedSdkCall(what, [&] { call(sdk::Publisher()); });
}

bool AdsModule::RequireConfiguration() {
    if (configuration) return true;
    eng::Log::Error(kNoConfigurationError);
    return false;
}

// The requests are reused, so the level is refreshed just before each show.
void AdsModule::SetRequestLevel(sdk::ShowRequest& request) {
    if (auto n = CompletedLevels(Halyard::Gallery())) request.SetLevel(*n);
}

// Null and the configuration already in use are ignored; a different one replaces it and makes new
// requests.
void AdsModule::SetConfiguration(AdsConfiguration* config) {
    if (!config || configuration == config) return;
    configuration = eng::Ref<AdsConfiguration>(config);
    // With the side taken as bottom, ShowBannerAd(true) goes straight to showing, while
    // ShowBannerAd(false) first creates a banner at the top.
    bannerAdAtBottom_ = true;
    // The SDK's threads reach only the pending slots, which outlive this module if need be.
    std::weak_ptr<Pending> slots = pending_;
    Guard("AdsModule.SetConfiguration", [&](sdk::PublisherSdk& s) {
        bannerAdRequest = s.CreateShowRequest();
        interstitialAdRequest = s.CreateShowRequest();
        rewardedAdRequest = s.CreateShowRequest();
        if (bannerAdRequest) {
            // Holding the slots weakly means a callback that arrives after the module is gone
            // fails to lock and does nothing.
            bannerAdRequest->OnDisplayed([slots](const std::string&) {
                if (auto p = slots.lock()) { std::lock_guard l(p->mutex); p->bannerVisibility = true; }
            });
            bannerAdRequest->OnHidden([slots](const std::string&) {
                if (auto p = slots.lock()) { std::lock_guard l(p->mutex); p->bannerVisibility = false; }
            });
        }
        if (rewardedAdRequest) {
            rewardedAdRequest->OnRewardReceived([slots](const std::string&, const sdk::AdReward& r) {
                if (auto p = slots.lock()) { std::lock_guard l(p->mutex); p->reward = RewardedAdReward(r.label, r.amount); }
            });
        }
    });
}

// This and the two methods below fill the same slots as the handlers registered in
// SetConfiguration, so their news also waits for OnUpdate.
void AdsModule::TarsierBannerShown(const std::string&) {
    std::lock_guard l(pending_->mutex);
    pending_->bannerVisibility = true;
}

void AdsModule::TarsierBannerHidden(const std::string&) {
    std::lock_guard l(pending_->mutex);
    pending_->bannerVisibility = false;
}

void AdsModule::TarsierRewardedAdRewarded(const std::string&, const sdk::AdReward& reward) {
    std::lock_guard l(pending_->mutex);
    pending_->reward = RewardedAdReward(reward.label, reward.amount);
}

// The stand-in SDK draws its banner with the same rule.
float AdsModule::CalculateBannerHeight(int width, int height, float dpi) { return sdk::BannerHeightPixels(width, height, dpi); }

void AdsModule::OnStart() {
    calculatedBannerAdHeight = CalculateBannerHeight(eng::Screen::Width(), eng::Screen::Height(), eng::Screen::Dpi());
}

void AdsModule::OnUpdate() {
    std::optional<RewardedAdReward> reward;
    std::optional<bool> visibility;
    {
        // Swapping with empty optionals takes each value once and clears its slot. The lock ends
        // before any callback runs, so a callback that makes the SDK report at once does not meet
        // a held mutex. Each slot keeps only the latest value: shown and then hidden between two
        // updates delivers just hidden.
        std::lock_guard l(pending_->mutex);
        reward.swap(pending_->reward);
        visibility.swap(pending_->bannerVisibility);
    }
    // A reward with no callback waiting is dropped. The callback is disarmed before it
    // runs, so one that asks for another video keeps the callback it passes.
    if (reward && rewardedAdCallback) {
        RewardedAdCallback callback = std::move(rewardedAdCallback);
        // Cleared explicitly because a moved-from callback need not be empty.
        rewardedAdCallback = {};
        GuardedSdkCall("Rewarded ad callback", [&] { callback(*reward); });
    }
    if (visibility) BannerAdVisibilityChanged(*visibility);
}

// Visibility and height are stored before the event fires, since subscribers such as
// BannerBackground read them back from the module. A standard exception from a subscriber is
// logged here and does not reach the caller.
void AdsModule::BannerAdVisibilityChanged(bool isVisible) {
    bannerAdVisible_ = isVisible;
    bannerAdHeightInPixels_ = isVisible ? calculatedBannerAdHeight : 0.0f;
    try {
        OnBannerAdVisibilityChanged.Invoke(isVisible);
    } catch (const std::exception& e) {
        eng::Log::Exception(e, "OnBannerAdVisibilityChanged");
    }
}

bool AdsModule::IsInterstitialAdAvailable() {
    if (!RequireConfiguration()) return false;
    // Stays false if the guarded call ends before assigning it.
    bool ready = false;
    Guard("AdsModule.IsInterstitialAdAvailable", [&](sdk::PublisherSdk& s) { ready = s.IsInterstitialReady(); });
    return ready;
}

bool AdsModule::IsRewardedAdAvailable() {
    if (!RequireConfiguration()) return false;
    bool ready = false;
    Guard("AdsModule.IsRewardedAdAvailable", [&](sdk::PublisherSdk& s) { ready = s.IsRewardedReady(); });
    return ready;
}

void AdsModule::ShowBannerAd(bool bottomBanner) {
    if (!RequireConfiguration()) return;
    Guard("AdsModule.ShowBannerAd", [&](sdk::PublisherSdk& s) {
        // Changing sides needs a new banner. With a visible bottom banner, ShowBannerAd(false)
        // destroys it, reports it hidden with height 0, creates the top one and asks for it to be
        // shown.
        if (bottomBanner != bannerAdAtBottom_) {
            if (bannerAdVisible_ && s.IsBannerCreated()) {
                s.DestroyBanner();
                BannerAdVisibilityChanged(false);  // at once, not through the pending slot
            }
            s.CreateBanner(bottomBanner ? sdk::BannerPosition::BottomCenter : sdk::BannerPosition::TopCenter);
            // Recorded only after creation, so if CreateBanner throws, the next call tries the
            // change again.
            bannerAdAtBottom_ = bottomBanner;
        }
        if (!bannerAdRequest) return;
        SetRequestLevel(*bannerAdRequest);
        s.ShowBanner(bannerAdRequest);
    });
}

void AdsModule::HideBannerAd() {
    if (!RequireConfiguration()) return;
    Guard("AdsModule.HideBannerAd", [](sdk::PublisherSdk& s) { s.HideBanner(); });
}

void AdsModule::ShowInterstitialAd() {
    if (!RequireConfiguration()) return;
    // The skip is used up by this one call, whether or not an ad was ready, and does not start the
    // cooldown.
    if (skipNextInterstitialAd) {
        skipNextInterstitialAd = false;
        return;
    }
    const float now = static_cast<float>(eng::Time::Realtime());
    // The time is tested first, so the SDK is not asked during the cooldown.
    if (now < nextInterstitialAdShowTime || !IsInterstitialAdAvailable()) return;
    // Counts from the attempt, even if nothing ends up shown. With a cooldown of 30, an attempt at
    // 100 blocks calls until 130.
    nextInterstitialAdShowTime = now + configuration->InterstitialAdCooldown;
    Guard("AdsModule.ShowInterstitialAd", [&](sdk::PublisherSdk& s) {
        if (!interstitialAdRequest) return;
        SetRequestLevel(*interstitialAdRequest);
        s.ShowInterstitial(interstitialAdRequest, -1);
    });
}

void AdsModule::ShowRewardedAd(RewardedAdCallback callback, std::string_view identifier) {
    if (!RequireConfiguration()) return;
    // Stored before the show call so that it is in place whenever the reward arrives. A second
    // request replaces a callback still waiting.
    rewardedAdCallback = std::move(callback);
    Guard("AdsModule.ShowRewardedAd", [&](sdk::PublisherSdk& s) {
        if (!rewardedAdRequest) return;
        rewardedAdRequest->SetPlacement(identifier);
        SetRequestLevel(*rewardedAdRequest);
        s.ShowRewarded(rewardedAdRequest, -1);
    });
}

void AdsModule::ShowBannerAdBackground(const eng::Color& backgroundColor) {
    if (BannerBackground* b = bannerAdBackground.Get()) {
        b->SetActive(true);
        b->SetColor(backgroundColor);
    }
}

void AdsModule::HideBannerAdBackground() {
    if (BannerBackground* b = bannerAdBackground.Get()) b->SetActive(false);
}

// ---- BannerBackground ----

void BannerBackground::Fields(eng::Archive& ar) {
    eng::Field(ar, "background", background);
    eng::Field(ar, "canvas", canvas);
}

void BannerBackground::OnCreated() {
    // Without an image the transform stays empty, and the handler below then leaves the layout
    // alone.
    if (eng::ui::Image* img = background.Get()) backgroundTransform = eng::Ref<eng::ui::UiRect>(img->GetComponent<eng::ui::UiRect>());
}

// Builds an equal binding on each call, which is what lets Remove find the one that Add stored.
AdsModule::BannerAdVisibilityChangeCallback BannerBackground::Handler() {
    return AdsModule::BannerAdVisibilityChangeCallback::Bind<&BannerBackground::BannerAdVisibilityChanged>(this);
}

void BannerBackground::OnActivated() {
    AdsModule* ads = Halyard::Ads();
    if (!ads) return;
    ads->OnBannerAdVisibilityChanged.Remove(Handler());  // never subscribed twice
    ads->OnBannerAdVisibilityChanged.Add(Handler());
    // The event reports only changes, so the current state is applied here to catch up with a
    // banner that appeared while this was inactive.
    BannerAdVisibilityChanged(ads->BannerAdVisible());
}

void BannerBackground::OnDeactivated() {
    if (AdsModule* ads = Halyard::Ads()) ads->OnBannerAdVisibilityChanged.Remove(Handler());
}

void BannerBackground::SetActive(bool isActive) {
    if (eng::ui::Canvas* c = canvas.Get()) c->Owner().SetActive(isActive);
}

void BannerBackground::SetColor(const eng::Color& color) {
    if (eng::ui::Image* img = background.Get()) img->SetColor(color);
}

void BannerBackground::BannerAdVisibilityChanged(bool isVisible) {
    eng::ui::Image* img = background.Get();
    // Hiding only disables the image; the layout is worked out afresh at the next show.
    if (img) img->SetEnabled(isVisible);
    if (!isVisible) return;
    eng::ui::UiRect* rt = backgroundTransform.Get();
    AdsModule* ads = Halyard::Ads();
    if (!rt || !ads) return;
    const bool bottom = ads->BannerAdAtBottom();
    // Anchors and pivot share this vertical value, 0 for the bottom edge and 1 for the top, so the
    // panel grows inwards from that edge.
    const float edge = bottom ? 0.0f : 1.0f;
    const eng::Rect safe = eng::Screen::SafeArea();
    // The strip outside the safe area on the banner's side, added to the banner height. At the
    // bottom, a safe area starting at 34 and a banner of 100 give 134; at the top, a screen of
    // 2400 with the safe area ending at 2300 adds 100.
    const float band = bottom ? safe.y : float(eng::Screen::Height()) - safe.YMax();
    const eng::Vector2 aMin = rt->AnchorMin(), aMax = rt->AnchorMax(), pivot = rt->Pivot();
    const eng::Vector2 pos = rt->AnchorOffset(), size = rt->SizeOffset();
    // The panel sits on the banner's edge: its vertical offset goes to 0.
    rt->Set({aMin.x, edge}, {aMax.x, edge}, {pivot.x, edge}, {pos.x, 0.0f},
            {size.x, ads->BannerAdHeightInPixels() + band});
}

}  // namespace HalyardNamespace
