// Both catapults in the real Battle scene: the player's through scripted touches, the AI's
// rule order and its timers.
#include <cmath>

#include "battle/area_placer.h"
#include "battle/level_manager.h"
#include "battle/pool_manager.h"
#include "battle/soldier.h"
#include "battle/throwing/ai_shoot.h"
#include "battle/throwing/player_shoot.h"
#include "battle/throwing/projectile.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/battle_scene.h"

using eng::Vector2;
using eng::Vector3;

// Sets the flags the AI rolls, so that each rule can be met on purpose.
struct AIShootTestAccess {
    // An ordinary throw clears firstThrow and Roll rewrites aimAtPlayerSide, so call this again
    // before a Shoot that depends on a given combination.
    static void Set(AIShoot& ai, bool aimAtWeapon, bool aimAtPlayerSide, bool firstThrow) {
        ai.aimAtWeapon = aimAtWeapon;
        ai.aimAtPlayerSide = aimAtPlayerSide;
        ai.firstThrow = firstThrow;
    }
    // Makes one throw decision at once, whatever the countdown shows; the decision itself then
    // resets the countdown to the timer.
    static void Shoot(AIShoot& ai) { ai.AIShooting(); }
    // Rewrites aimAtPlayerSide from the number of player soldiers in the player's area and a
    // random draw.
    static void Roll(AIShoot& ai) { ai.PrioritizePlayerSize(); }
};

namespace {

class PlayerLauncherTest : public sftest::BattleScene {
protected:
    PlayerShoot* Shooter() { return Find<PlayerShoot>("PlayerCatapult"); }
    // Drops the depth, so a touch at this pixel fixes only a ray. The launcher's own reading of
    // the distance decides where on that ray the aim lands, which is why the tests compare
    // positions loosely.
    eng::Vector2 ScreenOf(const Vector3& world) {
        Vector3 s = eng::Camera::Main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Counts what the scene holds at the moment of the call, not the throws made so far, so tests
    // that throw more than once compare with an earlier count.
    int Thrown() {
        // Launched capsules: dynamic bodies tagged "Projectile" (the loaded ones are kinematic).
        std::vector<eng::SceneObject*> tagged;
        e->FindWithTag("Projectile", tagged);
        int n = 0;
        for (auto* o : tagged)
            if (auto* rb = o->GetComponent<eng::Rigidbody>(); rb && !rb->IsKinematic()) ++n;
        return n;
    }
    // Press and release get a frame each, so the launcher sees the start of the touch before its
    // end. On return the release frame has already been taken off the cooldown.
    void Tap(Vector2 at) {
        eng::Input::Script().TouchDown(0, at);
        e.Frames(1, kDt);
        eng::Input::Script().TouchUp(0, at);
        e.Frames(1, kDt);
    }
};

TEST_F(PlayerLauncherTest, ATapAimsAtOnceThrowsAThirdOfASecondLaterAndStartsTheBattle) {
    ASSERT_TRUE(booted);
    PlayerShoot* shooter = Shooter();
    ASSERT_NE(shooter, nullptr);
    ASSERT_TRUE(shooter->projectileClone);  // loaded by the catapult's idle animation
    eng::SceneObject* aimer = shooter->aimer.Get();
    const Vector2 at = ScreenOf({2, 0, 6});

    eng::Input::Script().TouchDown(0, at);
    e.Frames(1, kDt);
    EXPECT_EQ(shooter->LastState(), TouchState::Start);
    EXPECT_TRUE(aimer->ActiveSelf());
    EXPECT_GT(shooter->Thrower()->Line()->positionCount(), 1);
    {
        // The aim is the camera ray's hit distance taken as view depth, as the launcher reads it.
        eng::Camera* cam = eng::Camera::Main();
        eng::RaycastHit hit;
        ASSERT_TRUE(eng::Physics::Raycast(cam->ScreenPointToRay(Vector3(at, 0)), hit, 100));
        // Length along a slanted ray differs from depth along the view axis, so this point need
        // not be the one the ray struck. Hence x may be up to 1 away from the 2 that was touched.
        const Vector3 mark = cam->ScreenToWorldPoint(Vector3(at, hit.distance));
        EXPECT_NEAR(glm::length(shooter->MarkPosition() - mark), 0, 1e-3f);
        EXPECT_NEAR(mark.x, 2, 1.0f);
    }
    // Pressing only aims; the release is what starts the battle.
    EXPECT_FALSE(Game()->gameStarted);

    eng::Input::Script().TouchUp(0, at);
    e.Frames(1, kDt);
    EXPECT_EQ(shooter->LastState(), TouchState::Ended);
    EXPECT_FALSE(aimer->ActiveSelf());
    EXPECT_TRUE(Game()->gameStarted);
    // The release sets the timer to the full cooldown and the same frame already counts one step
    // off it.
    EXPECT_NEAR(shooter->timer, static_cast<float>(shooter->coolDown) - kDt, 1e-4f);
    EXPECT_EQ(Thrown(), 0);
    // The two waits bracket the delay: nothing has left 0.25 s after the release frame, and the
    // capsule is out 0.1 s later, with a third of a second lying in between.
    Seconds(0.25f);
    EXPECT_EQ(Thrown(), 0);
    Seconds(0.1f);
    EXPECT_EQ(Thrown(), 1);
    EXPECT_FALSE(shooter->Thrower()->Line()->Enabled());  // the arc goes with the throw

    // The capsule comes down near the point of the release moved 5 px right and 50 px up.
    std::vector<eng::SceneObject*> tagged;
    e->FindWithTag("Projectile", tagged);
    // The reference turns false once the capsule is destroyed, which the wait below relies on.
    eng::Ref<eng::SceneObject> flying;
    for (auto* o : tagged)
        if (!o->GetComponent<eng::Rigidbody>()->IsKinematic()) flying = eng::Ref<eng::SceneObject>(o);
    ASSERT_TRUE(flying);
    Vector3 landing;
    // The position is stored before the soldiers are checked for, so landing ends up as the place
    // where they came out, or as the last place seen if the capsule vanishes first.
    ASSERT_TRUE(RunUntil([&] {
        if (!flying) return true;
        landing = flying->GetTransform().Position();
        return flying->GetComponent<Projectile>()->SpawnedSoldiers();
    }, 6.0f));
    eng::RaycastHit hit;
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_TRUE(eng::Physics::Raycast(cam->ScreenPointToRay(Vector3(at, 0)), hit, 1500));
    // The depth comes from the ray through the unshifted touch, and only the pixel is moved.
    // Casting the ray through the shifted pixel would give another distance and so another target.
    Vector3 aimed = cam->ScreenToWorldPoint(Vector3(at.x + 5, at.y + 50, hit.distance));
    EXPECT_NEAR(landing.x, aimed.x, 1.5f);
    EXPECT_NEAR(landing.z, aimed.z, 1.5f);
}

TEST_F(PlayerLauncherTest, TheCooldownFillsTheImageAndBlocksTouchesUntilItRunsOut) {
    ASSERT_TRUE(booted);
    PlayerShoot* shooter = Shooter();
    // A fixed length of 3 s gives the fractions and waits below their meaning.
    shooter->coolDown = 3;
    eng::ui::Image* image = shooter->cooldownImage.Get();
    ASSERT_NE(image, nullptr);
    const Vector2 at = ScreenOf({0, 0, 6});
    Tap(at);
    ASSERT_TRUE(Game()->gameStarted);
    Seconds(1.0f);
    // The image grows with the time passed: 1 s of 3 gives a third, and the tolerance covers the
    // extra release frame.
    EXPECT_NEAR(image->FillAmount(), 1.0f / 3.0f, 0.02f);
    // A release while cooling down throws nothing.
    Seconds(0.5f);
    // Taken 1.5 s into the cooldown. The tap and the half second after it end near 2 s, still
    // short of 3, so a capsule appearing in that time would mean the block failed.
    const int thrown = Thrown();
    Tap(at);
    Seconds(0.5f);
    EXPECT_EQ(Thrown(), thrown);
    // Ready again at 3 s: the image empties and the next tap throws.
    ASSERT_TRUE(RunUntil([&] { return shooter->timer <= 0; }, 1.5f));
    // The wait stops as soon as the timer runs out; one more frame lets the launcher act on that
    // and empty the image.
    e.Frames(1, kDt);
    EXPECT_EQ(image->FillAmount(), 0.0f);
    Tap(at);
    // Long enough to pass the delay of a third of a second between release and throw.
    Seconds(0.4f);
    EXPECT_EQ(Thrown(), thrown + 1);
}

TEST_F(PlayerLauncherTest, DraggingTurnsTheCatapultToMinusTwiceTheAimedX) {
    ASSERT_TRUE(booted);
    PlayerShoot* shooter = Shooter();
    eng::Input::Script().Drag(0, ScreenOf({0, 0, 5}), ScreenOf({5, 0, 5}), e->FrameCount() + 1, 20);
    Seconds(1.0f);  // released, and the newest tween has run its 0.5 s
    const float x = shooter->MarkPosition().x;
    EXPECT_GT(x, 4.0f);
    const float yaw = shooter->catapult->EulerAngles().y;
    // Angles are read as 0 to 360, so a negative turn shows up near the top: an aimed x of 5 means
    // -10 degrees, read as 350. The aimed x is the launcher's mark, not the 5 the drag asked for.
    EXPECT_NEAR(yaw, 360.0f - 2.0f * x, 0.5f);
}

TEST_F(PlayerLauncherTest, AfterTheBattleEndsTheArcAndAimerStayHiddenAndTouchesAreIgnored) {
    ASSERT_TRUE(booted);
    PlayerShoot* shooter = Shooter();
    StartBattle();
    Game()->isGameOver = true;
    // Both are switched on by hand first, so finding them off a frame later proves that the
    // launcher hides them and not merely that it never showed them.
    shooter->aimer->SetActive(true);
    shooter->Thrower()->Line()->SetEnabled(true);
    eng::Input::Script().TouchDown(0, ScreenOf({0, 0, 5}));
    e.Frames(1, kDt);
    EXPECT_FALSE(shooter->aimer->ActiveSelf());
    EXPECT_FALSE(shooter->Thrower()->Line()->Enabled());
    eng::Input::Script().TouchUp(0, ScreenOf({0, 0, 5}));
    Seconds(0.5f);
    EXPECT_EQ(Thrown(), 0);
}

TEST_F(PlayerLauncherTest, AimingInTheArenaAllocatesNothingOnceWarm) {
    ASSERT_TRUE(booted);
    StartBattle();
    Seconds(10);  // weapons placed and spinning, the capsule loaded
    const Vector2 a = ScreenOf({-3, 0, 4}), b = ScreenOf({3, 0, 7});
    eng::Input::Script().TouchDown(0, a);
    e.Frames(1, kDt);
    for (int i = 1; i <= 40; ++i) {  // warm: tweens and arcs at their peak
        eng::Input::Script().TouchMove(0, a + (b - a) * (static_cast<float>(i) / 40.0f));
        e.Frames(1, kDt);
    }
    sftest::AllocationScope scope;
    // Retraces the warm-up path backwards through the same positions, so the measured frames need
    // no longer arc than those already drawn.
    for (int i = 40; i > 0; --i) {
        eng::Input::Script().TouchMove(0, a + (b - a) * (static_cast<float>(i) / 40.0f));
        e.Frames(1, kDt);
    }
    EXPECT_EQ(scope.Count(), 0u);
    // Confirms that the finger was still dragging; with an idle launcher the zero above would
    // prove nothing.
    EXPECT_EQ(Shooter()->LastState(), TouchState::Moved);
}

// ---- the AI ----

class AILauncherTest : public sftest::BattleScene {
protected:
    AIShoot* AI() { return Find<AIShoot>("AICatapult"); }
    // Unlike Thrown, this doesn't filter on kinematic bodies, so only the difference between two
    // counts tells whether a throw was made.
    int AICapsules() {
        std::vector<eng::SceneObject*> tagged;
        e->FindWithTag("AIProjectile", tagged);
        return static_cast<int>(tagged.size());
    }
    // Frame times at which the AI made a throw decision (its countdown jumped back up).
    std::vector<double> Decisions(float seconds) {
        std::vector<double> at;
        AIShoot* ai = AI();
        float last = ai->coolddown;
        for (float t = 0; t < seconds; t += kDt) {
            e.Frames(1, kDt);
            // The countdown otherwise falls or stands still, so a rise of more than half a second
            // between two frames marks a reset. With a timer of 4 it jumps from about 0 to 4.
            if (ai->coolddown > last + 0.5f) at.push_back(eng::Time::Now());
            last = ai->coolddown;
        }
        return at;
    }
    bool InRect(const Vector3& p, float minX, float maxX, float minZ, float maxZ) {
        return p.x >= minX && p.x <= maxX && p.z >= minZ && p.z <= maxZ;
    }
};

TEST_F(AILauncherTest, TheAiWaitsForTheBattleThenThrowsAfterThreeSecondsAndEveryTimerSeconds) {
    ASSERT_TRUE(booted);
    AIShoot* ai = AI();
    ai->timer = 4.0f;
    // Before the battle starts the countdown doesn't move, so it still holds its initial 3 s
    // afterwards.
    EXPECT_TRUE(Decisions(5).empty());
    EXPECT_FLOAT_EQ(ai->coolddown, 3.0f);

    Game()->gameStarted = true;
    const double t0 = eng::Time::Now();
    // Decisions are due at 3, 7 and 11 s; the next would come at 15 s, well outside the 12.5 s
    // watched.
    std::vector<double> at = Decisions(12.5f);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0] - t0, 3.0, 0.05);
    EXPECT_NEAR(at[1] - at[0], 4.0, 0.05);
    EXPECT_NEAR(at[2] - at[1], 4.0, 0.05);
    // The first ordinary throw goes to the AI's own side.
    EXPECT_FALSE(ai->FirstThrow());
}

TEST_F(AILauncherTest, WithATimerBelowThreeTheCountdownNeverStarts) {
    ASSERT_TRUE(booted);
    AIShoot* ai = AI();
    // The initial countdown of 3 lies above this timer and so stays frozen. The forced throw below
    // puts it at 2.5, from where it runs.
    ai->timer = 2.5f;
    Game()->gameStarted = true;
    EXPECT_TRUE(Decisions(8).empty());
    EXPECT_FLOAT_EQ(ai->coolddown, 3.0f);
    // The throw-now switch still works.
    ai->ShootProjectile = true;
    e.Frames(1, kDt);
    EXPECT_FALSE(ai->ShootProjectile);
    EXPECT_NEAR(ai->coolddown, 2.5f - kDt, 1e-5f);  // set to the timer, then counted down that frame
}

TEST_F(AILauncherTest, TheFirstRuleThatAppliesPicksTheTarget) {
    ASSERT_TRUE(booted);
    AIShoot* ai = AI();
    Game()->gameStarted = true;
    eng::SceneObject* bp = eng::Resources::LoadBlueprint("Weapon_Gun");
    ASSERT_NE(bp, nullptr);
    eng::SceneObject* weapon = eng::Instantiate(*bp, Vector3(3, 1.5f, 6), bp->GetTransform().Rotation());
    // The AI needs a frame to pick up the new weapon in its list.
    e.Frames(1, kDt);
    ASSERT_EQ(ai->AvailableWeapons.size(), 1u);

    using C = AIShoot::Choice;
    // The three flags go in; choice and throws are what must come out. With weapon and first both
    // set, the weapon rule takes the turn but yields no capsule, and the ordinary rule isn't tried
    // in its place.
    struct Case { const char* what; bool weapon, playerSide, first; C choice; bool throws; };
    const Case cases[] = {
        {"a known weapon", true, false, false, C::Weapon, true},
        {"the player's side wins over a weapon", true, true, false, C::PlayerSide, true},
        {"a weapon before any ordinary throw: nothing", true, false, true, C::Skipped, false},
        {"the player's side", false, true, true, C::PlayerSide, true},
        {"the first ordinary throw: the AI's side", false, false, true, C::Selection, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AIShootTestAccess::Set(*ai, c.weapon, c.playerSide, c.first);
        const int before = AICapsules();
        // Any value other than the timer would do: it makes the reset visible, and a skipped turn
        // must reset the countdown too.
        ai->coolddown = 1;
        AIShootTestAccess::Shoot(*ai);
        EXPECT_EQ(ai->LastChoice(), c.choice);
        EXPECT_EQ(AICapsules(), before + (c.throws ? 1 : 0));
        EXPECT_FLOAT_EQ(ai->coolddown, ai->timer);
        const Vector3 t = ai->LastTarget();
        if (c.choice == C::Weapon) {
            // Exact equality holds because no frame runs inside this loop, so the weapon can't
            // move between the throw and the check.
            EXPECT_EQ(t, weapon->GetTransform().Position());
        }
        if (c.choice == C::PlayerSide) {
            EXPECT_FLOAT_EQ(t.y, 1.5f);
            EXPECT_TRUE(InRect(t, ai->playerSideMinX, ai->playerSideMaxX, ai->playerSideMinZ, ai->playerSideMaxZ));
        }
        if (c.choice == C::Selection) {
            EXPECT_TRUE(InRect(t, ai->AISideMinX, ai->AISideMaxX, ai->AISideMinZ, ai->AISideMaxZ));
            EXPECT_FALSE(ai->FirstThrow());
        }
    }

    // With no weapon left and the weapon roll up, the AI plays its throw and throws nothing.
    eng::Destroy(weapon);
    // Destruction takes effect with the frames that follow, and the AI's list must have dropped
    // the weapon before the next decision.
    e.Frames(2, kDt);
    EXPECT_TRUE(ai->AvailableWeapons.empty());
    AIShootTestAccess::Set(*ai, true, false, false);
    const int before = AICapsules();
    AIShootTestAccess::Shoot(*ai);
    EXPECT_EQ(ai->LastChoice(), C::Skipped);
    EXPECT_EQ(AICapsules(), before);
    EXPECT_TRUE(ai->catapultAnim->GetBool("Shoot"));
    Seconds(0.9f);
    EXPECT_FALSE(ai->catapultAnim->GetBool("Shoot"));
}

TEST_F(AILauncherTest, ThePlayersSideIsPreferredOnlyOnceItHoldsTheThresholdOfSoldiers) {
    ASSERT_TRUE(booted);
    AIShoot* ai = AI();
    AreaPlacer* area = ai->_playerSideArea.Get();
    ASSERT_NE(area, nullptr);
    // Repeats the roll 2000 times and counts how often the player's side comes up, turning a
    // random choice into a rate.
    auto rolls = [&] {
        int yes = 0;
        for (int i = 0; i < 2000; ++i) {
            AIShootTestAccess::Roll(*ai);
            yes += ai->AimAtPlayerSide() ? 1 : 0;
        }
        return yes;
    };
    // With too few soldiers in the area the answer must be no every time, not just rarely.
    EXPECT_EQ(rolls(), 0);

    // Enter as many player soldiers as the threshold into the player's area.
    PoolManager* pools = PoolManager::Instance();
    auto info = eng::Resources::Load<SoldierInfo>("SoldierInfo_Alliance");
    auto config = eng::Resources::Load<SoldierTypeConfig>("SoldierType_Pistol");
    for (int i = 0; i < ai->amountOfSoldiersInPlayerSide; ++i) {
        Soldier* s = pools->Soldiers().Pop();
        s->Setup({static_cast<float>(i), 1.15f, -6}, eng::math::Identity(), Vector3(1), info.Get(), config.Get(), pools->DeadParticules());
        // Entered by hand, so the count doesn't depend on the soldiers walking in or touching a
        // trigger.
        area->Register(*s);
    }
    e.Frames(1, kDt);
    ASSERT_GE(area->AllianceCount(), ai->amountOfSoldiersInPlayerSide);
    const int yes = rolls();
    // The bounds are 300 and 500 of 2000, around a chance of one in five. At that chance the
    // spread is about 18, so an unlucky run stays far inside them.
    EXPECT_GT(yes, 2000 * 0.15);
    EXPECT_LT(yes, 2000 * 0.25);
}

}  // namespace
