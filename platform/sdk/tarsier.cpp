/*
 * Turns publisher SDK calls into named analytics events for a sink and passes ad calls on to the
 * simulated network. Events with fixed parameters are built in one shared dictionary, scratch_,
 * which is cleared before each use and has no lock, so these calls belong on one thread.
 * Initialize starts the network and then the mediation SDK; the network's log lines wait in its
 * queue until FlushLog takes them.
 */
#include "platform/sdk/tarsier.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/sdk.h"

namespace sdk {
namespace {
// An empty value matches neither branch, so its key is left out altogether instead of being
// written as zero or an empty text.
void Put(ParamDict& d, std::string_view key, const LevelValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) d.Set(key, std::string_view(*s));
    else if (auto* i = std::get_if<std::int32_t>(&v)) d.Set(key, *i);
}
}  // namespace

Tarsier::Tarsier(TarsierOptions options) : sink_(std::move(options.sink)), network_(std::move(options.ads)) {}

Tarsier::~Tarsier() = default;

// Runs on first use when no sink was passed in, so a Tarsier that never logs an event creates
// none.
AnalyticsSink& Tarsier::EnsureSink() {
    if (!sink_) sink_ = std::make_shared<JsonLinesSink>();  // follows the data folder
    return *sink_;
}

void Tarsier::Initialize() {
    if (initialized_) return;
    // Set before the two starts, so a call that comes back in from one of them returns at once.
    initialized_ = true;
    eng::Log::Debug("Tarsier: started");
    network_.Start();
    // Uses whichever mediation SDK is installed, creating the default if there is none. With a
    // zero delay, LocalMediation runs its waiting callbacks inside this call.
    Mediation().Start();
}

void Tarsier::FlushLog() {
    for (auto& line : network_.TakeLog()) eng::Log::Debug(line);
}

// Level 3 without a score is written as just {"level": 3}; with both present, level comes first
// because the dictionary keeps insertion order.
void Tarsier::Level(std::string_view event, const LevelValue& level, const LevelValue& score) {
    scratch_.Clear();
    Put(scratch_, "level", level);
    Put(scratch_, "score", score);
    EnsureSink().Write(event, scratch_);
}

void Tarsier::LevelStarted(const LevelValue& l, const LevelValue& s) { Level("level_started", l, s); }
void Tarsier::LevelFailed(const LevelValue& l, const LevelValue& s) { Level("level_failed", l, s); }
void Tarsier::LevelCompleted(const LevelValue& l, const LevelValue& s) { Level("level_completed", l, s); }
void Tarsier::LevelSkipped(const LevelValue& l, const LevelValue& s) { Level("level_skipped", l, s); }

void Tarsier::TutorialCompleted(const LevelValue& step) {
    scratch_.Clear();
    Put(scratch_, "step", step);
    EnsureSink().Write("tutorial_completed", scratch_);
}
// The caller's dictionary goes to the sink directly and leaves scratch_ untouched.
void Tarsier::TutorialCompleted(const ParamDict& params) { EnsureSink().Write("tutorial_completed", params); }

void Tarsier::UpgradePurchased(std::string_view upgrade, std::int32_t upgradeLevel, std::int32_t cost) {
    scratch_.Clear();
    scratch_.Set("upgrade", upgrade);
    scratch_.Set("upgrade_level", upgradeLevel);
    scratch_.Set("cost", cost);
    EnsureSink().Write("upgrade_purchased", scratch_);
}

void Tarsier::ContentUnlocked(std::string_view content, std::int32_t count) {
    scratch_.Clear();
    scratch_.Set("content", content);
    scratch_.Set("count", count);
    EnsureSink().Write("content_unlocked", scratch_);
}
void Tarsier::ContentUnlocked(const ParamDict& params) { EnsureSink().Write("content_unlocked", params); }

void Tarsier::LogEvent(std::string_view name) {
    // Without this, the parameters of the previous event would be written under the new name.
    scratch_.Clear();
    EnsureSink().Write(name, scratch_);
}
void Tarsier::LogEvent(std::string_view name, const ParamDict& params) { EnsureSink().Write(name, params); }

std::shared_ptr<ShowRequest> Tarsier::CreateShowRequest() { return std::make_shared<ShowRequest>(); }
void Tarsier::CreateBanner(BannerPosition position) { network_.CreateBanner(position); }
void Tarsier::DestroyBanner() { network_.DestroyBanner(); }
bool Tarsier::IsBannerCreated() { return network_.IsBannerCreated(); }
void Tarsier::ShowBanner(const std::shared_ptr<ShowRequest>& r) { network_.ShowBanner(r); }
void Tarsier::HideBanner() { network_.HideBanner(); }
bool Tarsier::IsInterstitialReady() { return network_.IsReady(AdFormat::Interstitial); }
// The separate level argument is dropped here and in ShowRewarded: the network receives just the
// request, which carries its own level.
void Tarsier::ShowInterstitial(const std::shared_ptr<ShowRequest>& r, std::int32_t) { network_.Show(AdFormat::Interstitial, r); }
bool Tarsier::IsRewardedReady() { return network_.IsReady(AdFormat::Rewarded); }
void Tarsier::ShowRewarded(const std::shared_ptr<ShowRequest>& r, std::int32_t) { network_.Show(AdFormat::Rewarded, r); }

}  // namespace sdk
