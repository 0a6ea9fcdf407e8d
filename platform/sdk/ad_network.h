#pragma once
// Simulated ad network behind the publisher SDK stand-in.
//
// Each full-screen format (interstitial, rewarded) loads in the background: after
// `loadLatency` seconds it fills with chance `fillRate`, or retries with a growing delay
// (1, 2, 4 ... 64 s, never shorter than the latency). A shown ad reports displayed at
// once, stays on screen `showLength` seconds (or until the viewer closes it), reports
// the reward (rewarded videos watched to the end, chance `rewardRate`) and then hidden,
// and the next ad starts loading. With an `endCardLength`, a rewarded video that paid out
// stays on its end card, which the viewer closes, for up to that many seconds more. The banner exists at bottom centre from Start; shown,
// it loads (latency, fill) and reports displayed, or failed when it does not fill.
// Showing what is not ready reports failed.
//
// Notices run on the schedule's worker thread (Thread clock) or inside Advance (Manual
// clock, for tests and reproducible runs). Log lines are queued and written on the main
// thread by TakeLog's caller, since the log is not thread-safe.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/resources.h"
#include "platform/sdk/publisher.h"
#include "platform/sdk/scheduler.h"

namespace sdk {

struct AdNetworkConfig {
    double fillRate = 1.0;      // chance that a load fills, 0..1
    double loadLatency = 0.5;   // seconds from a load request to filled or not
    double showLength = 3.0;    // seconds a full-screen ad stays up
    double rewardRate = 1.0;    // chance that a rewarded video is watched to the end, 0..1
    double endCardLength = 0;   // seconds a paid-out rewarded video waits to be closed (0: none)
    std::string rewardLabel = "coins";
    std::int32_t rewardAmount = 1;
    std::uint32_t seed = 1;
    Scheduler::Mode clock = Scheduler::Mode::Thread;
};

// Applies "fill=0.8,latency=0.3" style options on top of `base`. Keys: fill, latency,
// show, reward (the reward rate), endcard, amount, label, seed, clock (thread | manual).
// None, with a one-line reason in `error`, when a key or value is bad.
[[nodiscard]] std::optional<AdNetworkConfig> ParseAdNetworkOptions(std::string_view text, const AdNetworkConfig& base = {},
                                                     std::string* error = nullptr);

// The same settings as a data asset ("AdNetworkSettings" in assets/data).
class AdNetworkSettings : public eng::Asset {
public:
    float fillRate = 1.0f;
    float loadLatency = 0.5f;
    float showLength = 3.0f;
    float rewardRate = 1.0f;
    float endCardLength = 0.0f;
    std::string rewardLabel = "coins";
    std::int32_t rewardAmount = 1;
    void Fields(eng::Archive& ar) override;
    void ApplyTo(AdNetworkConfig& config) const;
};

enum class AdFormat { None, Banner, Interstitial, Rewarded };

class SimulatedAdNetwork {
public:
    static constexpr const char* kBannerUnit = "sim-banner";
    static constexpr const char* kInterstitialUnit = "sim-interstitial";
    static constexpr const char* kRewardedUnit = "sim-rewarded";

    explicit SimulatedAdNetwork(AdNetworkConfig config = {});
    ~SimulatedAdNetwork();
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    void Start();  // bottom banner created; interstitial and rewarded start loading
    const AdNetworkConfig& Config() const { return config_; }

    void CreateBanner(BannerPosition position);
    void DestroyBanner();
    [[nodiscard]] bool IsBannerCreated() const;
    void ShowBanner(std::shared_ptr<ShowRequest> request);
    void HideBanner();

    [[nodiscard]] bool IsReady(AdFormat format) const;
    void Show(AdFormat format, std::shared_ptr<ShowRequest> request);
    void CloseAd();  // the viewer closes the full-screen ad now: hidden, no reward unless already paid

    void Advance(double seconds);  // Manual clock only
    double Now() const { return schedule_->Now(); }

    // What the screen shows: the banner strip and the full-screen ad card.
    struct Overlay {
        bool bannerVisible = false;
        BannerPosition bannerPosition = BannerPosition::BottomCenter;
        AdFormat card = AdFormat::None;
        double cardSecondsLeft = 0;
        bool rewardEarned = false;  // a rewarded video has paid out: its end card shows
    };
    Overlay GetOverlay() const;
    std::vector<std::string> TakeLog();

private:
    struct FullScreen {
        enum class State { Idle, Loading, Ready, Showing } state = State::Idle;
        int failedLoads = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<ShowRequest> request;
        double endsAt = 0;
        bool rewardDue = false;
        bool earned = false;  // paid out, on its end card
    };
    struct Banner {
        bool created = false;
        BannerPosition position = BannerPosition::BottomCenter;
        bool wanted = false, loaded = false, loading = false, visible = false;
        int failedLoads = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<ShowRequest> request;
    };

    FullScreen& Slot(AdFormat f) { return f == AdFormat::Rewarded ? rewarded_ : interstitial_; }
    const FullScreen& Slot(AdFormat f) const { return f == AdFormat::Rewarded ? rewarded_ : interstitial_; }
    double RetryDelay(int failedLoads) const;
    bool Draw(double chance);  // caller holds mutex_
    void Note(std::string line);  // caller holds mutex_
    void LoadLocked(AdFormat f);
    void OnLoaded(AdFormat f, std::uint64_t generation);
    void EndVideo(AdFormat f, std::uint64_t generation);
    void FinishShow(AdFormat f, std::uint64_t generation);  // hidden, the next one loads
    void LoadBannerLocked();
    void OnBannerLoaded(std::uint64_t generation);
    void DisplayBanner(std::uint64_t generation);

    const AdNetworkConfig config_;
    mutable std::mutex mutex_;
    std::mt19937 rng_;
    FullScreen interstitial_, rewarded_;
    Banner banner_;
    std::vector<std::string> log_;
    std::unique_ptr<Scheduler> schedule_;  // last: stopped first on destruction
};

const char* ToString(AdFormat format);

}  // namespace sdk
