#include <gtest/gtest.h>

#include "battle/hazards.h"
#include "framework/host/halyard.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/navigation/navigation.h"
#include "tests/battle/battle_fixture.h"

using battletest::BattleOptions;
using battletest::BattleWorld;

namespace {
[[maybe_unused]] int LevelOf(const sdk::MemorySink::Event& e) { return std::get<std::int32_t>(*e.Find("level")); }
std::size_t Registered(AreaPlacer& area, Team team) {
    auto it = area._targets.find(team);
    return it == area._targets.end() ? 0 : it->second.size();
}
}  // namespace

TEST(BattleScenario, TheBattleSceneBootsWithItsSingletonsPoolsAndAHost) {
    BattleWorld w;
    ASSERT_NE(GameManager::Instance(), nullptr);
    ASSERT_NE(LevelManager::Instance(), nullptr);
    ASSERT_NE(UIManager::Instance(), nullptr);
    ASSERT_NE(PoolManager::Instance(), nullptr);
    ASSERT_NE(Halyard::Analytics(), nullptr);
    PoolManager* pm = PoolManager::Instance();
    EXPECT_EQ(pm->Soldiers().Count(), 1);
    EXPECT_EQ(pm->Bullets().Count(), 5);
    EXPECT_EQ(pm->DeadParticules().Count(), 5);
    EXPECT_FALSE(GameManager::Instance()->gameStarted);
    EXPECT_FALSE(GameManager::Instance()->isGameOver);
    EXPECT_FALSE(GameManager::Instance()->LoserTeam().has_value());
    ASSERT_NE(w.PlayerArea(), nullptr);
    ASSERT_NE(w.EnemyShield(), nullptr);
}

TEST(BattleScenario, OneKillTradesTheKillerForItsVictim) {
    BattleWorld w;
    AreaPlacer& area = *w.EnemyArea();
    Soldier* a = w.Spawn(area, Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, 8});
    Soldier* e = w.Spawn(area, Team::Enemy, w.Config(GunType::Pistol), {0.5f, 0.6f, 12});
    ASSERT_TRUE(a && e);
    eng::Ref<Soldier> ra(a), re(e);
    ASSERT_TRUE(w.RunUntil([&] { return !ra->Owner().ActiveSelf() || !re->Owner().ActiveSelf(); }, 60 * 20));
    // The one shot that killed also took its shooter: both are back in the pool at once.
    EXPECT_FALSE(ra->Owner().ActiveSelf());
    EXPECT_FALSE(re->Owner().ActiveSelf());
    EXPECT_NE(ra->CurrentHealth() > 0, re->CurrentHealth() > 0) << "exactly one of them was shot dead";
    EXPECT_EQ(Registered(area, Team::Alliance), 0u);
    EXPECT_EQ(Registered(area, Team::Enemy), 0u);
    EXPECT_EQ(PoolManager::Instance()->Soldiers().Count(), 2);
}

