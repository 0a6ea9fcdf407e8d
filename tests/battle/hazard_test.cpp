/*
 * Checks the trigger volumes that hurt or remove soldiers, and the generator that spawns soldiers
 * at random places. The hazard tests build a volume around x = 0, send a soldier through it and
 * then compare its health, its active state, the pool's count and the captured log. The spawner
 * tests reuse that fixture, add a generator wired to a label and to lists of infos and configs,
 * and drive it by direct calls or a fed mouse press. Soldiers come from a shared pool, so the
 * tests read its count before the step they check.
 */
#include <gtest/gtest.h>

#include "battle/hazards.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/text.h"
#include "tests/support/battle_world.h"

using sftest::BattleWorld;

namespace {
struct HazardTest : ::testing::Test {
    BattleWorld w;
    eng::LogCapture log;

    template <class H>
    H* Volume(const char* name, const eng::Vector3& at, const eng::Vector3& size) {
        eng::SceneObject* o = w.Engine().CreateObject(name);
        o->SetLayer(eng::kIgnoreRaycastLayer);
        o->GetTransform().SetPosition(at);
        auto* box = o->AddComponent<eng::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(true);
        return o->AddComponent<H>();
    }
    // A soldier that walks from x = -8 across x = 0 towards a still target at x = 8.
    Soldier* Walker(float health, const char* tag = nullptr) {
        Soldier* target = w.SpawnLoose(Team::Enemy, w.MakeConfig(GunType::Pistol, 0.1f, 1000, 10, 0), {8, 0.6f, -10});
        // The way is 16 units at a speed of 4, about four seconds, which is why the tests run 60 *
        // 4 frames. With 0 in the same place the target stays put.
        Soldier* s = w.SpawnLoose(Team::Alliance, w.MakeConfig(GunType::Pistol, 2, 1000, health, 4), {-8, 0.6f, -10});
        // Set after the spawn so that it replaces the tag the soldier got there; with nullptr that
        // tag stays.
        if (tag) s->Owner().SetTag(tag);
        s->SetTarget(target);
        return s;
    }
};
}  // namespace

TEST_F(HazardTest, AKillEnemyVolumeDealsTenDamageOncePerEntryAndSaysWhere) {
    Volume<KillEnemy>("Hazard", {0, 2, -10}, {2, 4, 4});
    struct Case {
        float health;
        const char* tag;
        float after;  // health after crossing; <= 0: demolished and pooled
        int lines;
    };
    // A hit takes 10: health 10 ends at 0 and the soldier is demolished, 25 ends at 15 and walks
    // on. The two projectile tags are passed over, so health stays 10 and nothing is logged.
    for (const Case& c : {Case{10, nullptr, 0, 1}, Case{25, nullptr, 15, 1}, Case{10, TagControl::PlayerProjectile, 10, 0},
                          Case{10, TagControl::AIProjectile, 10, 0}}) {
        SCOPED_TRACE(testing::Message() << "health " << c.health << " tag " << (c.tag ? c.tag : "Player"));
        log.Clear();
        Soldier* s = Walker(c.health, c.tag);
        eng::Ref<Soldier> ref(s);
        // Read after both soldiers were taken out, so a rise of one can only come from the
        // walker's return.
        const int pooled = PoolManager::Instance()->Soldiers().Count();
        w.Frames(60 * 4);  // across and out of the volume
        EXPECT_EQ(log.Lines().empty() ? 0 : static_cast<int>(std::count_if(log.Lines().begin(), log.Lines().end(), [](const eng::LogLine& l) {
                      return l.text.rfind("This SceneObject: Hazard Has Killed the enemy. Location of other sceneobject: (", 0) == 0;
                  })),
                  c.lines);
        if (c.after <= 0) {
            EXPECT_FALSE(ref->Owner().ActiveSelf());
            EXPECT_EQ(PoolManager::Instance()->Soldiers().Count(), pooled + 1) << "demolished back into its pool";
        } else {
            EXPECT_FLOAT_EQ(ref->CurrentHealth(), c.after);
            // The volume is 2 wide around x = 0, so beyond 1 the walker has left it.
            EXPECT_GT(ref->GetTransform().Position().x, 1.0f) << "passed through alive";
        }
        // Both soldiers go back before the next case, or they would still stand in its way. A
        // demolished walker is already inactive and must not be returned twice.
        if (ref->Owner().ActiveSelf()) ref->SelfDemolish();
        if (Soldier* t = dynamic_cast<Soldier*>(ref->Target())) t->SelfDemolish();
    }
}

TEST_F(HazardTest, AProjectileKillerDestroysSoldiersOutrightAndIgnoresOthers) {
    Volume<ProjectileKiller>("Killer", {0, 2, -10}, {2, 4, 4});
    Soldier* s = Walker(10);
    eng::Ref<Soldier> ref(s);
    const int pooled = PoolManager::Instance()->Soldiers().Count();
    // The reference turns null only when the object is really destroyed; a pooled soldier would
    // merely be inactive.
    ASSERT_TRUE(w.RunUntil([&] { return ref == nullptr; }, 60 * 4));
    EXPECT_EQ(PoolManager::Instance()->Soldiers().Count(), pooled) << "not returned to its pool";
    Soldier* other = Walker(10, TagControl::PlayerProjectile);
    eng::Ref<Soldier> kept(other);
    w.Frames(60 * 4);
    EXPECT_NE(kept, nullptr) << "only \"Player\" and \"Enemy\" objects are removed";
}

namespace {
struct SpawnerTest : HazardTest {
    RandomGenerator* gen = nullptr;
    eng::ui::TextLabel* label = nullptr;
    void SetUp() override {
        eng::SceneObject* o = w.Engine().CreateObject("Spawner");
        gen = o->AddComponent<RandomGenerator>();
        eng::SceneObject* l = w.Engine().CreateObject("Label");
        label = l->AddComponent<eng::ui::TextLabel>();
        gen->text = eng::Ref<eng::ui::TextLabel>(label);
        gen->_infos = {eng::Ref<SoldierInfo>(w.Info(Team::Alliance)), eng::Ref<SoldierInfo>(w.Info(Team::Enemy))};
        gen->_configs = {eng::Ref<SoldierTypeConfig>(w.Config(GunType::Pistol)), eng::Ref<SoldierTypeConfig>(w.Config(GunType::Minigun))};
        gen->_minMaxX = {-5, 5};
        gen->_minMaxZ = {-12, -8};
        // One frame lets the generator start with its fields set; the first label text is checked
        // right after this.
        w.Frames(1);
    }
    // Looks at the scene's roots only and skips inactive ones, so soldiers waiting in the pool are
    // not counted.
    std::vector<Soldier*> ActiveSoldiers() const {
        std::vector<Soldier*> out;
        for (const auto& root : w.te.engine->ActiveScene()->Roots())
            if (auto* s = root->GetComponent<Soldier>(); s && root->ActiveSelf()) out.push_back(s);
        return out;
    }
};
}  // namespace

TEST_F(SpawnerTest, TheLabelShowsTheScaleFactorAsItGrows) {
    EXPECT_EQ(label->Text(), "Scale F : 1");
    ASSERT_NE(eng::TypeRegistry::FindMethod(*gen, "ScaleFactor"), nullptr);
    gen->ScaleFactor(0.5f);
    EXPECT_EQ(label->Text(), "Scale F : 1.5");
    gen->ScaleFactor(0.5f);
    EXPECT_EQ(label->Text(), "Scale F : 2");
    EXPECT_EQ(gen->ScaleVector(), eng::Vector3(2));
    GameManager* before = GameManager::Instance();
    ASSERT_NE(eng::TypeRegistry::FindMethod(*gen, "Restart"), nullptr);
    gen->Restart();
    w.Frames(1);
    EXPECT_NE(GameManager::Instance(), before) << "scene 0 was loaded again";
}

TEST_F(SpawnerTest, ThreeClicksGiveThreeSoldiersEachTargetableAFifthOfASecondLater) {
    for (int i = 0; i < 3; ++i) gen->SpawnOne();
    std::vector<Soldier*> spawned = ActiveSoldiers();
    ASSERT_EQ(spawned.size(), 3u);
    for (Soldier* s : spawned) {
        EXPECT_FALSE(s->CanTargeted());
        EXPECT_EQ(s->Target(), nullptr);
        EXPECT_EQ(s->Owner().Tag(), "Untagged") << "joins no roster and gets no tag";
        const eng::Vector3 p = s->GetTransform().Position();
        EXPECT_TRUE(p.x >= -5 && p.x <= 5 && p.z >= -12 && p.z <= -8);
    }
    // A fifth of a second is 12 frames at 60 per second. Looking after 11 and after 13 leaves one
    // frame of slack on either side.
    w.Frames(11);
    for (Soldier* s : spawned) EXPECT_FALSE(s->CanTargeted());
    w.Frames(2);
    for (Soldier* s : spawned) EXPECT_TRUE(s->CanTargeted());
}

TEST_F(SpawnerTest, APrimaryButtonPressSpawnsOneSoldierAndEmptyListsAreRefusedWithAnError) {
    eng::Input::FeedMouseButton(0, true, {100, 100});
    w.Frames(1);
    // The release gets its own frame, so the count below also shows that letting go spawns
    // nothing.
    eng::Input::FeedMouseButton(0, false, {100, 100});
    w.Frames(1);
    EXPECT_EQ(ActiveSoldiers().size(), 1u);

    gen->_configs.clear();
    const int pooled = PoolManager::Instance()->Soldiers().Count();
    gen->SpawnOne();
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 1);
    EXPECT_EQ(ActiveSoldiers().size(), 1u);
    // If the pool held soldiers, the popped one returns and the count is unchanged. If it was
    // empty, one was made for the call and now stays there, hence at least 1.
    EXPECT_EQ(PoolManager::Instance()->Soldiers().Count(), std::max(pooled, 1)) << "the popped soldier went back";
}
