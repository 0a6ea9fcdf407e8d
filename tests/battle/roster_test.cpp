/*
 * Checks how an AreaPlacer files soldiers by team and hands out targets. Soldiers spawned into an
 * area join its _targets lists; on the next frame, searching soldiers ask the roster for an
 * opponent and may be given the area's shield instead. A soldier that is demolished fires its
 * unbind handler, which takes it off the roster and releases those aiming at it. Since searches
 * and counts run with the frames, the tests register first, step a frame and then look.
 */
#include <gtest/gtest.h>

#include "battle/throwing/projectile.h"
#include "tests/support/battle_world.h"

using sftest::BattleWorld;

namespace {
struct RosterTest : ::testing::Test {
    BattleWorld w;
    SoldierTypeConfig* idle = nullptr;  // stands still and never fires
    void SetUp() override { idle = w.MakeConfig(GunType::Pistol, 0.1f, 1000, 10, 0); }
    // Places the soldiers in a row at the area's own z, with x = -6 + 2i, so four stand at -6, -4,
    // -2 and 0. Each call starts at -6 again. With targetable false they are on the roster but
    // can't be handed out as targets yet.
    std::vector<Soldier*> Register(AreaPlacer& area, Team team, int n, bool targetable) {
        std::vector<Soldier*> out;
        for (int i = 0; i < n; ++i) out.push_back(w.Spawn(area, team, idle, {-6.0f + 2.0f * float(i), 0.6f, area.GetTransform().Position().z}, targetable));
        return out;
    }
};
}  // namespace

TEST(RosterFallback, AnAreaWithoutOpponentsFallsBackToItsShieldOnlyWhenTheShieldIsOfTheAskedSide) {
    struct Case {
        const char* what;
        bool enemyArea;     // the AI's area (its shield is Enemy) or the player's
        int registered;     // Enemy soldiers registered there (-1: no list at all)
        bool targetable;
        bool shieldFallen;
        const char* expect; // "shield", "none", "soldier"
    };
    // Two rules decide the rows. The shield is offered when the asked team has no soldiers listed,
    // and just if the shield belongs to that team. Soldiers who are listed but still waiting block
    // the fallback, so the answer is none, not the shield.
    const Case cases[] = {
        {"no list, AI's area", true, -1, false, false, "shield"},
        {"no list, player's area", false, -1, false, false, "none"},
        {"an emptied list, AI's area", true, 0, false, false, "shield"},
        {"only soldiers in their first 0.2 s", true, 3, false, false, "none"},
        {"a fallen shield is still offered", true, -1, false, true, "shield"},
        {"a targetable opponent", true, 2, true, false, "soldier"},
    };
    for (const Case& c : cases) {
        // A new world for each row, because a fallen shield or a list created by one row would
        // otherwise change the next.
        BattleWorld fresh;
        AreaPlacer& area = c.enemyArea ? *fresh.EnemyArea() : *fresh.PlayerArea();
        SoldierTypeConfig* still = fresh.MakeConfig(GunType::Pistol, 0.1f, 1000, 10, 0);
        std::vector<Soldier*> enemies;
        // Both -1 and 0 spawn nobody. They differ in the line after the loop, where operator[]
        // creates an empty list for 0 and leaves -1 without one.
        for (int i = 0; i < std::max(c.registered, 0); ++i)
            enemies.push_back(fresh.Spawn(area, Team::Enemy, still, {float(i) * 2, 0.6f, area.GetTransform().Position().z}, c.targetable));
        if (c.registered == 0) area._targets[Team::Enemy];  // a list that exists but is empty
        if (c.shieldFallen) fresh.EnemyShield()->TakeDamage(1e6f);
        ITarget* got = area.GetRandomTarget(Team::Enemy);
        const std::string expect = c.expect;
        if (expect == "shield") {
            EXPECT_EQ(got, static_cast<ITarget*>(fresh.EnemyShield())) << c.what;
        } else if (expect == "none") {
            EXPECT_EQ(got, nullptr) << c.what;
        } else {
            // The pick is random, so either of the two registered soldiers is right.
            EXPECT_TRUE(got == enemies[0] || got == enemies[1]) << c.what;
        }
    }
}

TEST_F(RosterTest, OneTargetableOpponentAmongWaitingOnesIsHandedToEverySearchingSoldier) {
    AreaPlacer& area = *w.EnemyArea();
    std::vector<Soldier*> enemies = Register(area, Team::Enemy, 3, false);
    // Set before the players arrive, so that their first search already finds exactly one choice
    // among three listed enemies.
    enemies[1]->SetCanTargeted(true);
    std::vector<Soldier*> players = Register(area, Team::Alliance, 4, true);
    w.Frames(1);
    for (Soldier* p : players) EXPECT_EQ(p->Target(), static_cast<ITarget*>(enemies[1]));
    EXPECT_EQ(area.Alliances.size(), 4u);
    EXPECT_EQ(area.Enemies.size(), 3u);
}

TEST_F(RosterTest, ASoldierKeepsItsTargetEvenWhenItStopsBeingTargetable) {
    AreaPlacer& area = *w.EnemyArea();
    Soldier* e = Register(area, Team::Enemy, 1, true)[0];
    Soldier* p = Register(area, Team::Alliance, 1, true)[0];
    // A second targetable enemy gives the soldier somewhere else to go: if it searched again after
    // its target stopped being targetable, it could switch, and the last check would notice.
    Soldier* e2 = Register(area, Team::Enemy, 1, true)[0];
    w.Frames(1);
    ITarget* first = p->Target();
    ASSERT_TRUE(first == e || first == e2);
    dynamic_cast<Soldier*>(first)->SetCanTargeted(false);
    w.Frames(5);
    EXPECT_EQ(p->Target(), first) << "only the target's unbind or its own demolition clears it";
}

TEST_F(RosterTest, CountsLagTheListsByOneFrameAndIncludeWaitingSoldiers) {
    AreaPlacer& area = *w.PlayerArea();
    Register(area, Team::Alliance, 2, false);
    Register(area, Team::Enemy, 1, false);
    // The lists are filled as soon as the soldiers register, but the counts are refreshed by the
    // frame, so here they still read 0.
    EXPECT_EQ(area.AllianceCount(), 0);
    w.Frames(1);
    EXPECT_EQ(area.AllianceCount(), 2);
    EXPECT_EQ(area.EnemyCount(), 1);
}

// KillThemAll deals 10 damage to each listed soldier but the first, and takes them off the list
// whether or not they die. With tough at 0, 2, 4 and frail at 1, 3, number 2 drops from 25 to 15
// and stays active, while number 3 drops to 0 and is demolished.
TEST_F(RosterTest, KillThemAllOnFiveLeavesTheFirstRegisteredInPlace) {
    AreaPlacer& area = *w.EnemyArea();
    SoldierTypeConfig* tough = w.MakeConfig(GunType::Pistol, 0.1f, 1000, 25, 0);  // survives 10 damage
    SoldierTypeConfig* frail = w.MakeConfig(GunType::Pistol, 0.1f, 1000, 10, 0);  // demolished by it
    std::vector<Soldier*> list;
    for (int i = 0; i < 5; ++i) list.push_back(w.Spawn(area, Team::Enemy, i % 2 ? frail : tough, {float(i) * 2 - 4, 0.6f, 15}));
    // Makes sure the method can also be found by its name, not just called directly.
    ASSERT_NE(eng::TypeRegistry::FindMethod(area, "KillThemAll"), nullptr);
    area.KillThemAll(Team::Enemy);
    ASSERT_EQ(area._targets[Team::Enemy].size(), 1u);
    EXPECT_EQ(area._targets[Team::Enemy][0].Get(), static_cast<ITarget*>(list[0]));
    EXPECT_FLOAT_EQ(list[0]->CurrentHealth(), 25) << "the first one is not even hurt";
    EXPECT_FLOAT_EQ(list[2]->CurrentHealth(), 15) << "a tough one is hurt and removed, not demolished";
    EXPECT_TRUE(list[2]->Owner().ActiveSelf());
    EXPECT_FALSE(list[3]->Owner().ActiveSelf()) << "a frail one is demolished through its own unbind";
    area.KillThemAll(Team::Alliance);  // no list: nothing happens
}

TEST_F(RosterTest, ADemolishedSoldierLeavesItsRosterAndReleasesEverySoldierAimingAtIt) {
    AreaPlacer& area = *w.EnemyArea();
    Soldier* e = Register(area, Team::Enemy, 1, true)[0];
    std::vector<Soldier*> players = Register(area, Team::Alliance, 3, true);
    w.Frames(1);
    for (Soldier* p : players) ASSERT_EQ(p->Target(), static_cast<ITarget*>(e));
    EXPECT_EQ(e->UnBindHandler().Count(), 4u) << "its roster and three hunters";
    e->SelfDemolish();
    // Checked before another frame runs: leaving the roster and clearing the hunters' targets
    // happen inside SelfDemolish itself.
    EXPECT_EQ(area._targets[Team::Enemy].size(), 0u);
    for (Soldier* p : players) EXPECT_EQ(p->Target(), nullptr);
    EXPECT_TRUE(e->UnBindHandler().Empty()) << "every subscriber removed itself";
    EXPECT_FALSE(e->Owner().ActiveSelf());
    w.Frames(1);
    // The next frame's search finds the enemy list empty, so the three soldiers fall back to the
    // shield.
    for (Soldier* p : players) EXPECT_EQ(p->Target(), static_cast<ITarget*>(w.EnemyShield()));
}

TEST_F(RosterTest, KillThemAllEndsEvenWhenAnEntryIsFiledUnderTheOtherSidesList) {
    AreaPlacer& area = *w.EnemyArea();
    SoldierTypeConfig* tough = w.MakeConfig(GunType::Pistol, 0.1f, 1000, 100, 0);
    Soldier* first = w.Spawn(area, Team::Enemy, tough, {0, 0.6f, 15});
    Soldier* misfiled = w.SpawnLoose(Team::Alliance, tough, {2, 0.6f, 15});
    // Written straight into the list, bypassing registration: an Alliance soldier under Enemy.
    // Removal that looked in the list of the soldier's own side would miss this entry, and a loop
    // waiting for the list to shrink would not end.
    area._targets[Team::Enemy].push_back(TargetRef(misfiled));
    area.KillThemAll(Team::Enemy);
    ASSERT_EQ(area._targets[Team::Enemy].size(), 1u);
    EXPECT_EQ(area._targets[Team::Enemy][0].Get(), static_cast<ITarget*>(first));
    // 100 - 10 = 90: the misfiled soldier was hit once, not over and over.
    EXPECT_FLOAT_EQ(misfiled->CurrentHealth(), 90);
}

TEST(RosterCapsules, ACapsuleFlyingThroughAnAreaLearnsItsRoster) {
    BattleWorld w;
    // Builds a bare capsule with the tag, collider and body it needs to fall through an area. One
    // branch is cast because a conditional expression needs a single type and the two components
    // differ.
    auto drop = [&](bool ai, const eng::Vector3& at) {
        eng::SceneObject* o = w.Engine().CreateObject(ai ? "AICapsule" : "Capsule");
        o->SetTag(ai ? TagControl::AIProjectile : TagControl::PlayerProjectile);
        o->GetTransform().SetPosition(at);
        o->AddComponent<eng::BoxCollider>()->SetSize({0.6f, 0.6f, 0.6f});
        o->AddComponent<eng::Rigidbody>();
        SoldierCapsule* c = ai ? static_cast<SoldierCapsule*>(o->AddComponent<AIProjectile>()) : o->AddComponent<Projectile>();
        return eng::Ref<SoldierCapsule>(c);
    };
    eng::Ref<SoldierCapsule> player = drop(false, {0, 8, 15});
    eng::Ref<SoldierCapsule> ai = drop(true, {0, 8, -15});
    // Each capsule drops from height 8 over the opposing side's area, player at z 15 and AI at z
    // -15, and has 120 frames, about 2 s, to learn which area it is in.
    ASSERT_TRUE(w.RunUntil([&] { return player->areaPlacer && ai->areaPlacer; }, 120));
    EXPECT_EQ(player->areaPlacer.Get(), w.EnemyArea());
    EXPECT_EQ(ai->areaPlacer.Get(), w.PlayerArea());
}
