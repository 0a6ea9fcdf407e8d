/*
 * Simulates an ad network: ads load after a delay, may fail to fill, are shown for a set time and
 * report back through the ShowRequest they were shown with. Each full-screen format has a slot
 * that goes from Loading to Ready to Showing and back to Loading, while the banner tracks its
 * state in flags. Every timed step runs as a scheduler callback carrying the generation it was
 * made for, and does nothing if that has moved on. mutex_ guards the slots, banner, random numbers
 * and log; request notices are fired after it is released or queued on the scheduler.
 */
#include "platform/sdk/ad_network.h"

#include <algorithm>
#include <cmath>

#include "platform/core/archive.h"
#include "platform/sdk/invariant.h"

namespace sdk {

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::None: break;
    }
    return "none";
}

namespace {
// Every format but Rewarded gets the interstitial unit, so callers rule out Banner and None first;
// banner code uses kBannerUnit directly.
const char* UnitOf(AdFormat f) {
    return f == AdFormat::Rewarded ? SimulatedAdNetwork::kRewardedUnit : SimulatedAdNetwork::kInterstitialUnit;
}
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}
// Strips spaces only; tabs and line breaks stay part of the text.
std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

// ---- options ----

std::optional<AdNetworkConfig> ParseAdNetworkOptions(std::string_view text, const AdNetworkConfig& base, std::string* error) {
    // Work is done on a copy, so keys not named keep their value from `base`, and an error part
    // way returns nothing rather than a half-changed config. A key given twice takes its last
    // value.
    AdNetworkConfig c = base;
    auto fail = [&](std::string why) -> std::optional<AdNetworkConfig> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string_view item = TrimSpaces(text.substr(0, comma));
        // After the last item there is no comma, and the empty view ends the loop. In
        // "fill=0.5,,show=3" the middle item is empty and is skipped. As commas always split, a
        // label cannot contain one.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty()) continue;
        // Only the first '=' splits, so a value may contain others.
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) return fail("ads option '" + std::string(item) + "' has no value (key=value)");
        std::string key(TrimSpaces(item.substr(0, eq)));
        std::string_view value = TrimSpaces(item.substr(eq + 1));
        // Writes `out` only when the value parses and lies within lo..hi, both included.
        auto number = [&](double lo, double hi, double& out) -> bool {
            auto v = ParseInvariantDouble(value);
            if (!v || *v < lo || *v > hi) return false;
            out = *v;
            return true;
        };
        const std::string bad = "ads option '" + key + "': bad value '" + std::string(value) + "'";
        double d = 0;
        if (key == "fill") {
            if (!number(0, 1, c.fillRate)) return fail(bad + " (a number from 0 to 1)");
        } else if (key == "latency") {
            if (!number(0, 3600, c.loadLatency)) return fail(bad + " (seconds, 0 or more)");
        } else if (key == "show") {
            if (!number(0, 3600, c.showLength)) return fail(bad + " (seconds, 0 or more)");
        } else if (key == "reward") {
            if (!number(0, 1, c.rewardRate)) return fail(bad + " (a number from 0 to 1)");
        } else if (key == "endcard") {
            if (!number(0, 3600, c.endCardLength)) return fail(bad + " (seconds, 0 or more)");
        } else if (key == "amount") {
            auto v = ParseInvariantInt(value);
            if (!v) return fail(bad + " (an integer)");
            c.rewardAmount = *v;
        } else if (key == "label") {
            c.rewardLabel = std::string(value);
        } else if (key == "seed") {
            // Read as a double first, which holds every 32-bit integer exactly. The upper bound is
            // the largest uint32, so the cast below cannot overflow, and the floor test turns away
            // values such as 1.5.
            if (!number(0, 4294967295.0, d) || d != std::floor(d)) return fail(bad + " (an integer, 0 or more)");
            c.seed = static_cast<std::uint32_t>(d);
        } else if (key == "clock") {
            if (value == "thread") c.clock = Scheduler::Mode::Thread;
            else if (value == "manual") c.clock = Scheduler::Mode::Manual;
            else return fail(bad + " (thread or manual)");
        } else {
            return fail("unknown ads option '" + key + "' (fill, latency, show, reward, endcard, amount, label, seed, clock)");
        }
    }
    return c;
}

// Values get no range check in this method; ApplyTo brings them into range when they are used.
void AdNetworkSettings::Fields(eng::Archive& ar) {
    eng::Field(ar, "fillRate", fillRate);
    eng::Field(ar, "loadLatency", loadLatency);
    eng::Field(ar, "showLength", showLength);
    eng::Field(ar, "rewardRate", rewardRate);
    eng::Field(ar, "endCardLength", endCardLength);
    eng::Field(ar, "rewardLabel", rewardLabel);
    eng::Field(ar, "rewardAmount", rewardAmount);
}

// Out-of-range settings are corrected, not refused: a fillRate of 1.5 becomes 1 and a loadLatency
// of -2 becomes 0. The seed and clock of `c` are left alone.
void AdNetworkSettings::ApplyTo(AdNetworkConfig& c) const {
    c.fillRate = std::clamp<double>(fillRate, 0, 1);
    c.loadLatency = std::max<double>(0, loadLatency);
    c.showLength = std::max<double>(0, showLength);
    c.rewardRate = std::clamp<double>(rewardRate, 0, 1);
    c.endCardLength = std::max<double>(0, endCardLength);
    c.rewardLabel = rewardLabel;
    c.rewardAmount = rewardAmount;
}

// ---- network ----

SimulatedAdNetwork::SimulatedAdNetwork(AdNetworkConfig config)
    : config_(std::move(config)), rng_(config_.seed), schedule_(std::make_unique<Scheduler>(config_.clock)) {}

// Scheduled callbacks hold a bare `this`, so the scheduler is stopped while the other members
// still exist.
SimulatedAdNetwork::~SimulatedAdNetwork() { schedule_->Stop(); }

// Call with mutex_ held. Once 256 lines are waiting, new ones are dropped until TakeLog empties
// the list, so a log nobody reads cannot grow without end.
void SimulatedAdNetwork::Note(std::string line) {
    if (log_.size() < 256) log_.push_back("Ads: " + std::move(line));
}

std::vector<std::string> SimulatedAdNetwork::TakeLog() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

// Call with mutex_ held, as it advances rng_. Chances of 0 and 1 are settled without drawing a
// number, so they do not shift the sequence that a seed gives.
bool SimulatedAdNetwork::Draw(double chance) {
    if (chance >= 1) return true;
    if (chance <= 0) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < chance;
}

// A first load waits loadLatency. After failures the wait doubles, 1, 2, 4 seconds and so on, up
// to 64 from the seventh failure, but is never below loadLatency: with a latency of 5, the third
// failure waits max(5, 4) = 5 seconds.
double SimulatedAdNetwork::RetryDelay(int failedLoads) const {
    if (failedLoads <= 0) return config_.loadLatency;
    double backoff = std::pow(2.0, std::min(failedLoads - 1, 6));
    return std::max(config_.loadLatency, backoff);
}

// Both full-screen formats begin loading at once. The banner is only marked as created; its first
// load waits for ShowBanner.
void SimulatedAdNetwork::Start() {
    std::lock_guard lock(mutex_);
    banner_.created = true;
    banner_.position = BannerPosition::BottomCenter;
    char fill[16];
    std::snprintf(fill, sizeof fill, "%.2f", config_.fillRate);
    Note(std::string("started (fill ") + fill + ", latency " + Seconds(config_.loadLatency) + ", show " +
         Seconds(config_.showLength) + ")");
    LoadLocked(AdFormat::Interstitial);
    LoadLocked(AdFormat::Rewarded);
}

// Does not take mutex_, because the scheduled callbacks lock it themselves.
void SimulatedAdNetwork::Advance(double seconds) { schedule_->Advance(seconds); }

// -- full-screen formats --

void SimulatedAdNetwork::LoadLocked(AdFormat f) {
    FullScreen& s = Slot(f);
    s.state = FullScreen::State::Loading;
    // Call with mutex_ held. The new generation voids callbacks still pending for this slot,
    // including the end timers of a show that was closed early.
    std::uint64_t gen = ++s.generation;
    schedule_->After(RetryDelay(s.failedLoads), [this, f, gen] { OnLoaded(f, gen); });
}

void SimulatedAdNetwork::OnLoaded(AdFormat f, std::uint64_t gen) {
    std::lock_guard lock(mutex_);
    FullScreen& s = Slot(f);
    // Drops a callback whose load has been replaced since it was scheduled.
    if (s.generation != gen || s.state != FullScreen::State::Loading) return;
    if (Draw(config_.fillRate)) {
        s.state = FullScreen::State::Ready;
        s.failedLoads = 0;
        Note(std::string(ToString(f)) + " loaded");
    } else {
        // Counted before the delay is worked out, so the logged time and the one LoadLocked uses
        // agree. Retries go on until an ad fills.
        ++s.failedLoads;
        Note(std::string(ToString(f)) + " did not fill; retrying in " + Seconds(RetryDelay(s.failedLoads)));
        LoadLocked(f);
    }
}

bool SimulatedAdNetwork::IsReady(AdFormat f) const {
    std::lock_guard lock(mutex_);
    // The format test comes first so that Slot is not asked for a format that has no slot.
    return (f == AdFormat::Interstitial || f == AdFormat::Rewarded) && Slot(f).state == FullScreen::State::Ready;
}

void SimulatedAdNetwork::Show(AdFormat f, std::shared_ptr<ShowRequest> request) {
    if (f != AdFormat::Interstitial && f != AdFormat::Rewarded) return;
    std::lock_guard lock(mutex_);
    FullScreen& s = Slot(f);
    const std::string placement = request ? request->Placement() : std::string();
    // A show that finds no ad is not remembered: the request is told of the failure, and the load
    // already under way carries on.
    if (s.state != FullScreen::State::Ready) {
        Note(std::string(ToString(f)) + " show failed: no ad ready (placement \"" + placement + "\")");
        // Queued rather than called here, where mutex_ is held. The lambda's copy of the pointer
        // keeps the request alive until then.
        if (request) schedule_->After(0, [request, f] { request->FireFailed(UnitOf(f)); });
        return;
    }
    s.state = FullScreen::State::Showing;
    s.request = request;
    s.endsAt = schedule_->Now() + config_.showLength;
    // Whether the video will pay is settled at the start. The && means interstitials do not draw a
    // random number here.
    s.rewardDue = f == AdFormat::Rewarded && Draw(config_.rewardRate);
    s.earned = false;
    // EndVideo and FinishShow of this show both carry this number, so a timer left over from it
    // cannot end a later one.
    std::uint64_t gen = ++s.generation;
    Note(std::string("ad card: ") + ToString(f) + " on screen for " + Seconds(config_.showLength) + " (placement \"" +
         placement + "\")");
    if (request) schedule_->After(0, [request, f] { request->FireDisplayed(UnitOf(f)); });
    schedule_->After(config_.showLength, [this, f, gen] { EndVideo(f, gen); });
}

// Runs when the show time is up. With a showLength of 5 and an endCardLength of 3, a paying video
// grants its reward at 5 seconds and FinishShow follows at 8, unless CloseAd comes first. If the
// ad was closed before this runs, the generation no longer matches and no reward is given.
void SimulatedAdNetwork::EndVideo(AdFormat f, std::uint64_t gen) {
    std::shared_ptr<ShowRequest> request;
    bool paid = false;
    {
        std::lock_guard lock(mutex_);
        FullScreen& s = Slot(f);
        if (s.state != FullScreen::State::Showing || s.generation != gen) return;
        if (s.rewardDue) {
            paid = true;
            // Paid out: the end card stays for the viewer to close (or goes by itself later).
            s.rewardDue = false;
            s.earned = true;
            request = s.request;
            Note(std::string("ad card: ") + ToString(f) + " watched, reward granted");
            if (config_.endCardLength > 0) schedule_->After(config_.endCardLength, [this, f, gen] { FinishShow(f, gen); });
        }
    }
    // Fired with the lock released, so the receiver can call back into the network without
    // blocking on mutex_.
    if (paid && request) request->FireRewardReceived(UnitOf(f), AdReward{config_.rewardLabel, config_.rewardAmount});
    // An interstitial, a video not watched to its end, or one without an end card.
    if (!paid || !(config_.endCardLength > 0)) FinishShow(f, gen);
}

// Both the timer and CloseAd can get here for the same show. The first ends it, since LoadLocked
// changes state and generation; the second then returns at the check, so FireHidden goes out once.
void SimulatedAdNetwork::FinishShow(AdFormat f, std::uint64_t gen) {
    std::shared_ptr<ShowRequest> request;
    {
        std::lock_guard lock(mutex_);
        FullScreen& s = Slot(f);
        if (s.state != FullScreen::State::Showing || s.generation != gen) return;
        request = std::move(s.request);
        s.request.reset();
        Note(std::string("ad card: ") + ToString(f) + (s.earned ? " closed after its reward" : " closed without reward"));
        s.earned = false;
        // The next ad starts loading before the request hears that this one is hidden.
        LoadLocked(f);
    }
    if (request) request->FireHidden(UnitOf(f));
}

// Notes the generation under the lock, then lets go, because FinishShow takes mutex_ itself. If
// the ad ends in between, the old generation makes that call do nothing. Closing a video before
// EndVideo has paid forfeits the reward.
void SimulatedAdNetwork::CloseAd() {
    std::uint64_t gen = 0;
    AdFormat f = AdFormat::None;
    {
        std::lock_guard lock(mutex_);
        for (AdFormat k : {AdFormat::Interstitial, AdFormat::Rewarded})
            if (Slot(k).state == FullScreen::State::Showing) f = k, gen = Slot(k).generation;
    }
    if (f != AdFormat::None) FinishShow(f, gen);
}

// -- banner --

void SimulatedAdNetwork::CreateBanner(BannerPosition position) {
    std::lock_guard lock(mutex_);
    std::uint64_t next = banner_.generation + 1;  // notices of the old banner are void
    banner_ = Banner{};
    banner_.created = true;
    banner_.position = position;
    banner_.generation = next;
    Note(std::string("banner created at ") + (position == BannerPosition::BottomCenter ? "bottom" : "top") + " centre");
}

void SimulatedAdNetwork::DestroyBanner() {
    std::lock_guard lock(mutex_);
    // The count is carried over the reset. Starting again from the default could let a callback of
    // an earlier banner match a new one.
    std::uint64_t next = banner_.generation + 1;
    banner_ = Banner{};
    banner_.generation = next;
    Note("banner destroyed");
}

bool SimulatedAdNetwork::IsBannerCreated() const {
    std::lock_guard lock(mutex_);
    return banner_.created;
}

// Call with mutex_ held. Unlike LoadLocked this keeps the generation, so callers check `loading`
// to avoid starting two loads at once.
void SimulatedAdNetwork::LoadBannerLocked() {
    banner_.loading = true;
    std::uint64_t gen = banner_.generation;
    schedule_->After(RetryDelay(banner_.failedLoads), [this, gen] { OnBannerLoaded(gen); });
}

void SimulatedAdNetwork::ShowBanner(std::shared_ptr<ShowRequest> request) {
    std::lock_guard lock(mutex_);
    if (!banner_.created) {
        Note("banner show failed: no banner created");
        if (request) schedule_->After(0, [request] { request->FireFailed(kBannerUnit); });
        return;
    }
    // The latest request replaces the one before. If the strip is already visible, the new request
    // gets no displayed notice but does get the later notice of hiding.
    banner_.request = std::move(request);
    banner_.wanted = true;
    if (banner_.visible) return;
    if (banner_.loaded) {
        std::uint64_t gen = banner_.generation;
        schedule_->After(0, [this, gen] { DisplayBanner(gen); });
    } else if (!banner_.loading) {
        LoadBannerLocked();
    }
}

void SimulatedAdNetwork::OnBannerLoaded(std::uint64_t gen) {
    std::shared_ptr<ShowRequest> failed;
    {
        std::lock_guard lock(mutex_);
        if (banner_.generation != gen || !banner_.loading) return;
        banner_.loading = false;
        if (Draw(config_.fillRate)) {
            banner_.loaded = true;
            banner_.failedLoads = 0;
            Note("banner loaded");
            // Queued, not called, because DisplayBanner locks mutex_ itself.
            if (banner_.wanted) schedule_->After(0, [this, gen] { DisplayBanner(gen); });
            return;
        }
        ++banner_.failedLoads;
        Note("banner did not fill; retrying in " + Seconds(RetryDelay(banner_.failedLoads)));
        failed = banner_.request;
        // Each miss is reported to the request even though loading goes on. A banner hidden
        // meanwhile is not retried; the next ShowBanner starts a load, with failedLoads still
        // setting the delay.
        if (banner_.wanted) LoadBannerLocked();
    }
    if (failed) failed->FireFailed(kBannerUnit);
}

void SimulatedAdNetwork::DisplayBanner(std::uint64_t gen) {
    std::shared_ptr<ShowRequest> request;
    {
        std::lock_guard lock(mutex_);
        // Everything is checked again, since the banner may have been hidden or replaced after
        // this was queued. The `visible` test stops two queued calls from reporting it twice.
        if (banner_.generation != gen || !banner_.wanted || banner_.visible || !banner_.loaded) return;
        banner_.visible = true;
        request = banner_.request;
        Note(std::string("banner strip shown at the ") + (banner_.position == BannerPosition::BottomCenter ? "bottom" : "top"));
    }
    if (request) request->FireDisplayed(kBannerUnit);
}

// `loaded` and the request are kept, so the next ShowBanner displays the same banner without
// loading again. Clearing `wanted` also stops a display that is queued but has not run.
void SimulatedAdNetwork::HideBanner() {
    std::lock_guard lock(mutex_);
    banner_.wanted = false;
    if (!banner_.visible) return;
    banner_.visible = false;
    Note("banner strip hidden");
    if (auto request = banner_.request) schedule_->After(0, [request] { request->FireHidden(kBannerUnit); });
}

SimulatedAdNetwork::Overlay SimulatedAdNetwork::GetOverlay() const {
    std::lock_guard lock(mutex_);
    Overlay o;
    o.bannerVisible = banner_.visible;
    o.bannerPosition = banner_.position;
    double now = schedule_->Now();
    for (AdFormat k : {AdFormat::Interstitial, AdFormat::Rewarded}) {
        const FullScreen& s = Slot(k);
        if (s.state == FullScreen::State::Showing) {
            o.card = k;
            // With endsAt 12 and a clock of 9.5 this gives 2.5. It is 0 on the end card, and the
            // max keeps it from going negative when the clock has passed endsAt before EndVideo
            // runs.
            o.cardSecondsLeft = s.earned ? 0.0 : std::max(0.0, s.endsAt - now);
            o.rewardEarned = s.earned;
        }
    }
    return o;
}

}  // namespace sdk
