/*
 * Checks what bullets do to soldiers and shields, and what a shield does when it is hurt or falls.
 * The bullet tests take a bullet from its pool, give it a shooter, step the world until the bullet
 * is spent, and then read health, active flags and pool counts. The shield tests mostly skip the
 * bullet and call TakeDamage or set the health field directly, then look at callbacks, log lines,
 * the approach point and the health bars. A pool's count falls when an object is taken and rises
 * when it comes home, which is how an effect or a returned bullet is noticed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/hazards.h"
#include "battle/ui_manager.h"
#include "platform/core/log.h"
#include "tests/support/battle_world.h"

using sftest::BattleWorld;

namespace {
// Each test gets its own world, and its bullets come from the shared pool manager, so tests
// compare pool counts with one read earlier instead of a fixed number.
struct BulletTest : ::testing::Test {
    BattleWorld w;
    // A soldier that stands still and never fires (so only our bullets fly).
    Soldier* Still(Team team, const eng::Vector3& at, float health = 10) {
        return w.SpawnLoose(team, w.MakeConfig(GunType::Pistol, 0.1f, 1000, health, 0), at);
    }
    // Fires one pooled bullet from `from` along `dir` as `shooter`'s.
    ProjectileMove* Fire(Soldier* shooter, const eng::Vector3& from, const eng::Vector3& dir, float speed = 20) {
        PoolManager* pm = PoolManager::Instance();
        auto pool = pm->Bullets();
        ProjectileMove* b = pool.Pop();
        // Setup hands the bullet its own way back into the pool it was popped from, which is why
        // tests can expect the count to recover once it is spent.
        b->SetupProjectile(from, dir, speed, shooter, PushBackInto(pool), pm->BulletImpacts());
        return b;
    }
};
}  // namespace

// The mask is the complement of the layer's index as a number, not of the layer's bit. Target
// layer 1 << 9 has index 9, binary 1001, so ~9 clears bits 0 and 3 and leaves bit 9 set. Index 8
// clears only bit 3, and index 0 clears nothing.
TEST_F(BulletTest, TheHitMaskIsTheComplementOfTheTargetLayersIndex) {
    struct Case {
        std::uint32_t targetLayer;
        std::uint32_t mask;
    };
    auto info = std::make_unique<SoldierInfo>();
    for (const Case& c : {Case{1u << 9, ~9u}, Case{1u << 8, ~8u}, Case{1u << 1, ~1u}, Case{1u << 0, ~0u}}) {
        info->Team = Team::Alliance;
        info->TargetLayer = c.targetLayer;
        Soldier* shooter = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, -10});
        // The soldier is set up a second time with the test's own info, before the shot, because
        // the bullet's mask follows the target layer of its shooter.
        shooter->Setup(shooter->GetTransform().Position(), eng::math::Identity(), eng::Vector3(1), info.get(), w.Config(GunType::Pistol),
                       PoolManager::Instance()->DeadParticules());
        ProjectileMove* b = Fire(shooter, {0, 1.2f, -9}, {0, 0, 1});
        EXPECT_EQ(b->LayerMask(), c.mask) << "target layer " << c.targetLayer;
    }
    EXPECT_EQ(~9u & 0b1001u, 0u) << "for index 9 layers 0 and 3 are not seen";
}

// A pistol hit takes 2 health, so a victim with 2 dies at once and the shooter is switched off
// with it. An unchanged impact count means no effect was taken from the pool.
TEST_F(BulletTest, AKillOfASoldierCostsTheShooterItsLifeAndShowsNoImpact) {
    Soldier* shooter = Still(Team::Alliance, {0, 0.6f, 0});
    Soldier* victim = Still(Team::Enemy, {0, 0.6f, 4}, 2);  // one pistol hit
    const int impacts = PoolManager::Instance()->BulletImpacts().Count();
    ProjectileMove* b = Fire(shooter, {0, 1.2f, 1}, {0, 0, 1});
    ASSERT_TRUE(w.RunUntil([&] { return !b->IsAlive(); }, 30));
    EXPECT_FALSE(victim->Owner().ActiveSelf());
    EXPECT_FALSE(shooter->Owner().ActiveSelf()) << "one for one";
    EXPECT_FALSE(b->Owner().ActiveSelf()) << "the bullet went home on its hit";
    EXPECT_EQ(PoolManager::Instance()->BulletImpacts().Count(), impacts);
}

TEST_F(BulletTest, AHitThatLeavesASoldierStandingOnlyHurtsIt) {
    Soldier* shooter = Still(Team::Alliance, {0, 0.6f, 0});
    Soldier* victim = Still(Team::Enemy, {0, 0.6f, 4}, 10);
    const int impacts = PoolManager::Instance()->BulletImpacts().Count();
    ProjectileMove* b = Fire(shooter, {0, 1.2f, 1}, {0, 0, 1});
    ASSERT_TRUE(w.RunUntil([&] { return !b->IsAlive(); }, 30));
    // The same hit on a soldier with 10 health leaves 8, and without a kill the shooter pays
    // nothing.
    EXPECT_FLOAT_EQ(victim->CurrentHealth(), 8);
    EXPECT_TRUE(shooter->Owner().ActiveSelf());
    EXPECT_EQ(PoolManager::Instance()->BulletImpacts().Count(), impacts) << "soldiers never show impacts";
}

TEST_F(BulletTest, AShieldThatSurvivesAHitShowsAnImpactAndOneThatFallsCostsTheShooterNothing) {
    Soldier* shooter = Still(Team::Alliance, {0, 0.6f, 18});
    // This is a copy of the pool object, yet its count follows later pops and returns, so copies
    // share the same store.
    auto impacts = PoolManager::Instance()->BulletImpacts();
    const int stored = impacts.Count();
    ProjectileMove* b = Fire(shooter, {0, 1.2f, 20}, {0, 0, 1});
    ASSERT_TRUE(w.RunUntil([&] { return !b->IsAlive(); }, 30));
    // The shield starts at 300 and the hit takes 2.
    EXPECT_FLOAT_EQ(w.EnemyShield()->Health(), 298);
    ASSERT_EQ(impacts.Count(), stored - 1);
    // The effect stands at the hit point on the shield's face, and goes home 0.5 s later.
    ImpactControl* shown = nullptr;
    for (const auto& root : w.Engine().ActiveScene()->Roots())
        if (auto* ic = root->GetComponent<ImpactControl>(); ic && root->ActiveSelf()) shown = ic;
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->GetTransform().Position().z, 24.5f, 0.05f);
    // Half a second is 30 frames at 60 a second; the extra frame lets the effect's return take
    // place.
    w.Frames(31);
    EXPECT_EQ(impacts.Count(), stored);

    // With 2 health left the next hit brings the shield to exactly zero, which counts as fallen.
    w.EnemyShield()->_health = 2;
    ProjectileMove* last = Fire(shooter, {0, 1.2f, 20}, {0, 0, 1});
    ASSERT_TRUE(w.RunUntil([&] { return !last->IsAlive(); }, 30));
    EXPECT_FALSE(w.EnemyShield()->CanTargeted());
    EXPECT_TRUE(shooter->Owner().ActiveSelf()) << "felling a base is no trade";
    EXPECT_EQ(impacts.Count(), stored) << "no impact on a shield that fell";
}

// At speed 10 the bullet covers 5 units in 30 frames, from z -5 to about 0, well past the friend
// at -3. After 62 frames its one second is over at about z 5, far short of the enemy shield, so
// the lifetime ends the flight and not a hit.
TEST_F(BulletTest, FriendsAndScenerySeeBulletsPassAndALifetimeEndsTheFlight) {
    Soldier* shooter = Still(Team::Alliance, {0, 0.6f, -6});
    Soldier* friendly = Still(Team::Alliance, {0, 0.6f, -3});
    ProjectileMove* b = Fire(shooter, {0, 1.2f, -5}, {0, 0, 1}, 10);
    // Read while the bullet is out of the pool, so its return shows as one more.
    const int stored = PoolManager::Instance()->Bullets().Count();
    w.Frames(30);
    EXPECT_TRUE(b->IsAlive()) << "flew through its friend";
    EXPECT_FLOAT_EQ(friendly->CurrentHealth(), 10);
    w.Frames(32);
    EXPECT_FALSE(b->IsAlive());
    EXPECT_FALSE(b->Owner().ActiveSelf());
    EXPECT_EQ(PoolManager::Instance()->Bullets().Count(), stored + 1) << "back in its pool after 1 s";
}

TEST_F(BulletTest, AFriendInFrontOfAnEnemyTakesTheHitTestUntilTheBulletIsInsideIt) {
    // Movers of radius 0.35: the friend spans z 0.65 to 1.35, the enemy's face is at 1.45.
    Soldier* shooter = Still(Team::Alliance, {0, 0.6f, -6});
    Still(Team::Alliance, {0, 0.6f, 1});
    Soldier* enemy = Still(Team::Enemy, {0, 0.6f, 1.8f});
    ProjectileMove* b = Fire(shooter, {0, 1.2f, 0}, {0, 0, 1}, 3);  // 0.05 a frame, tests a unit ahead
    ASSERT_TRUE(w.RunUntil([&] { return !b->IsAlive(); }, 60));
    EXPECT_FLOAT_EQ(enemy->CurrentHealth(), 8);
    // The enemy was within the unit ahead from z 0.45 on, behind its friend's face until
    // the bullet entered the friend (a ray skips the collider it starts in).
    EXPECT_GT(b->GetTransform().Position().z, 0.65f);
    EXPECT_LT(b->GetTransform().Position().z, 0.75f);
}

TEST_F(BulletTest, ABulletWhoseShooterIsGoneFliesOnWithoutHurtingAnyone) {
    Soldier* shooter = Still(Team::Alliance, {6, 0.6f, 0});
    Soldier* victim = Still(Team::Enemy, {0, 0.6f, 4});
    ProjectileMove* b = Fire(shooter, {0, 1.2f, 1}, {0, 0, 1});
    eng::Destroy(&shooter->Owner());
    // At speed 20 the bullet moves a third of a unit a frame, so 15 frames carry it from z 1 to
    // about 6, through the victim at 4 and still within its one second of life.
    w.Frames(15);
    EXPECT_FLOAT_EQ(victim->CurrentHealth(), 10);
    EXPECT_TRUE(b->IsAlive());
}

namespace {
struct ShieldTest : ::testing::Test {
    BattleWorld w;
    // Declared after the world, so it is built once the world stands and is taken down before it.
    eng::LogCapture log;
};
}  // namespace

TEST_F(ShieldTest, AHitThatBringsHealthToExactlyZeroFellsTheShield) {
    struct Case {
        std::vector<float> hits;
        bool standing;
    };
    for (const Case& c : {Case{{10}, false}, Case{{4, 4}, true}, Case{{6, 6}, false}, Case{{9.5f}, true}}) {
        eng::SceneObject* o = w.Engine().CreateObject("Shield");
        o->AddComponent<eng::MeshCollider>()->SetSize({4, 4, 1});
        ForceShield* s = o->AddComponent<ForceShield>();
        EXPECT_FLOAT_EQ(s->_health, 10) << "the component's own default";
        bool last = true;
        for (float h : c.hits) last = s->TakeDamage(h);
        EXPECT_EQ(last, c.standing);
        EXPECT_EQ(s->CanTargeted(), c.standing);
        EXPECT_EQ(s->IsDestroyed(), !c.standing);
    }
}

// The two shield types differ after the first fatal hit. The force shield runs its callbacks and
// logs its loss once, however often it is hit again, while the base shield logs each fatal hit and
// leaves its callbacks alone.
TEST_F(ShieldTest, AFallenForceShieldAnnouncesOnceWhileABaseShieldLogsEveryFatalHit) {
    ForceShield* force = w.PlayerShield();
    force->_health = 2;
    int announced = 0;
    auto counter = UnBindCallback::Lambda([&](ITarget*) { ++announced; });
    force->UnBindHandler().Add(counter);
    EXPECT_FALSE(force->TakeDamage(2));
    EXPECT_FALSE(force->TakeDamage(2));
    EXPECT_FALSE(force->TakeDamage(2));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(log.Count("Losed Team : Alliance"), 1);
    // Health is not held at zero: three hits of 2 take it from 2 to 0, -2 and -4.
    EXPECT_FLOAT_EQ(force->Health(), -4);

    eng::SceneObject* o = w.Engine().CreateObject("Base");
    o->AddComponent<eng::MeshCollider>()->SetSize({4, 4, 1});
    auto* base = o->AddComponent<BaseShield>();
    base->_team = Team::Enemy;
    base->_health = 1;
    base->UnBindHandler().Add(counter);
    EXPECT_FALSE(base->TakeDamage(1));
    EXPECT_FALSE(base->TakeDamage(1));
    EXPECT_EQ(log.Count("Losed Team : Enemy"), 2);
    EXPECT_EQ(announced, 1) << "a base shield never runs its callbacks";
    base->_team = static_cast<Team>(7);
    base->TakeDamage(1);
    EXPECT_EQ(log.Count("Losed Team : 7"), 1) << "a value outside the enumeration prints its number";
}

TEST_F(ShieldTest, TheBattleEndsBeforeTheSoldiersAimingAtTheShieldAreReleased) {
    ForceShield* shield = w.EnemyShield();
    Soldier* s = w.Spawn(*w.EnemyArea(), Team::Alliance, w.MakeConfig(GunType::Pistol, 0.1f, 1000, 10, 0), {0, 0.6f, 10});
    // The soldier needs a frame to pick the shield as its target and so join its callbacks.
    w.Frames(1);
    ASSERT_EQ(s->Target(), static_cast<ITarget*>(shield));
    bool overWhenReleased = false;
    auto probe = UnBindCallback::Lambda([&](ITarget*) { overWhenReleased = GameManager::Instance()->isGameOver; });
    shield->UnBindHandler().Add(probe);  // after GameManager and the soldier
    // The soldier takes its callback off during this call, and the probe added behind it must
    // still run. A handler that lost its place when an entry was removed would skip the probe and
    // leave the flag false.
    shield->TakeDamage(1e6f);
    EXPECT_TRUE(overWhenReleased);
    EXPECT_EQ(s->Target(), nullptr);
    EXPECT_EQ(shield->UnBindHandler().Count(), 2u) << "the soldier removed itself; the game manager and the probe stay";
}

// The ray runs level from the caller toward the shield's centre, at the height set by _yOffset.
// From x 3, z 10 the centre is 15 units away in z and the near face 14.5, so x has shrunk to 3 *
// 0.5 / 15 = 0.1 on entry. The box spans heights 0 to 4, so a ray at 7 misses and the caller's own
// x and z come back.
TEST_F(ShieldTest, TheApproachPointIsWhereTheHorizontalRayEntersTheBoxAtTheShieldsHeight) {
    ForceShield* s = w.EnemyShield();  // centre (0, 2, 25), box 12 x 4 x 1, _yOffset 2
    struct Case {
        eng::Vector3 from, expect;
        float yOffset;
    };
    const Case cases[] = {
        {{0, 0.6f, 10}, {0, 2, 24.5f}, 2},     // in line with the centre: the near face
        {{3, 0.6f, 10}, {0.1f, 2, 24.5f}, 2},  // off the centre line: along the line to the centre
        {{0, 9.0f, 10}, {0, 2, 24.5f}, 2},     // the soldier's own height does not matter
        {{5, 0.6f, 10}, {5, 7, 10}, 7},        // the box does not reach height 7: own X and Z
    };
    for (const Case& c : cases) {
        s->_yOffset = c.yOffset;
        const eng::Vector3 p = s->GetClosestPosition(c.from);
        EXPECT_NEAR(p.x, c.expect.x, 0.02f);
        EXPECT_NEAR(p.y, c.expect.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expect.z, 0.02f);
    }
}

TEST_F(ShieldTest, EachHealthBarIsFullAtItsOwnShieldsStartingHealth) {
    struct Case {
        float player, enemy;  // shares of each shield's starting health
        float aiBar, playerBar;
    };
    UIManager* ui = UIManager::Instance();
    const float playerFull = w.PlayerShield()->_health, enemyFull = w.EnemyShield()->_health;
    // The full case comes first, so both bars have been shown their starting health before the
    // shares drop. A share of -0.1 shows as 0, since the bar's fill does not go below empty.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{0.5f, 1, 0.5f, 1}, Case{-0.1f, 0.25f, 0, 0.25f}}) {
        w.PlayerShield()->_health = c.player * playerFull;
        w.EnemyShield()->_health = c.enemy * enemyFull;
        w.Frames(1);
        EXPECT_FLOAT_EQ(ui->AIHealthBar()->FillAmount(), c.aiBar) << "follows the player's shield";
        EXPECT_FLOAT_EQ(ui->PlayerHealthBar()->FillAmount(), c.playerBar) << "follows the AI's shield";
    }
}

// The second argument is both read and raised: it carries the highest health seen from one call to
// the next. From a start of 200, health 150 gives 0.75 and 50 gives 0.25. The result itself is not
// clamped, so -10 gives -0.05.
TEST(ShieldBar, AShieldsBarIsFullAtTheMostHealthItHasHad) {
    // Level 1's shields, 300 and 200: both bars start full; each then falls on its own scale.
    struct Step {
        float health, fill;
    };
    const struct {
        float start;
        std::vector<Step> steps;
    } shields[] = {{300, {{300, 1}, {150, 0.5f}, {0, 0}}}, {200, {{200, 1}, {150, 0.75f}, {50, 0.25f}, {-10, -0.05f}}}};
    for (const auto& shield : shields) {
        float full = 0;
        for (const Step& s : shield.steps) EXPECT_FLOAT_EQ(ShieldBarFill(s.health, full), s.fill) << shield.start << " at " << s.health;
        EXPECT_FLOAT_EQ(full, shield.start);
    }
    // With no health seen yet there is nothing to divide by, and the answer is 0.
    float none = 0;
    EXPECT_EQ(ShieldBarFill(0, none), 0.0f) << "a shield never seen with health shows empty";
}
