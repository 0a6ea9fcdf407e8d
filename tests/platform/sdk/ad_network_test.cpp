/*
 * Drives a simulated ad network through its public calls and checks the notices it sends back and
 * the overlay state it reports. The timing tests step a manual clock: Start begins loading,
 * Advance moves simulated time and delivers what has come due, and a Recorder hooked to the
 * ShowRequest turns the notices into strings. Take empties that record, so a comparison covers
 * just what arrived since the previous Take, in order. The last test runs the same network on its
 * worker thread, which is why the recorder locks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/ad_network.h"

using namespace sdk;

namespace {
// Records the notices of one request, from whichever thread they come.
struct Recorder {
    // The callbacks below capture this, so the recorder has to stay where it is while notices can
    // still come; the mutex member already rules out copying and moving it.
    std::shared_ptr<ShowRequest> request = std::make_shared<ShowRequest>();
    std::mutex mutex;
    std::vector<std::string> notices;
    Recorder() {
        request->OnDisplayed([this](const std::string& id) { Add("displayed " + id); });
        request->OnHidden([this](const std::string& id) { Add("hidden " + id); });
        request->OnFailed([this](const std::string& id) { Add("failed " + id); });
        request->OnRewardReceived([this](const std::string& id, const AdReward& r) {
            Add("reward " + id + " " + r.label + " " + std::to_string(r.amount));
        });
    }
    void Add(std::string s) {
        std::lock_guard lock(mutex);
        notices.push_back(std::move(s));
    }
    // Swaps an empty list in under the lock, so a notice lands in exactly one Take, even when it
    // comes from another thread meanwhile.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(notices, {});
    }
};

// Durations are in simulated seconds. A fill of 1 makes loads succeed and 0 makes them fail, and
// reward works the same way for paying out, which keeps chance out of the tests that pass only
// these values.
AdNetworkConfig Manual(double fill = 1, double latency = 0.5, double show = 3, double reward = 1, double endCard = 0) {
    AdNetworkConfig c;
    c.endCardLength = endCard;
    c.fillRate = fill;
    c.loadLatency = latency;
    c.showLength = show;
    c.rewardRate = reward;
    c.clock = Scheduler::Mode::Manual;
    return c;
}
using Notices = std::vector<std::string>;
}  // namespace

TEST(AdNetworkOptions, ParseKeysOnTopOfTheBaseAndRejectBadOnes) {
    std::string error;
    // Keys that are not named keep the value of the base config in the second argument, as
    // showLength does here.
    auto c = ParseAdNetworkOptions("fill=0.8,latency=0.3", {}, &error);
    ASSERT_TRUE(c) << error;
    EXPECT_DOUBLE_EQ(c->fillRate, 0.8);
    EXPECT_DOUBLE_EQ(c->loadLatency, 0.3);
    EXPECT_DOUBLE_EQ(c->showLength, AdNetworkConfig{}.showLength);

    // Spaces around an item and a comma after the last one are accepted.
    auto all = ParseAdNetworkOptions(" show=1.5, reward=0 ,endcard=4,amount=25,label=gems,seed=7,clock=manual,", {}, &error);
    ASSERT_TRUE(all) << error;
    EXPECT_DOUBLE_EQ(all->showLength, 1.5);
    EXPECT_DOUBLE_EQ(all->endCardLength, 4);
    EXPECT_DOUBLE_EQ(all->rewardRate, 0);
    EXPECT_EQ(all->rewardAmount, 25);
    EXPECT_EQ(all->rewardLabel, "gems");
    EXPECT_EQ(all->seed, 7u);
    EXPECT_EQ(all->clock, Scheduler::Mode::Manual);
    EXPECT_TRUE(ParseAdNetworkOptions("", {}, &error));

    // Covers values out of range, text that is no number, an unknown key, a key without a value
    // and fractions for whole numbers. In "fill=0,8" the comma ends the item, which leaves a bare
    // 8 that is no key=value pair.
    for (const char* bad : {"fill=1.5", "fill=-0.1", "fill=abc", "fill=0,8", "latency=-1", "speed=2", "fill",
                            "clock=fast", "seed=1.5", "amount=x", "endcard=-1"}) {
        // Cleared so that the message checked below must come from this input and not from the one
        // before.
        error.clear();
        EXPECT_FALSE(ParseAdNetworkOptions(bad, {}, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(AdNetwork, AFullScreenAdIsReadyOnlyAfterItsLoadLatency) {
    SimulatedAdNetwork net(Manual(1, 0.5));
    EXPECT_FALSE(net.IsReady(AdFormat::Interstitial));
    net.Start();
    // 0.4 s falls short of the 0.5 s latency. The next 0.1 s reaches it exactly, and work due at
    // that very moment already counts as done.
    net.Advance(0.4);
    EXPECT_FALSE(net.IsReady(AdFormat::Interstitial));
    net.Advance(0.1);
    EXPECT_TRUE(net.IsReady(AdFormat::Interstitial));
    EXPECT_TRUE(net.IsReady(AdFormat::Rewarded));
}

TEST(AdNetwork, ARewardedVideoPaysAtItsEndThenWaitsOnItsEndCardToBeClosedAndReloads) {
    SimulatedAdNetwork net(Manual(1, 0.5, 3, 1, /*end card*/ 5));
    Recorder rec;
    net.Start();
    net.Advance(0.5);
    // The notices name the ad unit, sim-rewarded, and not the placement set here.
    rec.request->SetPlacement("rewarded_bonus1");
    net.Show(AdFormat::Rewarded, rec.request);
    // Showing uses up the loaded ad at once, and the overlay changes at once too, but the
    // displayed notice waits for the next Advance.
    EXPECT_FALSE(net.IsReady(AdFormat::Rewarded));
    EXPECT_EQ(net.GetOverlay().card, AdFormat::Rewarded);
    // Moves no time; it only delivers what is already due.
    net.Advance(0);
    EXPECT_EQ(rec.Take(), Notices{"displayed sim-rewarded"});
    net.Advance(2.9);
    EXPECT_TRUE(rec.Take().empty());
    // 3 minus 2.9 is not exactly 0.1 in floating point, hence the tolerance.
    EXPECT_NEAR(net.GetOverlay().cardSecondsLeft, 0.1, 1e-9);
    EXPECT_FALSE(net.GetOverlay().rewardEarned);
    // The video reaches its 3 s here and pays. The hidden notice is held back because an end card
    // of 5 s follows.
    net.Advance(0.1);
    EXPECT_EQ(rec.Take(), Notices{"reward sim-rewarded coins 1"});
    EXPECT_EQ(net.GetOverlay().card, AdFormat::Rewarded) << "its end card stays for the viewer to close";
    EXPECT_TRUE(net.GetOverlay().rewardEarned);
    EXPECT_EQ(net.GetOverlay().cardSecondsLeft, 0);
    net.Advance(1);
    net.CloseAd();
    EXPECT_EQ(rec.Take(), Notices{"hidden sim-rewarded"}) << "closed: hidden, and no second reward";
    EXPECT_EQ(net.GetOverlay().card, AdFormat::None);
    net.Advance(0.5);
    EXPECT_TRUE(net.IsReady(AdFormat::Rewarded));
}

TEST(AdNetwork, AnEndCardNobodyClosesGoesByItself) {
    // The video runs from 0 to 3 s and its end card from 3 to 5 s, so the steps below stop at 3,
    // 4.9 and 5.
    SimulatedAdNetwork net(Manual(1, 0, 3, 1, /*end card*/ 2));
    Recorder rec;
    net.Start();
    net.Advance(0);  // loaded
    net.Show(AdFormat::Rewarded, rec.request);
    net.Advance(3);
    EXPECT_EQ(rec.Take(), (Notices{"displayed sim-rewarded", "reward sim-rewarded coins 1"}));
    net.Advance(1.9);
    EXPECT_EQ(net.GetOverlay().card, AdFormat::Rewarded);
    net.Advance(0.1);
    EXPECT_EQ(rec.Take(), Notices{"hidden sim-rewarded"});
    EXPECT_FALSE(net.GetOverlay().rewardEarned);
    net.CloseAd();  // nothing left to close
    EXPECT_TRUE(rec.Take().empty());
}

TEST(AdNetwork, AVideoClosedEarlyOrNotWatchedGrantsNoReward) {
    {
        // The video runs to its end but pays nothing, and with no end card it is hidden at the
        // same 3 s.
        SimulatedAdNetwork net(Manual(1, 0, 3, /*reward*/ 0));
        Recorder rec;
        net.Start();
        net.Advance(0);
        net.Show(AdFormat::Rewarded, rec.request);
        net.Advance(3);
        EXPECT_EQ(rec.Take(), (Notices{"displayed sim-rewarded", "hidden sim-rewarded"}));
    }
    {
        SimulatedAdNetwork net(Manual(1, 0, 3, 1));
        Recorder rec;
        net.Start();
        net.Advance(0);
        net.Show(AdFormat::Rewarded, rec.request);
        net.Advance(1);
        net.CloseAd();
        // Runs well past the 3 s the video would have lasted, to show that its planned end brings
        // neither a reward nor a second hidden notice after the early close.
        net.Advance(5);
        EXPECT_EQ(rec.Take(), (Notices{"displayed sim-rewarded", "hidden sim-rewarded"}));
    }
}

TEST(AdNetwork, WithoutFillNothingBecomesReadyAndShowingReportsFailed) {
    SimulatedAdNetwork net(Manual(0, 0.5));
    Recorder rec;
    net.Start();
    net.Advance(120);
    EXPECT_FALSE(net.IsReady(AdFormat::Interstitial));
    EXPECT_FALSE(net.IsReady(AdFormat::Rewarded));
    // Nothing is loaded, so the request is answered with a failure, which like other notices comes
    // with the next Advance.
    net.Show(AdFormat::Interstitial, rec.request);
    net.Advance(0);
    EXPECT_EQ(rec.Take(), Notices{"failed sim-interstitial"});
    // Retries back off: a couple of minutes of no fill makes a handful of attempts, not hundreds.
    auto log = net.TakeLog();
    // Trying again every 0.5 s would make about 240 attempts for one format in these 120 s. Fewer
    // than 30 log entries means the waits grow; more than 4 means it has not given up.
    EXPECT_LT(log.size(), 30u);
    EXPECT_GT(log.size(), 4u);
}

TEST(AdNetwork, APartialFillRateIsDeterministicForOneSeed) {
    // Plays 200 steps of 0.1 s, notes at each step whether an interstitial is ready and shows it
    // straight away, so the trace depends on which loads were filled.
    auto run = [](std::uint32_t seed) {
        AdNetworkConfig c = Manual(0.5, 0.1, 0.1);
        c.seed = seed;
        SimulatedAdNetwork net(c);
        Recorder rec;
        net.Start();
        std::string trace;
        for (int i = 0; i < 200; ++i) {
            net.Advance(0.1);
            bool ready = net.IsReady(AdFormat::Interstitial);
            trace += ready ? '1' : '0';
            if (ready) net.Show(AdFormat::Interstitial, rec.request);
        }
        return trace;
    };
    EXPECT_EQ(run(3), run(3));
    // Two traces without a single ready ad would be equal too, so at least one must appear.
    EXPECT_NE(run(3).find('1'), std::string::npos);
}

TEST(AdNetwork, TheBannerShowsAfterLoadingHidesAndReportsEach) {
    SimulatedAdNetwork net(Manual(1, 0.5));
    Recorder rec;
    net.Start();
    // Start creates the banner by itself; only a destroyed one needs CreateBanner.
    EXPECT_TRUE(net.IsBannerCreated());
    // Asked for before the banner has loaded, the show is kept and reported once loading ends at
    // 0.5 s.
    net.ShowBanner(rec.request);
    net.Advance(0.4);
    EXPECT_TRUE(rec.Take().empty());
    net.Advance(0.1);
    EXPECT_EQ(rec.Take(), Notices{"displayed sim-banner"});
    EXPECT_TRUE(net.GetOverlay().bannerVisible);
    net.HideBanner();
    net.Advance(0);
    EXPECT_EQ(rec.Take(), Notices{"hidden sim-banner"});
    // Loaded already: shows at once.
    net.ShowBanner(rec.request);
    net.Advance(0);
    EXPECT_EQ(rec.Take(), Notices{"displayed sim-banner"});
}

TEST(AdNetwork, ARecreatedBannerMovesEdgeAndOldNoticesAreVoid) {
    SimulatedAdNetwork net(Manual(1, 0.5));
    Recorder rec;
    net.Start();
    net.ShowBanner(rec.request);
    net.DestroyBanner();  // before it loaded
    EXPECT_FALSE(net.IsBannerCreated());
    // Twice the load latency passes, and the show that was waiting on the destroyed banner gets no
    // notice of either kind.
    net.Advance(1);
    EXPECT_TRUE(rec.Take().empty());
    net.ShowBanner(rec.request);
    net.Advance(0);
    EXPECT_EQ(rec.Take(), Notices{"failed sim-banner"});
    net.CreateBanner(BannerPosition::TopCenter);
    net.ShowBanner(rec.request);
    // The new banner loads from the beginning, so it needs the full 0.5 s again.
    net.Advance(0.5);
    EXPECT_EQ(rec.Take(), Notices{"displayed sim-banner"});
    EXPECT_EQ(net.GetOverlay().bannerPosition, BannerPosition::TopCenter);
}

TEST(AdNetwork, AnUnfilledBannerReportsFailed) {
    SimulatedAdNetwork net(Manual(0, 0.5));
    Recorder rec;
    net.Start();
    net.ShowBanner(rec.request);
    // The load fails when its latency is over, and the show that waited for it hears of it then.
    net.Advance(0.5);
    EXPECT_EQ(rec.Take(), Notices{"failed sim-banner"});
    EXPECT_FALSE(net.GetOverlay().bannerVisible);
}

// Runs under the thread sanitizer too: notices come from the worker while the main
// thread asks for state and shows ads.
TEST(AdNetworkThreaded, NoticesArriveFromTheWorkerThread) {
    AdNetworkConfig c;
    c.loadLatency = 0.002;
    c.showLength = 0.002;
    c.endCardLength = 0.002;  // an end card nobody closes, on the worker thread too
    c.clock = Scheduler::Mode::Thread;
    // Declared before the network: they must outlive its worker thread.
    Recorder rec;
    // The callbacks write these on the worker thread while the loop below reads them, so they must
    // be atomic.
    std::atomic<int> rewards{0}, bannerShown{0};
    std::atomic<bool> offMainThread{false};
    SimulatedAdNetwork net(c);
    const auto mainThread = std::this_thread::get_id();
    rec.request->OnRewardReceived([&](const std::string&, const AdReward&) {
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        ++rewards;
    });
    // Rewarded ads report displayed through the same request. The comparison adds 1 for the
    // banner's unit and 0 for others.
    rec.request->OnDisplayed([&](const std::string& id) { bannerShown += id == SimulatedAdNetwork::kBannerUnit; });
    net.Start();
    net.ShowBanner(rec.request);
    int shown = 0;
    // Bounds the wait, so a lost notice fails the checks below and does not hang the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((rewards < 5 || bannerShown < 1) && std::chrono::steady_clock::now() < deadline) {
        // Stops at five shows, so the reward count can be checked for equality: a sixth reward
        // would mean that one show paid twice.
        if (shown < 5 && net.IsReady(AdFormat::Rewarded)) {
            net.Show(AdFormat::Rewarded, rec.request);
            ++shown;
        }
        (void)net.GetOverlay();
        (void)net.TakeLog();
        (void)rec.Take();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(rewards.load(), 5);
    EXPECT_EQ(bannerShown.load(), 1);
    EXPECT_TRUE(offMainThread);
}
