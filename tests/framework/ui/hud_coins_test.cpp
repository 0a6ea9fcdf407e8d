// The HUD side of the UI module on the shipped blueprints: the coin counter and the coins
// that fly to it, the stage progress bar, the fever bar, the celebration burst and the
// bonus-level burst; and the coin pieces (currency icon, flying coin, tap to collect).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "framework/host/halyard.h"
#include "framework/host/singleton_behaviour.h"
#include "framework/shop/coins.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/alloc_counter.h"

using namespace HalyardNamespace;
using T = UIElementType;

namespace {

// Drives a UI module through a simulated host: a test calls the module, lets time pass with
// host.Frames or host.Seconds, then reads the screens' widgets and the module's own counters. A
// coin reward goes from SpawnCollectedCoins into CoinsInFlight while its coins are in the air, and
// each landing adds that coin's share to DisplayedTotalCoins. Coins are pooled under one parent
// object, so the helpers here tell flying coins from resting ones by their active flag. The host
// must be declared before the module reference, because members are initialised in that order and
// the reference is taken from the host.
struct Hud : ::testing::Test {
    uitest::UiHost host;
    UIModule& ui = host.UI();

    eng::Vector3 CounterPosition() const { return ui.Screen<CoinCounterScreen>()->totalCoinsText->GetTransform().Position(); }
    // Walks the coin parent's children and keeps the active ones, as resting pool coins hang under
    // the same parent. The list is a snapshot: it does not shrink when a coin lands, so tests that
    // let time pass call this again.
    std::vector<SpawnedCoin*> Flying() const {
        std::vector<SpawnedCoin*> out;
        for (int i = 0; i < ui.Screen<EffectsScreen>()->spawnedCoinParent->GetTransform().ChildCount(); ++i) {
            auto& o = ui.Screen<EffectsScreen>()->spawnedCoinParent->GetTransform().GetChild(i)->Owner();
            if (o.ActiveSelf()) out.push_back(o.GetComponent<SpawnedCoin>());
        }
        return out;
    }
    // Counts resting and flying coins alike, which makes it the measure of how far the pool has
    // grown.
    int CoinObjects() const { return ui.Screen<EffectsScreen>()->spawnedCoinParent->GetTransform().ChildCount(); }
    bool Bumping() const { return ui.Screen<CoinCounterScreen>()->totalCoinsTextAnim->IsPlaying(); }
};

TEST_F(Hud, TheCounterStartsBlankAndABumpPlaysOnlyForAnAnimatedChange) {
    ASSERT_NE(ui.Screen<CoinCounterScreen>()->totalCoinsText, nullptr);
    ASSERT_NE(ui.Screen<CoinCounterScreen>()->totalCoinsTextAnim, nullptr);
    // The value -1 marks a counter that has shown nothing, which keeps it apart from a real total
    // of 0.
    EXPECT_EQ(ui.DisplayedTotalCoins(), -1) << "nothing shown yet";
    ui.Show(T::TotalCoinsText, 0);
    ui.SetTotalCoins(120, false);
    EXPECT_EQ(ui.Screen<CoinCounterScreen>()->totalCoinsText->Text(), "120");
    EXPECT_EQ(ui.Screen<MainMenuScreen>()->mainMenuCoinsText->Text(), "120") << "the main menu's counter too";
    EXPECT_FALSE(Bumping());
    ui.SetTotalCoins(150, true);
    EXPECT_EQ(ui.Screen<CoinCounterScreen>()->totalCoinsText->Text(), "150");
    EXPECT_TRUE(Bumping());
    // Lets the first bump run out. The assertion after it stops the test if a bump is still
    // playing, since the next check could not then tell an old bump from a new one.
    host.Seconds(0.5f);
    ASSERT_FALSE(Bumping());
    // Animation is asked for, so the missing bump can come only from the unchanged value of 150.
    ui.SetTotalCoins(150, true);
    EXPECT_FALSE(Bumping()) << "the value already shown changes nothing";
    // The bump's own object decides, switched off by the designer.
    ui.Screen<CoinCounterScreen>()->totalCoinsTextAnim->Owner().SetActive(false);
    // 170 differs from the 150 on display, so the text has to change; the bump alone is held back.
    ui.SetTotalCoins(170, true);
    EXPECT_EQ(ui.Screen<CoinCounterScreen>()->totalCoinsText->Text(), "170");
    EXPECT_FALSE(Bumping()) << "no bump while the bump's object is off";
}

TEST_F(Hud, CoinsOfOneRewardFlyFromTheirStartToTheCounterAndCreditExactlyTheReward) {
    ui.SetTotalCoins(20, false);
    ASSERT_FALSE(ui.Screen<EffectsScreen>()->spawnedCoinParent->Owner().ActiveSelf()) << "the coin parent is off while none fly";
    const eng::Vector2 from(300, 900);
    // Three coins share a reward of 10 as 3, 3 and 4, the same split the rules test expects of
    // CollectedCoinReward.
    ui.SpawnCollectedCoins(from, 3, 10);
    EXPECT_TRUE(ui.Screen<EffectsScreen>()->spawnedCoinParent->Owner().ActiveSelf());
    std::vector<SpawnedCoin*> coins = Flying();
    ASSERT_EQ(coins.size(), 3u);
    std::vector<int> rewards;
    for (SpawnedCoin* c : coins) rewards.push_back(c->RewardAmount());
    // The order of the children need not follow the order of the shares, so the amounts are sorted
    // before they are compared.
    std::sort(rewards.begin(), rewards.end());
    EXPECT_EQ(rewards, (std::vector<int>{3, 3, 4}));
    // Counts what the coins are worth, not how many there are: 10 here, with three coins flying.
    EXPECT_EQ(ui.CoinsInFlight(), 10);
    // The first coin starts exactly at the point, the others within the spread around it.
    int atPoint = 0;
    for (SpawnedCoin* c : coins) {
        // A coin keeps its start and destination in the coin parent's local space. Both are taken
        // through the parent's transform before they are compared with the launch point and the
        // counter.
        const eng::Vector3 start = ui.Screen<EffectsScreen>()->spawnedCoinParent->GetTransform().TransformPoint(c->StartPosition());
        const float d = glm::length(eng::Vector2(start.x, start.y) - from);
        // The spread is 30 around the launch point; the extra hundredth absorbs rounding in the
        // transform.
        EXPECT_LE(d, 30.01f);
        atPoint += d < 1e-3f ? 1 : 0;
        const eng::Vector3 dest = ui.Screen<EffectsScreen>()->spawnedCoinParent->GetTransform().TransformPoint(c->Destination());
        EXPECT_LT(glm::length(dest - CounterPosition()), 1e-2f) << "bound for the counter";
    }
    EXPECT_EQ(atPoint, 1);
    // 1 / 0.78 is about 1.28 s, so 1.6 s leaves roughly 0.3 s to spare.
    host.Seconds(1.6f);  // the slowest coin flies 1 / 0.78 s
    EXPECT_TRUE(Flying().empty());
    EXPECT_EQ(ui.DisplayedTotalCoins(), 30);
    EXPECT_EQ(ui.Screen<CoinCounterScreen>()->totalCoinsText->Text(), "30");
    EXPECT_EQ(ui.CoinsInFlight(), 0);
    EXPECT_FALSE(ui.Screen<EffectsScreen>()->spawnedCoinParent->Owner().ActiveSelf()) << "off again once the last coin lands";
}

// However long a reward's coins fly, nothing of their flight (start spread, size, speed,
// tilt, their return to the pool) is drawn from the source a battle draws from.
TEST_F(Hud, ACoinFlightDrawsNothingFromTheSharedRandomSource) {
    ui.SetTotalCoins(0, false);
    // Both digests are taken after the counter is set and before the launch, so a difference later
    // on comes from the flight.
    const std::uint64_t before = eng::Random::StateDigest(), cosmetic = eng::CosmeticRandom::StateDigest();
    ui.SpawnCollectedCoins(eng::Vector2(400, 800), 10, 100);
    host.Seconds(1.6f);
    // The return to the pool belongs to what is being checked, so the digests are compared after
    // the last landing and not in mid-flight.
    ASSERT_TRUE(Flying().empty()) << "every coin has landed and gone back to the pool";
    EXPECT_EQ(ui.DisplayedTotalCoins(), 100);
    EXPECT_EQ(eng::Random::StateDigest(), before);
    EXPECT_NE(eng::CosmeticRandom::StateDigest(), cosmetic) << "the flight did draw, from its own stream";
}

TEST_F(Hud, WithoutFlyingCoinsTheCounterJumpsAndNeverGoesBelowZero) {
    ui.Show(T::TotalCoinsText, 0);
    ui.SetTotalCoins(30, false);
    // With no coins to fly there is no landing to wait for: 30 + 25 shows as 55 within the call,
    // before a frame has run.
    ui.SpawnCollectedCoins(eng::Vector2(100, 100), 0, 25);
    EXPECT_EQ(ui.DisplayedTotalCoins(), 55);
    EXPECT_TRUE(Bumping());
    EXPECT_FALSE(ui.Screen<EffectsScreen>()->spawnedCoinParent->Owner().ActiveSelf());
    // 55 - 500 would be -445; the display stops at 0.
    ui.SpawnCollectedCoins(eng::Vector2(100, 100), 0, -500);
    EXPECT_EQ(ui.DisplayedTotalCoins(), 0);
    ui.SpawnCollectedCoins(eng::Vector2(100, 100), 0, 0);
    EXPECT_EQ(ui.DisplayedTotalCoins(), 0) << "nothing to do";
}

TEST_F(Hud, ACoinLandingBeforeAnyCounterUpdateAddsToMinusOne) {
    ui.SpawnCollectedCoins(eng::Vector2(500, 500), 1, 5);
    // A single coin carries the whole reward of 5, and 1.5 s outlasts the slowest flight of about
    // 1.28 s.
    host.Seconds(1.5f);
    // The landing adds to whatever the counter holds, the -1 marker included: -1 + 5 = 4. Code
    // that wants a true total has to call SetTotalCoins before it launches coins.
    EXPECT_EQ(ui.DisplayedTotalCoins(), 4);
}

TEST_F(Hud, PooledCoinsAreReusedWithoutGrowingAndTheirFlightsAllocateNothing) {
    ASSERT_EQ(CoinObjects(), UIModule::kSpawnedCoinPoolSize) << "the pool starts with its coins";
    ui.SetTotalCoins(0, false);
    // Each round waits until its ten coins are back before the next begins, so later rounds can
    // fly the same objects. The rounds also warm up whatever allocates on first use, ahead of the
    // heap measurement below.
    for (int round = 0; round < 3; ++round) {
        ui.SpawnCollectedCoins(eng::Vector2(400, 800), 10, 100);
        host.Seconds(1.5f);
    }
    EXPECT_EQ(CoinObjects(), UIModule::kSpawnedCoinPoolSize);
    // The object count alone would also hold if coins had got stuck in the air. This checks that
    // the full number is back in the pool.
    EXPECT_EQ(ui.PooledSpawnedCoinCount(), static_cast<std::size_t>(UIModule::kSpawnedCoinPoolSize));
    EXPECT_EQ(ui.DisplayedTotalCoins(), 300);
    // A warm flight, counter digits included, leaves the heap alone.
    sftest::AllocationScope scope;
    // The launch, the flight and the landings all fall between the scope's start and the reading
    // of its count. No assertion stands among them, as a failing one could allocate by itself.
    ui.SpawnCollectedCoins(eng::Vector2(400, 800), 10, 100);
    host.Seconds(1.5f);
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(ui.DisplayedTotalCoins(), 400);
    // More coins than the pool holds: it grows, once.
    ui.SpawnCollectedCoins(eng::Vector2(400, 800), 30, 30);
    // The pool grows during the launch call, up to the 30 coins asked for, with no frame in
    // between.
    EXPECT_EQ(CoinObjects(), 30);
    // The 30 coins have to land first. Otherwise the second launch would find the pool empty and
    // the count would grow again for a good reason.
    host.Seconds(1.5f);
    ui.SpawnCollectedCoins(eng::Vector2(400, 800), 30, 30);
    EXPECT_EQ(CoinObjects(), 30);
}

TEST_F(Hud, CoinsFlyOnUnscaledTimeAndASlowCoinLandsAfterAboutTwoSeconds) {
    ui.SetTotalCoins(0, false);
    // Stops scaled time altogether, so a flight that still moves must be running on unscaled time.
    eng::Time::SetScale(0);
    ui.SpawnCollectedCoins(eng::Vector2(200, 200), 1, 7);
    // Using at() makes an empty list throw instead of reading past its end. The pointer outlives
    // the temporary vector, since the coin belongs to the scene.
    SpawnedCoin* coin = Flying().at(0);
    // A coin of its own speed: half a flight a second.
    coin->Animate(eng::Vector3(200, 200, 0), CounterPosition(), ui.Screen<EffectsScreen>()->collectedCoinsScaleCurve, 1, 0.5f, 7);
    // At half a flight a second the coin needs 1 / 0.5 = 2 s. The first check comes at 1.9 s, just
    // short of it, and the second at 2.1 s, just past it.
    host.Seconds(1.9f);
    EXPECT_EQ(ui.DisplayedTotalCoins(), 0) << "still flying";
    host.Seconds(0.2f);
    EXPECT_EQ(ui.DisplayedTotalCoins(), 7);
    // The scale is static and shared by the whole process, so it is put back for the tests that
    // run afterwards.
    eng::Time::SetScale(1);
}

TEST_F(Hud, TheStageBarLightsItsReachedSlotsAndAFinishedStageStartsEmptyAfterItsPause) {
    ASSERT_EQ(ui.Screen<HudScreen>()->progressbarSlots.size(), 5u);
    // Reads the slots afresh on every call, so each comparison sees the bar as it is at that
    // moment.
    auto sprites = [&] {
        std::vector<eng::ui::Sprite*> s;
        for (const auto& slot : ui.Screen<HudScreen>()->progressbarSlots) s.push_back(slot->GetSprite());
        return s;
    };
    eng::ui::Sprite *on = ui.Screen<HudScreen>()->progressbarActive.Get(), *off = ui.Screen<HudScreen>()->progressbarInactive.Get(), *bonus = ui.Screen<HudScreen>()->progressbarInactiveBonus.Get();
    // Two reached slots light the first two of five. The last slot has an unlit sprite of its own,
    // so an unfinished bar ends in the bonus sprite and not the plain one.
    ui.SetProgress(4, 2);
    EXPECT_EQ(sprites(), (std::vector<eng::ui::Sprite*>{on, on, off, off, bonus}));
    EXPECT_EQ(ui.Screen<HudScreen>()->currentStageText->Text(), "4");
    EXPECT_EQ(ui.Screen<HudScreen>()->nextStageText->Text(), "5");
    // With the third argument true the new stage is shown at once: an empty bar and the number 7,
    // with no pause.
    ui.SetProgress(7, 0, true);
    EXPECT_EQ(sprites(), (std::vector<eng::ui::Sprite*>{off, off, off, off, bonus}));
    EXPECT_EQ(ui.Screen<HudScreen>()->currentStageText->Text(), "7");
    // Without that argument, a progress of 0 is taken as the previous stage having just been
    // finished. The bar fills first, and the new numbers and the empty bar follow after the pause.
    ui.SetProgress(4, 0);
    EXPECT_EQ(sprites(), (std::vector<eng::ui::Sprite*>(5, on))) << "the completed stage, in full";
    EXPECT_EQ(ui.Screen<HudScreen>()->currentStageText->Text(), "7") << "the texts wait";
    // The old number still stands at 1.2 s and the new one is there at 1.4 s, so the pause ends
    // between the two.
    host.Seconds(1.2f);
    EXPECT_EQ(ui.Screen<HudScreen>()->currentStageText->Text(), "7");
    host.Seconds(0.2f);
    EXPECT_EQ(ui.Screen<HudScreen>()->currentStageText->Text(), "4");
    EXPECT_EQ(ui.Screen<HudScreen>()->nextStageText->Text(), "5");
    EXPECT_EQ(sprites(), (std::vector<eng::ui::Sprite*>{off, off, off, off, bonus}));
}

TEST_F(Hud, TheFeverBarStartsEmptyAndFollowsItsProgressAndTheLabelsReadBack) {
    ASSERT_NE(ui.Screen<HudScreen>()->feverSlider, nullptr);
    EXPECT_FLOAT_EQ(ui.Screen<HudScreen>()->feverSlider->FillAmount(), 0);
    EXPECT_FLOAT_EQ(ui.DisplayedFeverProgress(), 0);
    ui.SetFeverProgress(0.6f);
    EXPECT_FLOAT_EQ(ui.Screen<HudScreen>()->feverSlider->FillAmount(), 0.6f);
    EXPECT_FLOAT_EQ(ui.DisplayedFeverProgress(), 0.6f);
    ui.SetCalloutLabel("PERFECT!");
    ui.SetTopCurrentLevelLabel("LEVEL 3");
    ui.SetTapToDoStuffTutorialLabel("Tap!");
    EXPECT_EQ(ui.CalloutLabel(), "PERFECT!");
    EXPECT_EQ(ui.TopCurrentLevelLabel(), "LEVEL 3");
    EXPECT_EQ(ui.TapToDoStuffTutorialLabel(), "Tap!");
    EXPECT_STREQ(UIModule::LBL_COIN_SPRITE, "<sprite=\"Coin\" index=0>");
}

TEST_F(Hud, TheCelebrationRootSwitchesOffOnceItsBurstDiesOutAndClosingTheLevelClearsItAtOnce) {
    ASSERT_NE(ui.Screen<EffectsScreen>()->celebrationParticles, nullptr);
    // Holds the object itself and not its state, so the same reference can be asked again after
    // each switch on or off.
    eng::SceneObject& root = *ui.Screen<EffectsScreen>()->celebrationParticlesRoot.Get();
    EXPECT_FALSE(root.ActiveSelf());
    ui.PlayCelebrationParticles();
    EXPECT_TRUE(root.ActiveSelf());
    host.Frames(2);
    EXPECT_TRUE(ui.Screen<EffectsScreen>()->celebrationParticles->IsPlaying());
    // Three seconds outlast the burst. Nothing in the test switches the root off, so the module
    // has to notice the end by itself.
    host.Seconds(3);
    EXPECT_FALSE(ui.Screen<EffectsScreen>()->celebrationParticles->IsPlaying());
    EXPECT_FALSE(root.ActiveSelf()) << "switched off on its own";

    ui.PlayCelebrationParticles();
    host.Frames(2);
    // The UI module is not called directly: it has to react to the static level-closed trigger. No
    // frame follows, so the root must be off by the time the call returns.
    SingletonBehaviour<>::TriggerLevelClosed();
    EXPECT_FALSE(root.ActiveSelf());
    // An inactive root only hides the particles. The count shows they were cleared, so none can
    // reappear at the next burst.
    EXPECT_EQ((*ui.Screen<EffectsScreen>()->celebrationParticles)[0]->ParticleCount(), 0) << "the live particles went too";
}

TEST_F(Hud, TheBonusLevelBurstFollowsTheCameraWhileTheTitleShows) {
    ASSERT_NE(ui.Screen<EffectsScreen>()->bonusLevelTextParticles, nullptr);
    eng::Camera* cam = ui.Camera();
    ASSERT_NE(cam, nullptr) << "the scene's main camera";
    ui.Show(T::BonusLevelText, 0);
    eng::ParticleSystem& ps = *ui.Screen<EffectsScreen>()->bonusLevelTextParticles.Get();
    EXPECT_TRUE(ps.Owner().ActiveSelf());
    // Size and gravity both follow the camera's field of view. At 60 degrees the size is 60 *
    // 0.00325 = 0.195 and the gravity 0.195 * 2.3 = 0.4485.
    const float size = cam->fieldOfView * 0.00325f;
    EXPECT_FLOAT_EQ(ps.GetTransform().LocalScale().x, size);
    EXPECT_FLOAT_EQ(ps.gravityModifier, size * 2.3f);
    // One frame places the burst relative to the camera before the reference offset is read.
    host.Frames(1);
    // Compares offsets from the camera, not positions. If the burst stayed behind, the camera's
    // move by 3 would show up as a difference of 3.
    const eng::Vector3 before = ps.GetTransform().Position() - cam->GetTransform().Position();
    cam->GetTransform().SetPosition(cam->GetTransform().Position() + eng::Vector3(3, 0, 0));
    host.Frames(1);
    const eng::Vector3 after = ps.GetTransform().Position() - cam->GetTransform().Position();
    EXPECT_LT(glm::length(after - before), 1e-3f) << "it moved with the camera";
    EXPECT_GT(-cam->GetTransform().InverseTransformPoint(ps.GetTransform().Position()).z, -2.0f);
    ui.Hide(T::BonusLevelText, 0);
    EXPECT_FALSE(ps.Owner().ActiveSelf());
}

TEST_F(Hud, FollowTransformJobMatchesItsTransformAndEndsWithoutALastUpdate) {
    auto* a = host.engine->CreateObject("Follower");
    auto* b = host.engine->CreateObject("Followed");
    b->GetTransform().SetPosition(eng::Vector3(1, 2, 3));
    b->GetTransform().SetRotation(eng::math::Euler(0, 90, 0));
    UIModule::FollowTransformJob job;
    // The offset is given in the followed object's own space. Its quarter turn about y takes (0,
    // 0, 2) to (2, 0, 0), so the follower belongs at (1, 2, 3) + (2, 0, 0) = (3, 2, 3).
    job.Initialize(&a->GetTransform(), &b->GetTransform(), eng::Vector3(0, 0, 2), 0.5f);
    EXPECT_TRUE(job.CheckAnimatedObject(&a->GetTransform()));
    EXPECT_FALSE(job.CheckAnimatedObject(&b->GetTransform()));
    EXPECT_TRUE(job.Execute(0.1f));
    EXPECT_LT(glm::length(a->GetTransform().Position() - eng::Vector3(3, 2, 3)), 1e-4f);
    b->GetTransform().SetPosition(eng::Vector3(0, 0, 0));
    // 0.1 + 0.5 = 0.6 s is more than the 0.5 s given. The target has moved to the origin by now,
    // so a last update would have carried the follower to (2, 0, 0).
    EXPECT_FALSE(job.Execute(0.5f)) << "time is up";
    EXPECT_LT(glm::length(a->GetTransform().Position() - eng::Vector3(3, 2, 3)), 1e-4f) << "no last update";
    // The job is set up again with 5 s to run, so that the end seen below comes from the destroyed
    // target and not from the clock.
    job.Initialize(&a->GetTransform(), &b->GetTransform(), eng::Vector3(0), 5);
    host.engine->Destroy(b);
    host.Frames(1);
    EXPECT_FALSE(job.IsValid());
    EXPECT_FALSE(job.Execute(0.1f)) << "a target that is gone ends the job";
}

// ---- the coin pieces ----

TEST_F(Hud, SettingTheCurrencyIconRepaintsEveryHolderAndLaterOnesAndFlyingCoins) {
    auto* sprite = eng::Resources::Load<eng::ui::Sprite>("Icon_Star").Get();
    ASSERT_NE(sprite, nullptr);
    // Holders join when first switched on: the counter's icon once the counter shows.
    const std::size_t before = CurrencyIconHolder::InstanceCount();
    ui.Show(T::TotalCoinsText, 0);
    // The count is static and other holders may have joined already, so it is compared with its
    // earlier value and not with a fixed number.
    EXPECT_EQ(CurrencyIconHolder::InstanceCount(), before + 1);
    CurrencyIconHolder::SetIcon(sprite);
    eng::ui::Image* counterIcon = nullptr;
    // The icon is a sibling of the text: the path climbs to the label's parent and finds the child
    // named "Icon" there. Renaming or moving that child in the blueprint breaks this lookup.
    for (auto* h : {ui.Screen<CoinCounterScreen>()->totalCoinsText.Get()}) counterIcon = h->Owner().Parent()->GetTransform().Find("Icon")->Owner().GetComponent<eng::ui::Image>();
    ASSERT_NE(counterIcon, nullptr);
    EXPECT_EQ(counterIcon->GetSprite(), sprite) << "already on screen";
    auto* later = host.engine->CreateObject("Later");
    auto* img = later->AddComponent<eng::ui::Image>();
    // The object is switched off before it gets its holder and on again afterwards, so the holder
    // joins after the icon was set and finds the image already in place.
    later->SetActive(false);
    later->AddComponent<CurrencyIconHolder>();
    later->SetActive(true);
    EXPECT_EQ(img->GetSprite(), sprite) << "created later";
    ui.SpawnCollectedCoins(eng::Vector2(100, 100), 1, 1);
    EXPECT_EQ(Flying().at(0)->coinIcon->GetSprite(), sprite) << "a coin launched afterwards";
    // The icon is static state shared by the holders, so it is cleared to keep the star out of
    // later tests.
    CurrencyIconHolder::SetIcon(nullptr);
}

struct TapToCollect : Hud {
    // Press and release each get a frame of their own, so code that reads input once a frame sees
    // both halves of the tap.
    void Tap() {
        eng::Input::Script().TouchDown(3, eng::Vector2(50, 50));
        host.Frames(1);
        eng::Input::Script().TouchUp(3, eng::Vector2(50, 50));
        host.Frames(1);
    }
    // Has no behaviour of its own: a routine needs a component to run on, and this one ties it to
    // the chest object.
    struct Runner : eng::Component {};
};

TEST_F(TapToCollect, TapsReleaseTheRewardInPortionsAndTheHintComesBackAfterAPause) {
    struct Case {
        int coins, taps;
        std::vector<int> portions;
    };
    // The portion is the coins divided by the taps, rounded up. 100 over 3 gives 34, 34 and the
    // remaining 32. 5 over 10 gives 1, so five taps empty the chest and not ten.
    for (const Case& c : {Case{100, 3, {34, 34, 32}}, Case{5, 10, {1, 1, 1, 1, 1}}}) {
        ui.SetTotalCoins(0, false);
        auto* source = host.engine->CreateObject("Chest");
        auto* runner = source->AddComponent<Runner>();
        int clicks = 0;
        // The routine works on this local object, so it has to end, or its source has to be
        // destroyed, before the loop body is left.
        TapToCollectCoinsLogic logic(&source->GetTransform(), c.coins, c.taps, 1, 30, [&] { ++clicks; });
        EXPECT_EQ(logic.CoinsPerClick(), c.portions.front());
        // Runs up to the first wait straight away, which is why the counter and the label are
        // already there before a frame has passed.
        eng::RoutineHandle h = runner->StartRoutine(logic.Run());
        EXPECT_TRUE(ui.IsVisible(T::TotalCoinsText));
        EXPECT_EQ(ui.TapToDoStuffTutorialLabel(), "Tap to Collect Coins");
        host.Frames(1);
        EXPECT_TRUE(ui.IsVisible(T::TapToDoStuffTutorial)) << "the hint on the first frame";
        for (std::size_t i = 0; i < c.portions.size(); ++i) {
            // Read before the tap, so the difference afterwards is exactly what this tap released.
            const int left = logic.CoinsLeft();
            Tap();
            EXPECT_EQ(left - logic.CoinsLeft(), c.portions[i]) << c.coins << " coins, tap " << i;
            EXPECT_FALSE(ui.IsVisible(T::TapToDoStuffTutorial));
        }
        EXPECT_EQ(logic.CoinsLeft(), 0) << "no tap more than needed";
        EXPECT_EQ(clicks, static_cast<int>(c.portions.size()));
        // The checks at 0.5 s and 1.5 s lie on either side of the closing one-second pause. The
        // full 1.5 s also gives the last tap's coins time to land.
        host.Seconds(0.5f);
        EXPECT_TRUE(h.IsRunning()) << "a second's pause before it ends";
        host.Seconds(1.0f);
        EXPECT_FALSE(h.IsRunning());
        EXPECT_EQ(ui.DisplayedTotalCoins(), c.coins) << "all landed";
        EXPECT_TRUE(ui.IsVisible(T::TotalCoinsText)) << "the counter stays";
        host.engine->Destroy(source);
        host.Frames(1);
    }
}

TEST_F(TapToCollect, TheHintReturnsOneAndAHalfSecondsAfterTheLastTapAndNothingRunsForNoCoins) {
    auto* source = host.engine->CreateObject("Chest");
    auto* runner = source->AddComponent<Runner>();
    // With no coins the routine finishes inside StartRoutine, without showing the counter first.
    TapToCollectCoinsLogic none(&source->GetTransform(), 0, 3, 1, 30);
    eng::RoutineHandle h = runner->StartRoutine(none.Run());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(ui.IsVisible(T::TotalCoinsText)) << "nothing shown";

    // 50 coins over 5 taps make 10 a tap, so one tap leaves 40.
    TapToCollectCoinsLogic logic(&source->GetTransform(), 50, 5, 1, 30);
    runner->StartRoutine(logic.Run());
    host.Frames(1);
    Tap();
    EXPECT_FALSE(ui.IsVisible(T::TapToDoStuffTutorial));
    // The hint is still away 1.3 s after the tap and back at 1.6 s, on either side of the one and
    // a half seconds.
    host.Seconds(1.3f);
    EXPECT_FALSE(ui.IsVisible(T::TapToDoStuffTutorial));
    host.Seconds(0.3f);
    EXPECT_TRUE(ui.IsVisible(T::TapToDoStuffTutorial));
    // A mouse press is not a tap.
    eng::Input::FeedMouseButton(0, true, eng::Vector2(10, 10));
    // The mouse press and release get their frames just as a touch does, so they are not missed
    // for lack of time. The 40 coins left below show that the one touch alone was counted.
    host.Frames(1);
    eng::Input::FeedMouseButton(0, false, eng::Vector2(10, 10));
    host.Frames(1);
    EXPECT_EQ(logic.CoinsLeft(), 40);
}

}  // namespace
