// Capsules opening into squads, weapons taken by resting capsules, weapon placement.
#include <cmath>
#include <limits>
#include <set>

#include <algorithm>

#include "battle/area_placer.h"
#include "battle/arsenal.h"
#include "battle/pool_manager.h"
#include "battle/soldier.h"
#include "battle/throwing/projectile.h"
#include "battle/throwing/weapon.h"
#include "platform/core/resources.h"
#include "tests/support/battle_scene.h"

using eng::Vector3;

namespace {

// Drops capsules and places weapons in a booted battle scene, lets the game run, and compares the
// scene before and after. The helpers build objects from blueprints and list the soldiers of a
// side by tag. A typical test takes a snapshot of the side, drops a capsule, waits in
// OpenAndRecordSlots until it has opened, and then looks at the soldiers that were added. Tests
// that follow weapon timing or pickup call StartBattle first. References that turn false once
// their object is gone show when a capsule or weapon has been removed.
class CapsuleTest : public sftest::BattleScene {
protected:
    // A capsule of that blueprint dropped from `at` (dynamic, with gravity).
    eng::SceneObject* Drop(const char* blueprint, const Vector3& at) {
        eng::SceneObject* bp = eng::Resources::LoadBlueprint(blueprint);
        EXPECT_NE(bp, nullptr);
        // EXPECT_NE records a missing blueprint but lets the function run on, so the null case
        // must be handled here; the caller then gets null.
        return bp ? eng::Instantiate(*bp, at, eng::math::Identity()) : nullptr;
    }
    eng::SceneObject* PlaceWeapon(const char* blueprint, const Vector3& at) {
        eng::SceneObject* bp = eng::Resources::LoadBlueprint(blueprint);
        EXPECT_NE(bp, nullptr);
        // The y of `at` is ignored: the weapon hangs at 1.5, the height the placement test also
        // expects of weapons the game puts down. The blueprint's own rotation is kept, where Drop
        // uses none.
        return bp ? eng::Instantiate(*bp, Vector3(at.x, 1.5f, at.z), bp->GetTransform().Rotation()) : nullptr;
    }
    // A capsule that rests at once: kinematic, so its velocity is exactly zero.
    eng::SceneObject* RestingCapsule(const Vector3& at) {
        eng::SceneObject* c = Drop("PlayerCapsule", at);
        auto* rb = c->GetComponent<eng::Rigidbody>();
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        return c;
    }
    // Active soldiers of a side.
    std::vector<Soldier*> Squad(const char* tag) {
        std::vector<eng::SceneObject*> tagged;
        // Objects that carry the tag but have no Soldier are dropped below. The order of the
        // search is kept, and tests that start reading at index `before` rely on newcomers
        // standing behind the soldiers that were there already.
        e->FindWithTag(tag, tagged);
        std::vector<Soldier*> out;
        for (auto* o : tagged)
            if (auto* s = o->GetComponent<Soldier>()) out.push_back(s);
        return out;
    }
    // Runs until the capsule has placed its squad; the slots' world x and z at that moment.
    std::vector<Vector3> OpenAndRecordSlots(SoldierCapsule& capsule) {
        eng::Ref<SoldierCapsule> ref(&capsule);
        std::vector<Vector3> slots;
        // The positions are written again at each check, so what is returned comes from the last
        // check, the one that saw the squad spawned. The wait fails after 10 seconds.
        EXPECT_TRUE(RunUntil([&] {
            // A capsule destroyed during the wait ends it as a success, so a caller that needs the
            // capsule afterwards holds its own reference and tests that.
            if (!ref) return true;
            for (int i = 0; i < ref->GetTransform().ChildCount(); ++i) {
                // The index climbs from 0, so one push is enough to make room for a child seen for
                // the first time. Entry i then belongs to child i, which is what the slot order
                // check depends on.
                if (static_cast<int>(slots.size()) <= i) slots.push_back({});
                slots[static_cast<std::size_t>(i)] = ref->GetTransform().GetChild(i)->Position();
            }
            return ref->SpawnedSoldiers();
        }, 10.0f));
        return slots;
    }
};

TEST_F(CapsuleTest, ACapsuleRestingOnTheFloorOpensIntoTwoToFourDefaultSoldiersAtItsSlots) {
    ASSERT_TRUE(booted);
    std::set<int> sizes;
    // Three drops have negative z and three positive, so both areas are covered; the sign decides
    // which area name is expected below.
    const Vector3 drops[] = {{-3, 2, -5}, {3, 2, -6}, {0, 2, -8}, {-4, 2, 6}, {4, 2, 7}, {1, 2, 5}};
    for (const Vector3& at : drops) {
        SCOPED_TRACE(eng::ToString(at));
        eng::SceneObject* capsuleObject = Drop("PlayerCapsule", at);
        auto* capsule = capsuleObject->GetComponent<Projectile>();
        eng::Ref<eng::SceneObject> alive(capsuleObject);
        // Soldiers from earlier drops may still be on the field, so the new squad is found as the
        // difference between two lists of pointers.
        const std::vector<Soldier*> before = Squad("Player");
        std::vector<Vector3> slots = OpenAndRecordSlots(*capsule);
        ASSERT_TRUE(alive);
        EXPECT_FALSE(capsule->CanDestroySoldier());  // it has touched the floor
        std::vector<Soldier*> squad;
        for (Soldier* s : Squad("Player"))
            if (std::find(before.begin(), before.end(), s) == before.end()) squad.push_back(s);
        const int n = static_cast<int>(squad.size());
        EXPECT_EQ(n, capsule->amountOfSoldiers);
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 4);
        sizes.insert(n);
        AreaPlacer* area = capsule->areaPlacer.Get();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->Owner().Name(), at.z < 0 ? "PlayerArea" : "EnemyArea");
        // A set of slot indices shows both gaps and sharing. With n = 3 the expected set is {0, 1,
        // 2}; two soldiers in slot 1 would leave {0, 1} and fail.
        std::set<int> slotsUsed;
        for (Soldier* s : squad) {
            const Vector3 p = s->GetTransform().Position();
            EXPECT_NEAR(p.y, SoldierCapsule::kSoldierHeight, 1e-5f);
            for (int i = 0; i < static_cast<int>(slots.size()); ++i)
                if (std::abs(p.x - slots[static_cast<std::size_t>(i)].x) < 1e-4f && std::abs(p.z - slots[static_cast<std::size_t>(i)].z) < 1e-4f)
                    slotsUsed.insert(i);
            EXPECT_EQ(s->SoldierConfig(), capsule->_configs[4].Get());  // no weapon: the default pistol
            EXPECT_EQ(s->Team(), Team::Alliance);
            EXPECT_EQ(s->Area.Get(), area);
            // A fresh squad cannot be targeted yet; a quarter of a second later, below, it must
            // be.
            EXPECT_FALSE(s->CanTargeted());
        }
        // Slots 0, 1, ... in order.
        std::set<int> expected;
        for (int i = 0; i < n; ++i) expected.insert(i);
        EXPECT_EQ(slotsUsed, expected);
        // The baseline is taken once the squad is out. Routines may finish after this, which is
        // why the later check allows a lower count but no higher one.
        const std::size_t routines = e->Routines().LiveCount();
        Seconds(0.25f);
        for (Soldier* s : squad) EXPECT_TRUE(s->CanTargeted());
        // The open capsule starts nothing more, so its squad size is not rolled again.
        EXPECT_LE(e->Routines().LiveCount(), routines);
        EXPECT_EQ(capsule->amountOfSoldiers, n);
        // The capsule removes itself about 1.2 s after the squad appeared.
        Seconds(0.8f);
        EXPECT_TRUE(alive);
        // By now 0.25 + 0.8 = 1.05 s have passed, short of the 1.2 s at which the capsule goes.
        // The extra half second stretches the window to 1.55 s, and the next drop starts with this
        // capsule gone.
        EXPECT_TRUE(RunUntil([&] { return !alive; }, 0.5f));
    }
    EXPECT_GE(sizes.size(), 2u);  // the squad size is rolled
}

TEST_F(CapsuleTest, TheAiCapsuleSpawnsEnemiesAndPutsItsPodLowerWithTheBlueprintTurn) {
    ASSERT_TRUE(booted);
    eng::SceneObject* capsuleObject = Drop("AICapsule", {2, 2, 6});
    auto* capsule = capsuleObject->GetComponent<AIProjectile>();
    // The number of enemies already present doubles as the index of the first new one in the list
    // read after opening.
    const std::size_t before = Squad("Enemy").size();
    OpenAndRecordSlots(*capsule);
    ASSERT_NE(capsule->Pod(), nullptr);
    EXPECT_NEAR(capsule->Pod()->GetTransform().Position().y, 0.92f, 1e-5f);
    std::vector<Soldier*> squad = Squad("Enemy");
    ASSERT_GE(squad.size() - before, 2u);
    for (std::size_t i = before; i < squad.size(); ++i) EXPECT_EQ(squad[i]->Team(), Team::Enemy);

    eng::SceneObject* playerCapsule = Drop("PlayerCapsule", {-2, 2, -6});
    auto* p = playerCapsule->GetComponent<Projectile>();
    OpenAndRecordSlots(*p);
    ASSERT_NE(p->Pod(), nullptr);
    const eng::Transform& pod = p->Pod()->GetTransform();
    EXPECT_NEAR(pod.Position().y, 1.25f, 1e-5f);
    // The y of the up vector is the cosine of the tilt, so a tolerance of 1e-4 allows about 0.8
    // degrees of lean, while a turn about the vertical axis leaves it at 1.
    EXPECT_LT(std::abs(pod.Up().y - 1.0f), 1e-4f);  // a pure yaw: no pitch or roll
    // The pod is hidden half a second after the squad appeared.
    EXPECT_TRUE(p->Pod()->ActiveSelf());
    // A hidden pod and a destroyed one must be told apart: the reference has to hold after the
    // wait while the object is inactive.
    eng::Ref<eng::SceneObject> podRef(p->Pod());
    Seconds(0.6f);
    ASSERT_TRUE(podRef);
    EXPECT_FALSE(podRef->ActiveSelf());
}

TEST_F(CapsuleTest, ACapsuleRestingOnAWeaponArmsItsSquadWithTheTablesGunAndSpendsTheWeapon) {
    ASSERT_TRUE(booted);
    StartBattle();
    DeployWeapons* deploy = DeployWeapons::Instance();
    ASSERT_NE(deploy, nullptr);
    // No count can lie below the smallest integer, so the arena still reads as full if taking
    // hand-placed weapons pushes the count under zero.
    deploy->maxAmountOfWeaponsInArena = std::numeric_limits<std::int32_t>::min();  // only the test's weapons, one at a time
    for (const ArmsRow& arms : kArsenal) {
        // Rows without a weapon have nothing to place. A negative config index has to be skipped
        // too, because it is cast to an unsigned index into _configs further down.
        if (!arms.weapon || arms.configIndex < 0) continue;
        const std::string blueprint = "Weapon_" + std::string(arms.weaponName);
        eng::Ref<eng::SceneObject> weaponRef(PlaceWeapon(blueprint.c_str(), {2, 0, -6}));
        const int countBefore = deploy->currentAmountOfWeapons;
        e.Frames(1);
        eng::SceneObject* capsuleObject = Drop("PlayerCapsule", {2, 2.5f, -6});
        auto* capsule = capsuleObject->GetComponent<Projectile>();
        const std::size_t before = Squad("Player").size();
        OpenAndRecordSlots(*capsule);
        EXPECT_EQ(capsule->WeaponTypeName(), arms.weaponName);
        // One more frame passes before the weapon's reference is tested, so its removal has time
        // to take effect.
        e.Frames(1);
        EXPECT_FALSE(weaponRef) << blueprint;
        // Being picked up and being destroyed are one loss: a weapon subtracted at both points
        // would show as countBefore - 2.
        EXPECT_EQ(deploy->currentAmountOfWeapons, countBefore - 1) << blueprint << " counted once";
        std::vector<Soldier*> squad = Squad("Player");
        ASSERT_GE(squad.size() - before, 2u) << blueprint;
        for (std::size_t i = before; i < squad.size(); ++i) {
            EXPECT_EQ(squad[i]->SoldierConfig(), capsule->_configs[static_cast<std::size_t>(arms.configIndex)].Get()) << blueprint;
            EXPECT_EQ(squad[i]->SoldierConfig()->GunType, arms.gun) << blueprint;
        }
        Seconds(1.0f);  // the capsule gone before the next one
    }
}

TEST_F(CapsuleTest, ASpearIsSpentWithoutASquadAndTheOpenCapsuleStays) {
    ASSERT_TRUE(booted);
    StartBattle();
    eng::Ref<eng::SceneObject> weapon(PlaceWeapon("Weapon_Spear", {-2, 0, -5}));
    e.Frames(1);
    eng::Ref<eng::SceneObject> capsuleObject(Drop("PlayerCapsule", {-2, 2.5f, -5}));
    auto* capsule = capsuleObject->GetComponent<Projectile>();
    const std::size_t before = Squad("Player").size();
    // The wait ends on SpawnedSoldiers, which turns true for a spear as well although no soldier
    // comes out. The flag therefore means that the capsule has opened, not that a squad exists.
    OpenAndRecordSlots(*capsule);
    EXPECT_EQ(capsule->WeaponTypeName(), "Spear");
    // Three seconds lie well past the 1.2 s after which a capsule that released a squad is gone,
    // so one still present here is there to stay.
    Seconds(3.0f);
    EXPECT_FALSE(weapon);
    EXPECT_EQ(Squad("Player").size(), before);
    ASSERT_TRUE(capsuleObject);  // never removed
    EXPECT_TRUE(capsule->SpawnedSoldiers());
    // It stays, but starts no routine a frame for the rest of the battle.
    const std::size_t routines = e->Routines().LiveCount();
    // A fresh roll could give the same number by chance, so the count of live routines is checked
    // beside it.
    const std::int32_t rolled = capsule->amountOfSoldiers;
    Seconds(1.0f);
    EXPECT_LE(e->Routines().LiveCount(), routines);
    EXPECT_EQ(capsule->amountOfSoldiers, rolled);
}

TEST_F(CapsuleTest, AFallingCapsuleHurtsAnOpposingSoldierItStrikesBeforeTouchingTheFloor) {
    ASSERT_TRUE(booted);
    // An enemy soldier outside every roster: it has no target and stands still.
    PoolManager* pools = PoolManager::Instance();
    ASSERT_NE(pools, nullptr);
    Soldier* target = pools->Soldiers().Pop();
    ASSERT_NE(target, nullptr);
    auto info = eng::Resources::Load<SoldierInfo>("SoldierInfo_Enemy");
    auto config = eng::Resources::Load<SoldierTypeConfig>("SoldierType_Pistol");
    ASSERT_TRUE(info && config);
    // The pooled soldier is configured while it is still out of play, and is activated and tagged
    // afterwards.
    target->Setup({2, 1.15f, -5}, eng::math::Identity(), Vector3(1), info.Get(), config.Get(), pools->DeadParticules());
    target->Owner().SetActive(true);
    target->Owner().SetTag("Enemy");
    e.Frames(2);
    const float health = target->CurrentHealth();
    // The strike is expected to take 10, so the soldier needs at least that much to begin with;
    // the small margin absorbs float error.
    ASSERT_GT(health, 10.0f - 1e-3f);
    // Read after the two frames, so the capsule is dropped above where the soldier has settled and
    // not above where it was put.
    const Vector3 at = target->GetTransform().Position();
    auto* capsule = Drop("PlayerCapsule", at + Vector3(0, 2.5f, 0))->GetComponent<Projectile>();
    // Touching the floor ends the wait just as a hit does, so a miss stops at once and shows up in
    // the next check.
    EXPECT_TRUE(RunUntil([&] { return !capsule->CanDestroySoldier() || target->CurrentHealth() < health; }, 2.0f));
    // Equality also rules out a second hit: contact counted over two steps would leave health -
    // 20.
    EXPECT_FLOAT_EQ(target->CurrentHealth(), health - 10);
}

// A heap of idle soldiers where the player's capsules come down: the AI's squads in the
// AI's own area have no one to fight until the player's squads land among them.
TEST_F(CapsuleTest, CapsulesLandingOnACrowdOfIdleSoldiersAllOpenAndTheCrowdStands) {
    ASSERT_TRUE(booted);
    PoolManager* pools = PoolManager::Instance();
    auto* area = Find<AreaPlacer>("EnemyArea");
    auto info = eng::Resources::Load<SoldierInfo>("SoldierInfo_Enemy");
    auto config = eng::Resources::Load<SoldierTypeConfig>("SoldierType_RocketLauncher");  // outlives a strike
    ASSERT_TRUE(pools && area && info && config);
    std::vector<eng::Ref<Soldier>> crowd;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col) {
            Soldier* s = pools->Soldiers().Pop();
            ASSERT_NE(s, nullptr);
            // The grid spans x from -1.8 to 1.8 and z from 4.2 to 6.0. Neighbours are 0.9 apart,
            // so bodies reaching 0.35 from their centres leave a gap of 0.2.
            const Vector3 at(-1.8f + 0.9f * col, SoldierCapsule::kSoldierHeight, 4.2f + 0.9f * row);
            // The random rotation includes pitch and roll, so the upright check after the half
            // second proves that a soldier does not keep the tilt it was given.
            s->Setup(at, eng::Random::Rotation(), Vector3(1), info.Get(), config.Get(), pools->DeadParticules());
            area->Register(*s);
            s->SetTarget(nullptr);
            s->Owner().SetActive(true);
            s->Owner().SetTag("Enemy");
            s->SetCanTargeted(true);
            crowd.emplace_back(s);
        }
    Seconds(0.5f);
    // A soldier put down on the ground stands, whatever turn it was handed.
    for (const auto& s : crowd) {
        ASSERT_TRUE(s);
        EXPECT_GT(s->GetTransform().Up().y, 0.9999f) << s->GetTransform().Position().x;
        EXPECT_EQ(s->Target(), nullptr);  // nothing to fight in this area yet
    }

    std::vector<eng::Ref<Projectile>> capsules;
    // The points lie between soldiers: the first in the middle of four, the others midway between
    // two, 0.45 from both. That is under the 0.5 demanded at the end, so capsule and soldiers have
    // to move apart.
    const Vector3 drops[] = {{-1.35f, 5, 4.65f}, {0.45f, 6, 5.1f}, {1.35f, 5, 4.2f}, {-0.45f, 7, 6.0f}};
    for (const Vector3& at : drops) capsules.emplace_back(Drop("PlayerCapsule", at)->GetComponent<Projectile>());
    // Every capsule comes to rest among them and opens within a few seconds, and no soldier
    // stands inside a resting capsule meanwhile.
    float nearest = 1e9f;
    EXPECT_TRUE(RunUntil([&] {
        for (const auto& c : capsules) {
            // Distances count once a capsule is at rest; one still falling may pass close by a
            // soldier.
            if (!c || !c->AtRest()) continue;
            const Vector3 cp = c->GetTransform().Position();
            for (const auto& s : crowd) {
                if (!s || !s->Owner().ActiveSelf()) continue;
                const Vector3 sp = s->GetTransform().Position();
                // Height decides whether the two can overlap at all. For a soldier at y = 1, a
                // capsule above 2.9 is skipped, since 2.9 - 0.4 equals 1 + 1.5.
                if (cp.y - 0.4f > sp.y + 1.5f) continue;  // lying on its head, above its body
                nearest = std::min(nearest, std::hypot(sp.x - cp.x, sp.z - cp.z));
            }
        }
        // A capsule that has already removed itself counts as opened, because the early ones may
        // be gone before the last has landed.
        return std::all_of(capsules.begin(), capsules.end(), [](const eng::Ref<Projectile>& c) { return !c || c->SpawnedSoldiers(); });
    }, 6.0f));
    EXPECT_GT(nearest, 0.5f) << "a soldier's body reaches 0.35 from its centre, a capsule's at least 0.4 from its own";
    for (const auto& c : capsules) {
        // After a timeout this loop names the position of each capsule that stayed closed.
        if (!c) continue;
        EXPECT_TRUE(c->SpawnedSoldiers()) << eng::ToString(c->GetTransform().Position());
    }
}

// Reuses the capsule helpers under a suite name of its own.
class WeaponTest : public CapsuleTest {};

TEST_F(WeaponTest, RestingCapsulesUseUpTheStayTimeOncePerFrameEach) {
    ASSERT_TRUE(booted);
    StartBattle();
    struct Case { int resting; int framesToPickUp; };
    // With the two frames of slack below, one capsule must take 30 to 34 frames and two must take
    // 15 to 19. The ranges do not overlap, so a second capsule that added nothing would fail.
    const Case cases[] = {{1, 30}, {2, 15}};  // 0.5 s and 0.25 s at 60 frames a second
    // The second case is set up 8 units away at x = 4, out of reach of capsules left from the
    // first.
    float x = -4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resting);
        eng::SceneObject* weapon = PlaceWeapon("Weapon_Gun", {x, 0, -6});
        eng::Ref<eng::SceneObject> weaponRef(weapon);
        e.Frames(1);
        for (int i = 0; i < c.resting; ++i) RestingCapsule({x + 0.5f * static_cast<float>(i), 1.0f, -6.5f});
        int frames = 0;
        // The cap of 100 frames keeps a weapon that is not taken from hanging the test.
        while (weaponRef && frames < 100) {
            e.Frames(1, kDt);
            ++frames;
        }
        EXPECT_FALSE(weaponRef);
        // Counted from the first frame the capsules stood there, plus the frame that removes it.
        EXPECT_NEAR(frames, c.framesToPickUp + 2, 2);
        x += 8;
    }
}

TEST_F(WeaponTest, ARollingCapsuleDoesNotShortenTheStayTime) {
    ASSERT_TRUE(booted);
    StartBattle();
    eng::SceneObject* weapon = PlaceWeapon("Weapon_Gun", {0, 0, -6});
    e.Frames(1);
    eng::SceneObject* c = Drop("PlayerCapsule", {0, 1.0f, -6.5f});
    auto* rb = c->GetComponent<eng::Rigidbody>();
    rb->SetUseGravity(false);
    // At 0.5 units a second, ten frames carry the capsule about 0.08 units, so it stays beside the
    // weapon and its motion is what differs from a resting one.
    rb->SetVelocity({0.5f, 0, 0});
    e.Frames(10, kDt);
    EXPECT_FLOAT_EQ(weapon->GetComponent<WeaponTrigger>()->StayTimeLeft(), 0.5f);
}

TEST_F(WeaponTest, AWeaponNobodyTakesExpiresWhileTheBattleRunsButNotAfterIt) {
    ASSERT_TRUE(booted);
    StartBattle();
    auto place = [&](float x) {
        eng::SceneObject* w = PlaceWeapon("Weapon_Gun", {x, 0, -6});
        // The lifetime is shortened before a frame has run, so the weapon lives 1 s. The checks at
        // 0.9 s and 1.2 s enclose that moment.
        w->GetComponent<Weapon>()->timeToDestroyWeapon = 1.0f;
        return eng::Ref<eng::SceneObject>(w);
    };
    eng::Ref<eng::SceneObject> first = place(-3);
    Seconds(0.9f);
    EXPECT_TRUE(first);
    Seconds(0.3f);
    EXPECT_FALSE(first);

    // Set before the second weapon exists, so its whole life falls after the battle; 2 s is twice
    // what the first one got.
    Game()->isGameOver = true;
    eng::Ref<eng::SceneObject> second = place(3);
    Seconds(2.0f);
    EXPECT_TRUE(second);
}

TEST_F(WeaponTest, TheRocketHeadIsHiddenAndStopsCollidingWhenTheWeaponGoes) {
    ASSERT_TRUE(booted);
    eng::SceneObject* weapon = PlaceWeapon("Weapon_RocketLauncher", {0, 0, -6});
    e.Frames(1);
    eng::Transform* head = weapon->GetTransform().Find("RocketHead");
    ASSERT_NE(head, nullptr);
    auto* mr = head->Owner().GetComponent<eng::MeshDrawer>();
    auto* mc = head->Owner().GetComponent<eng::MeshCollider>();
    ASSERT_TRUE(mr && mc);
    EXPECT_TRUE(mr->Enabled() && mc->Enabled());
    // No frame runs between this call and the checks, so the head must vanish and leave the
    // physics world at once, without waiting for the object's removal.
    weapon->GetComponent<WeaponTrigger>()->DestroyWeapon();
    EXPECT_FALSE(mr->Enabled());
    EXPECT_FALSE(mc->Enabled());
    EXPECT_FALSE(mc->InWorld());
}

TEST_F(WeaponTest, WeaponsArePlacedAfterTheStartDelayThenEveryFiveSecondsUpToTheMaximum) {
    ASSERT_TRUE(booted);
    DeployWeapons* deploy = DeployWeapons::Instance();
    ASSERT_NE(deploy, nullptr);
    ASSERT_EQ(deploy->maxAmountOfWeaponsInArena, 2);
    StartBattle();
    const double t0 = eng::Time::Now();
    auto lying = [&] {
        std::vector<eng::SceneObject*> w;
        e->FindWithTag("Weapon", w);
        return static_cast<int>(w.size());
    };
    ASSERT_TRUE(RunUntil([&] { return lying() == 1; }, 10));
    // The scene was booted two frames before the battle started.
    EXPECT_NEAR(eng::Time::Now() - t0, deploy->timeToSpawn, 0.1);
    ASSERT_TRUE(RunUntil([&] { return lying() == 2; }, 10));
    EXPECT_NEAR(eng::Time::Now() - t0, deploy->timeToSpawn + 5, 0.1);
    EXPECT_EQ(deploy->currentAmountOfWeapons, 2);
    // Longer than the five second interval, so a third weapon would have had its turn.
    Seconds(6);
    EXPECT_EQ(lying(), 2);  // the arena is full

    std::vector<eng::SceneObject*> w;
    e->FindWithTag("Weapon", w);
    ASSERT_EQ(w.size(), 2u);
    Vector3 a = w[0]->GetTransform().Position(), b = w[1]->GetTransform().Position();
    EXPECT_FLOAT_EQ(a.y, 1.5f);
    EXPECT_GE(glm::length(Vector3(a.x - b.x, 0, a.z - b.z)), 2.0f);  // a taken spot is never used
    // Each weapon must lie in one of the two z bands, with the borders included, and not in the
    // ground between them.
    for (const Vector3& p : {a, b}) {
        const bool playerSide = p.z >= deploy->playerSideMinZ && p.z <= deploy->playerSideMaxZ;
        const bool aiSide = p.z >= deploy->AISideMinZ && p.z <= deploy->AISideMaxZ;
        EXPECT_TRUE(playerSide || aiSide);
    }
}

TEST_F(WeaponTest, NothingIsPlacedBeforeTheBattleStarts) {
    ASSERT_TRUE(booted);
    // The placement test sees its first weapon within 10 s of the start, so 12 s would be enough
    // for one to appear here.
    Seconds(12);
    std::vector<eng::SceneObject*> w;
    e->FindWithTag("Weapon", w);
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(DeployWeapons::Instance()->currentAmountOfWeapons, 0);
}

}  // namespace
