#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "platform/core/log.h"
#include "platform/sdk/sdk.h"
#include "tests/framework/services/services_fixture.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;
using Reward = AdsModule::RewardedAdReward;

namespace {
struct AdsFixture : ::testing::Test {
    sftest::TestEngine engine;
    svc::StandIns sdk;
    AdsConfiguration config;
    AdsModule* ads = nullptr;
    std::vector<Reward> rewards;
    std::vector<bool> visibility;

    // Called by each test and not from SetUp, so that a test can choose its own network. The SDK
    // must be installed and initialized before SetConfiguration, since that call already makes the
    // ad requests.
    void Start(sdk::AdNetworkConfig net = svc::ManualAds()) {
        sdk = svc::InstallStandIns(std::move(net), sftest::TempDir("remote") / "none.json", -1);
        sdk.tarsier->Initialize();
        ads = eng::CreateObject("Ads")->AddComponent<AdsModule>();
        ads->SetConfiguration(&config);
        ads->OnBannerAdVisibilityChanged.Add(eng::Callback<void(bool)>::Lambda([this](bool v) { visibility.push_back(v); }));
        engine.Frames(1);  // the banner height is worked out before the first frame
    }
    void TearDown() override { sdk::Shutdown(); }
    AdsModule::RewardedAdCallback Collect() {
        return AdsModule::RewardedAdCallback::Lambda([this](const Reward& r) { rewards.push_back(r); });
    }
    // Moves the ad network on, then lets the module take up what it reported.
    void Run(double seconds) {
        sdk.tarsier->Network().Advance(seconds);
        engine.Frames(1);
    }
    // Taking the log also empties it, so each call counts only the interstitials shown since the
    // call before.
    int InterstitialsShown() {
        int n = 0;
        for (auto& l : sdk.tarsier->Network().TakeLog()) n += l.find("ad card: interstitial on screen") != std::string::npos;
        return n;
    }
};
}  // namespace

TEST(AdsBannerHeight, FollowsTheScreenSizeAndDensity) {
    // The result scales with density: 420 dpi is 2.625 times 160, and 54 * 2.625 = 141.75, where
    // the 160 dpi screen of 480x800 gives plain 54. The taller 1080x2400 screen gets no higher
    // banner than 1080x1920, while the short 320x400 one drops to 32.
    struct Case { int w, h; float dpi, want; };
    for (const Case& c : {Case{1080, 1920, 420, 141.75f}, Case{480, 800, 160, 54}, Case{320, 400, 160, 32},
                          Case{1536, 2048, 264, 99}, Case{1080, 2400, 420, 141.75f}})
        EXPECT_FLOAT_EQ(AdsModule::CalculateBannerHeight(c.w, c.h, c.dpi), c.want) << c.w << "x" << c.h << "@" << c.dpi;
}

TEST_F(AdsFixture, WithoutAConfigurationEveryCallLogsTheErrorAndCallsNoSdk) {
    Start();
    // A second module beside the configured one: the SDK is up and able to serve ads, so a call
    // that slipped through would leave a trace.
    auto* bare = eng::CreateObject("BareAds")->AddComponent<AdsModule>();
    eng::LogCapture log;
    EXPECT_FALSE(bare->IsInterstitialAdAvailable());
    EXPECT_FALSE(bare->IsRewardedAdAvailable());
    bare->ShowBannerAd(false);
    bare->HideBannerAd();
    bare->ShowInterstitialAd();
    bare->ShowRewardedAd(Collect(), "rewarded_bonus1");
    EXPECT_EQ(log.Count("Call SetConfiguration before showing ads!"), 6);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 6);
    // ShowBannerAd(false) asked for the top edge, yet the answer is still bottom: a refused call
    // must not change any state.
    EXPECT_TRUE(bare->BannerAdAtBottom());
    EXPECT_EQ(bare->NextInterstitialAdShowTime(), 0.0f);
    Run(5);
    EXPECT_TRUE(rewards.empty());
    EXPECT_EQ(InterstitialsShown(), 0);
}

TEST_F(AdsFixture, InterstitialsKeepTheirCoolDownAndTheSkipSwitchSwallowsOneRequest) {
    Start();
    Run(0.5);  // loaded
    ads->ShowInterstitialAd();
    EXPECT_EQ(InterstitialsShown(), 1);
    // The cool-down is counted in real time from the moment of showing, here 30 s.
    EXPECT_FLOAT_EQ(ads->NextInterstitialAdShowTime(), static_cast<float>(eng::Time::Realtime()) + 30);
    // The engine's time and the manual network clock move separately, so both are advanced. 600
    // frames of 1/60 s make 10 s, which is still inside the cool-down.
    engine.Frames(600, 1.0f / 60);  // 10 s later; the network has reloaded meanwhile
    sdk.tarsier->Network().Advance(10);
    ASSERT_TRUE(ads->IsInterstitialAdAvailable());
    const float coolDownEnd = ads->NextInterstitialAdShowTime();
    ads->ShowInterstitialAd();
    EXPECT_EQ(InterstitialsShown(), 0);
    // A request refused during the cool-down must not extend it, or a game that keeps asking would
    // never show another ad.
    EXPECT_EQ(ads->NextInterstitialAdShowTime(), coolDownEnd);

    engine.Frames(1200, 1.0f / 60);  // past the cool-down
    // The switch is used up by one request. The request after it shows an ad again, without the
    // cool-down having started anew.
    ads->SkipNextInterstitialAd();
    ads->ShowInterstitialAd();
    EXPECT_EQ(InterstitialsShown(), 0);
    EXPECT_FALSE(ads->SkipsNextInterstitialAd());
    EXPECT_EQ(ads->NextInterstitialAdShowTime(), coolDownEnd);  // a swallowed request starts nothing
    ads->ShowInterstitialAd();
    EXPECT_EQ(InterstitialsShown(), 1);
}

TEST_F(AdsFixture, ARewardArrivingWhileTheGameIsPausedIsDeliveredInTheNextFrame) {
    Start(svc::ManualAds(1, 0.5, 3));
    Run(0.5);
    ASSERT_TRUE(ads->IsRewardedAdAvailable());
    ads->ShowRewardedAd(Collect(), "level_fail_v2_retry");
    // At scale 0 the game is paused, so this fails if the delivery of rewards hangs on scaled
    // time.
    eng::Time::SetScale(0);
    sdk.tarsier->Network().Advance(3);  // the reward notice is pending now
    // The network has reported by now, but no frame has run: the callback is called only from the
    // module's own update.
    EXPECT_TRUE(rewards.empty());
    engine.Frames(1);
    eng::Time::SetScale(1);
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(rewards[0].currency, "coins");
    EXPECT_EQ(rewards[0].amount, 1);
    // The callback is disarmed: a second reward notice goes nowhere.
    ads->TarsierRewardedAdRewarded("sim-rewarded", {"coins", 5});
    engine.Frames(1);
    EXPECT_EQ(rewards.size(), 1u);
}

TEST_F(AdsFixture, AVideoClosedWithoutRewardNeverCallsBackAndTheNextRequestReplacesIt) {
    Start(svc::ManualAds(1, 0.5, 3));
    Run(0.5);
    std::vector<Reward> first;
    ads->ShowRewardedAd(AdsModule::RewardedAdCallback::Lambda([&](const Reward& r) { first.push_back(r); }), "rewarded_shop_coin");
    // Closed after 1 s of a 3 s video, so no reward is earned. The half second after that lets the
    // network load the next video.
    Run(1);
    sdk.tarsier->Network().CloseAd();
    Run(0.5);
    EXPECT_TRUE(first.empty());
    ads->ShowRewardedAd(Collect(), "rewarded_shop_purchase");
    Run(3);
    // Checked again after the second video has paid out: its reward must go to the newer callback
    // alone.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(rewards.size(), 1u);
}

// The module has to let go of the stored callback before calling it. If it cleared the slot
// afterwards, it would wipe out the callback that the first one has just set, and the second
// reward would be lost.
TEST_F(AdsFixture, ACallbackThatAsksForAnotherVideoKeepsTheNewCallback) {
    // Zero load latency makes the next video available without any waiting, so the chained request
    // can be served by advancing the network by 0 s.
    Start(svc::ManualAds(1, 0, 1));
    Run(0);
    int chained = 0;
    ads->ShowRewardedAd(AdsModule::RewardedAdCallback::Lambda([&](const Reward&) {
                            ads->ShowRewardedAd(AdsModule::RewardedAdCallback::Lambda([&](const Reward&) { ++chained; }),
                                                "rewarded_bonus2");
                        }),
                        "rewarded_bonus1");
    Run(1);  // first reward: its callback requests the second video
    Run(0);  // the network has reloaded: the second video shows
    Run(1);
    EXPECT_EQ(chained, 1);
}

TEST_F(AdsFixture, ARewardWithNoCallbackWaitingIsDropped) {
    Start();
    // Reports a reward that nobody asked for. If the module kept it, the callback given two lines
    // down would be paid for a video that was never shown.
    ads->TarsierRewardedAdRewarded("sim-rewarded", {"coins", 1});
    engine.Frames(1);
    ads->ShowRewardedAd(Collect(), "rewarded_bonus2");  // nothing is ready: no reward comes
    engine.Frames(3);
    EXPECT_TRUE(rewards.empty());
}

TEST_F(AdsFixture, WhenAdsFailToFillNothingIsAvailableAndNoCoolDownStarts) {
    Start(svc::ManualAds(/*fill*/ 0, 0.5, 3));
    Run(60);
    EXPECT_FALSE(ads->IsInterstitialAdAvailable());
    EXPECT_FALSE(ads->IsRewardedAdAvailable());
    ads->ShowInterstitialAd();
    // 0 means that no cool-down has begun. A request that shows nothing must not block the first
    // real ad.
    EXPECT_EQ(ads->NextInterstitialAdShowTime(), 0.0f);
    ads->ShowRewardedAd(Collect(), "rewarded_bonus1");
    Run(10);
    EXPECT_TRUE(rewards.empty());
    ads->ShowBannerAd(true);
    Run(1);
    EXPECT_FALSE(ads->BannerAdVisible());
    EXPECT_EQ(ads->BannerAdHeightInPixels(), 0.0f);
}

TEST_F(AdsFixture, TheBannerFollowsTheSdkOneFrameLateAndSwitchingEdgesHidesItAtOnce) {
    Start(svc::ManualAds(1, 0.5));
    ads->ShowBannerAd(true);
    // Only the network is advanced here, not the engine, which makes the gap between the SDK's
    // report and the module's state visible.
    sdk.tarsier->Network().Advance(0.5);
    EXPECT_FALSE(ads->BannerAdVisible());  // until the module's next frame
    engine.Frames(1);
    EXPECT_TRUE(ads->BannerAdVisible());
    EXPECT_FLOAT_EQ(ads->BannerAdHeightInPixels(), 141.75f);
    EXPECT_EQ(visibility, std::vector<bool>{true});

    // No frame runs after this call, so the hiding, the zero height and the notice to subscribers
    // all happen inside it. The banner comes back at the new edge only once the network has loaded
    // it again.
    ads->ShowBannerAd(false);
    EXPECT_FALSE(ads->BannerAdVisible());
    EXPECT_FALSE(ads->BannerAdAtBottom());
    EXPECT_EQ(ads->BannerAdHeightInPixels(), 0.0f);
    EXPECT_EQ(visibility, (std::vector<bool>{true, false}));
    EXPECT_EQ(sdk.tarsier->Network().GetOverlay().bannerPosition, sdk::BannerPosition::TopCenter);
    Run(0.5);
    EXPECT_TRUE(ads->BannerAdVisible());
    EXPECT_EQ(visibility, (std::vector<bool>{true, false, true}));

    ads->HideBannerAd();
    Run(0);
    EXPECT_FALSE(ads->BannerAdVisible());
    EXPECT_EQ(visibility.back(), false);
}

TEST_F(AdsFixture, AThrowingVisibilitySubscriberIsLoggedAndTheStateStillChanges) {
    Start();
    // Added after the recorder that Start subscribed, so the recorder has already been told when
    // this one throws.
    ads->OnBannerAdVisibilityChanged.Add(eng::Callback<void(bool)>::Lambda([](bool) { throw std::runtime_error("bad subscriber"); }));
    eng::LogCapture log;
    ads->TarsierBannerShown("sim-banner");
    engine.Frames(1);
    EXPECT_TRUE(ads->BannerAdVisible());
    EXPECT_EQ(visibility, std::vector<bool>{true});  // subscribed before the thrower
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
}

TEST(AdsSdkFailure, AnSdkThatThrowsWhileMakingRequestsIsLoggedAndTheConfigurationStays) {
    sftest::TestEngine engine;
    // Installed without the fixture, so this test has to shut the SDK down itself at its end.
    sdk::Install(std::make_unique<svc::ThrowingPublisher>(), nullptr);
    AdsConfiguration config;
    eng::LogCapture log;
    auto* ads = eng::CreateObject("Ads")->AddComponent<AdsModule>();
    ads->SetConfiguration(&config);
    // The exception is caught and logged inside SetConfiguration. The configuration must be kept
    // all the same, or each later call would log the missing-configuration error that is counted
    // below.
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
    EXPECT_EQ(ads->Configuration(), &config);
    // Shows without requests do nothing, and nothing throws.
    ads->ShowRewardedAd({}, "rewarded_bonus1");
    ads->ShowInterstitialAd();
    ads->ShowBannerAd(true);
    engine.Frames(2);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
    sdk::Shutdown();
}

// The thread-sanitizer run covers this: the network reports from its worker thread
// while the module polls its pending slots every frame.
TEST_F(AdsFixture, RewardsFromTheNetworksThreadReachTheCallbackOnTheMainThread) {
    sdk::AdNetworkConfig net;
    net.loadLatency = 0.002;
    net.showLength = 0.002;
    net.clock = sdk::Scheduler::Mode::Thread;
    Start(net);
    const auto mainThread = std::this_thread::get_id();
    // Atomic because the callback would raise it from the worker thread in the very case this test
    // is looking for.
    std::atomic<int> offMain{0};
    int requested = 0;
    // The loop depends on a real thread and clock, so a time limit turns a reward that never
    // arrives into a failed check instead of a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rewards.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        // Asks for a new video only when every earlier one has paid out. A new request replaces
        // the waiting callback, so overlapping requests could lose a reward.
        if (static_cast<int>(rewards.size()) == requested && ads->IsRewardedAdAvailable()) {
            ads->ShowRewardedAd(AdsModule::RewardedAdCallback::Lambda([&](const Reward& r) {
                                    if (std::this_thread::get_id() != mainThread) ++offMain;
                                    rewards.push_back(r);
                                }),
                                "rewarded_bonus1");
            ++requested;
        }
        // The banner is brought in after the first request so that banner reports cross the
        // threads together with the reward reports.
        if (requested == 1 && !ads->BannerAdVisible()) ads->ShowBannerAd(true);
        engine.Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(rewards.size(), 3u);
    EXPECT_EQ(offMain.load(), 0);
}

TEST_F(AdsFixture, FramesWithNothingPendingAllocateNothing) {
    Start();
    ads->ShowBannerAd(true);
    // Lets the banner load and its report be taken up first, so that nothing is pending when the
    // counting starts.
    Run(1);
    sftest::AllocationScope scope;
    // OnUpdate is called directly because a whole engine frame would also count allocations made
    // outside the module.
    for (int i = 0; i < 100; ++i) ads->OnUpdate();
    EXPECT_EQ(scope.Count(), 0u);
}

// The default stand-ins in a headless host: the network follows the frames, so a
// rewarded video requested by the game pays out after its show length of frames.
TEST(AdsHeadlessRun, TheDefaultNetworkRewardsAVideoAfterItsShowLengthOfFrames) {
    // Removes whatever an earlier test may have installed, so that the host runs on the default
    // network.
    sdk::Shutdown();
    const char* host = R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui", "adsModule": "#ads"}],
      "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]},
                   {"id": "ads", "name": "Ads", "components": [{"type": "AdsModule"}]}]})";
    {
        svc::Host h(svc::MakeAssets(host));
        h.engine->AddSubsystem(std::make_unique<sdk::SdkSubsystem>());
        h.Frames(2);
        AdsModule* ads = Halyard::Ads();
        ASSERT_NE(ads, nullptr);
        ASSERT_NE(ads->Configuration(), nullptr);
        EXPECT_FALSE(ads->IsRewardedAdAvailable());
        // 40 frames of 0.02 s make 0.8 s.
        h.Frames(40, 0.02f);  // past the load latency
        ASSERT_TRUE(ads->IsRewardedAdAvailable());
        int rewarded = 0;
        ads->ShowRewardedAd(AdsModule::RewardedAdCallback::Lambda([&](const Reward&) { ++rewarded; }), "rewarded_bonus1");
        // 100 frames make 2 s, short of the 3 s video. The 60 frames further down bring the total
        // to 3.2 s, so the reward must fall between the two checks.
        h.Frames(100, 0.02f);
        EXPECT_EQ(rewarded, 0);  // on screen for 3 s
        h.Frames(60, 0.02f);
        EXPECT_EQ(rewarded, 1);
    }
    // Runs after the block has destroyed the host, so the modules are gone before the SDK is.
    sdk::Shutdown();
}
