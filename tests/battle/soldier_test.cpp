/*
 * Spawns single soldiers in a small test world, steps it frame by frame and checks how they aim,
 * walk, take damage, die and shoot. Results are read back from the animator, the navigation agent,
 * the transform, the log and the shared pools, whose counts are compared with a count taken
 * earlier in the same test. The gun tests build on the soldier fixture but call PerformAttack
 * themselves, after one frame of a quarter second has set the time step, so a shot can be pinned
 * to an exact call. One test builds the gun controllers with no world at all, to see their values
 * before a soldier sets them up.
 */
#include <gtest/gtest.h>

#include "battle/arsenal.h"
#include "battle/guns.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "tests/support/battle_world.h"

using sftest::BattleWorld;

namespace {
// The soldier's animator holds the GunType value while it shoots and -1 while it does not.
int AttackType(Soldier& s) { return s.GetComponent<eng::Animator>()->GetInteger("AttackType"); }

struct SoldierTest : ::testing::Test {
    BattleWorld w;
    // A target that stands still and never fires.
    Soldier* Dummy(const eng::Vector3& at, Team team = Team::Enemy, float health = 10) {
        // The range of 0.1 and the interval of 1000 s keep it from shooting while a test runs, as
        // a first shot comes only after a full interval.
        return w.SpawnLoose(team, w.MakeConfig(GunType::Pistol, 0.1f, 1000, health, 0), at);
    }
    // A cast across from the gun interface to the component that implements it; the result is null
    // if the gun is not a component.
    eng::Component* GunObject(Soldier& s) { return dynamic_cast<eng::Component*>(s.CurrentGunController()); }
};
}  // namespace

TEST_F(SoldierTest, ItFiresWithinRangeAndWalksAtExactlyTheRangeWhateverTheHeight) {
    struct Case {
        float distance, targetY;
        bool fires;
    };
    // The range is 2 and the comparison is strict: 1.99 fires, 2.0 walks. Only the distance along
    // the floor counts: with the target at height 5 the straight line from 1.99 away is about 4.8,
    // and the soldier still fires.
    for (const Case& c : {Case{2.0f, 0.6f, false}, Case{1.99f, 0.6f, true}, Case{1.99f, 5.0f, true}, Case{2.0f, 5.0f, false}}) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " target height " << c.targetY);
        Soldier* target = Dummy({0, c.targetY, 10});
        Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::Pistol, 2, 1), {0, 0.6f, 10 - c.distance});
        s->SetTarget(target);
        const eng::Vector3 start = s->GetTransform().Position();
        w.Frames(1);
        EXPECT_EQ(AttackType(*s), c.fires ? static_cast<int>(GunType::Pistol) : -1);
        w.Frames(5);
        // Measured over all six frames, from the place where it was spawned, so a soldier that
        // fires must not have taken even a first step.
        const float moved = eng::math::Magnitude(s->GetTransform().Position() - start);
        if (c.fires) EXPECT_LT(moved, 1e-4f);
        else EXPECT_GT(moved, 0.05f) << "it walks towards its target";
        // Both are removed and a frame is run, so that the next case does not meet soldiers left
        // over from this one.
        s->SelfDemolish();
        target->SelfDemolish();
        w.Frames(1);
    }
}

TEST_F(SoldierTest, StandingToShootItsAgentStopsSidesteppingUntilItWalksAgain) {
    Soldier* target = Dummy({0, 0.6f, 10});
    // Placed 6 from its target with a range of 2, so it has to walk about 4 before it can shoot.
    Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::Pistol, 2, 1), {0, 0.6f, 4});
    auto* agent = s->GetComponent<eng::NavigationAgent>();
    ASSERT_NE(agent, nullptr);
    ASSERT_TRUE(agent->Avoidance());
    s->SetTarget(target);
    w.Frames(1);
    EXPECT_TRUE(agent->Avoidance()) << "walking, it steers round others";
    // The wait ends after 300 frames at the latest, so a soldier that never reaches its range
    // fails the test instead of hanging it.
    ASSERT_TRUE(w.RunUntil([&] { return AttackType(*s) == static_cast<int>(GunType::Pistol); }, 300));
    w.Frames(1);
    EXPECT_TRUE(agent->IsStopped());
    EXPECT_FALSE(agent->Avoidance()) << "standing, it does not";
    // The soldier stands near z = 8 by now, so the target is suddenly about 12 away.
    target->GetTransform().SetPosition({0, 0.6f, 20});  // out of range: it walks again
    w.Frames(2);
    EXPECT_FALSE(agent->IsStopped());
    EXPECT_TRUE(agent->Avoidance());
}

TEST_F(SoldierTest, ItFacesItsTargetAndIsHeldAtItsHoldHeight) {
    Soldier* target = Dummy({6, 0.6f, 0});
    // It starts at height 3, away from its hold height, so the height check below cannot pass just
    // by leaving it where it was.
    Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::Pistol, 2, 1), {0, 3.0f, 0});
    s->SetTarget(target);
    w.Frames(90);
    EXPECT_NEAR(s->GetTransform().Position().y, s->YOffset(), 1e-5f);
    const eng::Vector3 f = s->GetTransform().Forward();
    // Forward has length 1, so 0.95 along X allows about 18 degrees off the exact direction.
    EXPECT_GT(f.x, 0.95f) << "turned towards +X";
}

TEST_F(SoldierTest, SetupTakesTheSidesLayerNameMaterialAndTheTypesGun) {
    Soldier* s = w.SpawnLoose(Team::Enemy, w.Config(GunType::RocketLauncher), {3, 0.6f, 3});
    EXPECT_EQ(s->Owner().Name(), "Enemy");
    EXPECT_EQ(s->Owner().Layer(), 9);
    EXPECT_EQ(s->Team(), Team::Enemy);
    EXPECT_FLOAT_EQ(s->CurrentHealth(), w.Config(GunType::RocketLauncher)->Health);
    EXPECT_FLOAT_EQ(s->Health(), w.Config(GunType::RocketLauncher)->Health) << "the configured maximum";
    // AttackRange gives the range squared; compare it with a squared distance, not with a plain
    // one.
    EXPECT_FLOAT_EQ(s->AttackRange(), 64) << "the square of 8";
    ASSERT_EQ(s->GunControllers().size(), arsenal::kCarried);
    for (std::size_t i = 0; i < arsenal::kCarried; ++i) {
        ASSERT_NE(s->GunControllers()[i], nullptr);
        EXPECT_EQ(static_cast<std::size_t>(s->GunControllers()[i]->GunType()), i) << "guns in GunType order";
        auto* gun = dynamic_cast<eng::Component*>(s->GunControllers()[i].Get());
        // Index 1 is the rocket launcher's place, as the guns lie in GunType order; a change to
        // that order moves it.
        EXPECT_EQ(gun->Owner().ActiveSelf(), i == 1) << "only the type's gun is on";
        EXPECT_EQ(s->GunControllers()[i]->AttackOwner(), s);
    }
    EXPECT_EQ(s->CurrentGunController()->GunType(), GunType::RocketLauncher);
    EXPECT_FLOAT_EQ(s->CurrentGunController()->AttackTimeSc(), w.Config(GunType::RocketLauncher)->AttackTimeSc);
    EXPECT_FLOAT_EQ(s->CurrentGunController()->Speed(), w.Config(GunType::RocketLauncher)->MissileSpeed);
}

TEST_F(SoldierTest, WinningTwiceSetsTheVictoryTriggerOnce) {
    Soldier* s = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, 0});
    eng::Animator* anim = s->GetComponent<eng::Animator>();
    AnimController* ac = s->GetAnimController();
    ac->Win(true);
    // A trigger reads as true until a transition uses it up, so this has to be checked before the
    // next frame runs.
    EXPECT_TRUE(anim->GetBool("Victory"));
    EXPECT_EQ(anim->GetInteger("AttackType"), -1);
    w.Frames(1);
    EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Victory"));
    EXPECT_FALSE(anim->GetBool("Victory")) << "consumed by its transition";
    // The trigger was used up by the frame above, so it would read true again if this second call
    // set it.
    ac->Win(true);
    EXPECT_FALSE(anim->GetBool("Victory")) << "the same value again does nothing";
    ac->Win(false);
    EXPECT_FALSE(ac->WinValue());
}

TEST_F(SoldierTest, ABaseSoldierBelowZeroHealthKeepsFighting) {
    Soldier* s = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, 0});
    // Marked as a base soldier by hand. The damage below then takes its health under zero, and
    // TakeDamage returns false for that, yet the soldier stays active and can still be targeted:
    // the return value alone does not mean it has left the battle.
    s->_isBase = true;
    EXPECT_TRUE(s->TakeDamage(4));
    EXPECT_FALSE(s->TakeDamage(100));
    EXPECT_TRUE(s->Owner().ActiveSelf());
    EXPECT_TRUE(s->CanTargeted());
}

TEST_F(SoldierTest, ASoldierNotYetTargetableIsFlaggedButNotPooledWhenItDies) {
    Soldier* s = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, 0}, /*targetable*/ false);
    // Taken before the damage, so that a soldier put back into its pool would show as a higher
    // count.
    const int pooled = PoolManager::Instance()->Soldiers().Count();
    EXPECT_FALSE(s->TakeDamage(100));
    EXPECT_TRUE(s->Owner().ActiveSelf());
    EXPECT_EQ(PoolManager::Instance()->Soldiers().Count(), pooled);
    EXPECT_FALSE(s->CanTargeted());
}

TEST_F(SoldierTest, ADemolishedSoldierLeavesADeathEffectThatReturnsToItsPoolHalfASecondLater) {
    Soldier* s = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {4, 0.6f, -4});
    auto effects = PoolManager::Instance()->DeadParticules();
    const int stored = effects.Count();
    s->SelfDemolish();
    EXPECT_FALSE(s->Owner().ActiveSelf());
    // The effect is taken out of the pool in the call itself, with no frame run in between.
    EXPECT_EQ(effects.Count(), stored - 1);
    // At 60 frames a second, 29 frames are 0.483 s and the two after them make 0.517 s, so the
    // checks lie on either side of the half second.
    w.Frames(29);
    EXPECT_EQ(effects.Count(), stored - 1) << "still playing before 0.5 s";
    w.Frames(2);
    EXPECT_EQ(effects.Count(), stored);
    // Effects waiting in the pool must be switched off as well as counted, or a finished one would
    // stay in the scene.
    for (const auto& e : effects.Get()->Entries()) EXPECT_FALSE(e->Owner().ActiveSelf());
}

TEST_F(SoldierTest, ASoldierOverWaterLosesTenHealthEveryFrameAndSaysSo) {
    eng::SceneObject* water = w.Engine().CreateObject("Pond");
    water->SetTag(TagControl::Water);
    water->SetLayer(4);
    water->GetTransform().SetPosition({10, 0.1f, -10});
    water->AddComponent<eng::BoxCollider>()->SetSize({3, 0.2f, 3});
    // Health 25 gives a different result on each frame over the water: 15, then 5, then -5. The
    // soldier therefore goes on the third frame, and the message is logged three times, the last
    // frame included.
    Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::Pistol, 2, 1, 25), {10, 0.6f, -10});
    eng::LogCapture log;
    w.Frames(1);
    EXPECT_FLOAT_EQ(s->CurrentHealth(), 15);
    EXPECT_EQ(log.Count("This SceneObject: Alliance Has Killed the enemy."), 1);
    w.Frames(2);
    EXPECT_FALSE(s->Owner().ActiveSelf()) << "demolished at 0 or below";
    EXPECT_EQ(log.Count("This SceneObject: Alliance Has Killed the enemy."), 3);
    // The counterpart on dry floor: without it, a loss of health on any ground would pass as well.
    Soldier* dry = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {-10, 0.6f, -10});
    w.Frames(3);
    EXPECT_FLOAT_EQ(dry->CurrentHealth(), w.Config(GunType::Pistol)->Health) << "plain ground does nothing";
}

TEST(GunDefaults, EachControllerStartsWithItsOwnIntervalSpeedAndKind) {
    struct Case {
        std::unique_ptr<GunControllerBase> gun;
        float interval, speed;
        GunType type;
    };
    // The bazooka and the pistol report Minigun here because nothing has set them up yet. On a
    // spawned soldier each gun reports its own type, as the setup test checks.
    Case cases[] = {{std::make_unique<BazookaController>(), 5, 30, GunType::Minigun},
                    {std::make_unique<MiniGunController>(), 0.1f, 30, GunType::Minigun},
                    {std::make_unique<PistolController>(), 0.7f, 20, GunType::Minigun},
                    {std::make_unique<FlameThrowController>(), 0.1f, 15, GunType::FlameThrower},
                    {std::make_unique<ShurikenThrowController>(), 0.1f, 30, GunType::Shuriken}};
    for (auto& c : cases) {
        EXPECT_FLOAT_EQ(c.gun->AttackTimeSc(), c.interval);
        EXPECT_FLOAT_EQ(c.gun->Speed(), c.speed);
        EXPECT_EQ(c.gun->GunType(), c.type);
    }
    EXPECT_FLOAT_EQ(cases[0].gun->AttackTimeCounter(), 0.01f);
}

namespace {
struct GunTest : SoldierTest {
    // Frames of 0.25 s: the countdown moves in exact quarters.
    void Quarter() { w.te.Frames(1, 0.25f); }
};
}  // namespace

TEST_F(GunTest, TheFirstShotComesOneFullIntervalInAndThenOneEveryInterval) {
    struct Case {
        GunType gun;
        // A pointer to the PoolManager getter, so that each row of the table names the pool its
        // shots are taken from.
        PoolRef<ProjectileMove> (PoolManager::*pool)();
        // With an interval of 1 and steps of 0.25, the counter goes 0.75, 0.5, 0.25, 0. Guns that
        // count down first fire on the 4th call; the launcher finds the 0 only at the start of the
        // 5th.
        int firstShotCall;  // the rocket launcher tests before it counts down
    };
    const Case cases[] = {{GunType::Minigun, &PoolManager::Bullets, 4},       {GunType::Pistol, &PoolManager::Bullets, 4},
                          {GunType::FlameThrower, &PoolManager::Flames, 4},   {GunType::Shuriken, &PoolManager::Shurinkens, 4},
                          {GunType::RocketLauncher, &PoolManager::Rockets, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(eng::EnumToString(c.gun));
        Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(c.gun, 2, 1), {0, 0.6f, 0});
        int* shots = w.CountPops((PoolManager::Instance()->*c.pool)());
        // This frame leaves a time step of 0.25 s behind, which each PerformAttack below takes off
        // the counter although no further frame runs between the calls.
        Quarter();
        IGunController* gun = s->CurrentGunController();
        ASSERT_NE(gun, nullptr);
        ASSERT_EQ(gun->GunType(), c.gun);
        int call = 0;
        // The limit of 20 calls ends the loop for a gun that never fires, and the count check then
        // fails.
        while (*shots == 0 && call < 20) {
            gun->PerformAttack();
            ++call;
        }
        EXPECT_EQ(call, c.firstShotCall);
        // Out of range for a while: the counter waits where it stopped.
        gun->PerformAttack();
        gun->PerformAttack();
        // These ten frames last 2.5 s, longer than the interval. If the counter ran on by itself,
        // the next call would be the second shot; it moves only in PerformAttack, so that call is
        // just the third quarter.
        w.te.Frames(10, 0.25f);
        gun->PerformAttack();
        EXPECT_EQ(*shots, 1);
        gun->PerformAttack();
        EXPECT_EQ(*shots, 2) << "one interval (four quarters) after the first";
        s->SelfDemolish();
        w.Frames(1);
    }
}

TEST_F(GunTest, TheLoadedRocketDisappearsWhenFiredAndShowsAgainHalfAnIntervalLater) {
    Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::RocketLauncher, 2, 1), {0, 0.6f, 0});
    eng::SceneObject* rocket = GunObject(*s)->GetTransform().Find("LoadedRocket") ? &GunObject(*s)->GetTransform().Find("LoadedRocket")->Owner() : nullptr;
    ASSERT_NE(rocket, nullptr);
    int* shots = w.CountPops(PoolManager::Instance()->Rockets());
    Quarter();
    IGunController* gun = s->CurrentGunController();
    while (*shots == 0) gun->PerformAttack();
    EXPECT_FALSE(rocket->ActiveSelf());
    // One call is a quarter second, too early for the rocket to show. The second call makes up the
    // half second.
    gun->PerformAttack();
    EXPECT_FALSE(rocket->ActiveSelf());
    gun->PerformAttack();
    EXPECT_TRUE(rocket->ActiveSelf()) << "half of the 1 s interval later";
}

TEST_F(GunTest, AShotLeavesTheMuzzleAlongItsForwardAxisWithTheFlashPlaying) {
    // The interval equals one step of 0.25 s, so the first PerformAttack already fires.
    Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::Pistol, 2, 0.25f), {0, 0.6f, 0});
    Quarter();
    eng::Transform* muzzle = GunObject(*s)->GetTransform().Find("Muzzle");
    eng::Transform* flash = GunObject(*s)->GetTransform().Find("MuzzleFlash");
    ASSERT_TRUE(muzzle && flash);
    auto* bullets = PoolManager::Instance()->Bullets().Get();
    ProjectileMove* fired = nullptr;
    // The hook already on the pool is kept and called from the new one, so its work on a pop still
    // happens while the test notes which bullet was taken.
    auto previous = bullets->OnPop;
    bullets->OnPop = [&](ProjectileMove* b) {
        fired = b;
        previous(b);
    };
    s->CurrentGunController()->PerformAttack();
    ASSERT_NE(fired, nullptr);
    EXPECT_TRUE(fired->IsAlive());
    EXPECT_EQ(fired->AttackOwner(), s);
    EXPECT_LT(eng::math::Magnitude(fired->GetTransform().Position() - muzzle->Position()), 1e-4f);
    // Both axes have length 1, so this allows less than one degree between them.
    EXPECT_GT(glm::dot(fired->GetTransform().Forward(), muzzle->Forward()), 0.9999f);
    EXPECT_TRUE(flash->Owner().GetComponent<eng::ParticleSystem>()->IsAlive());
}
