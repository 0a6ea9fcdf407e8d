#pragma once
// A headless battle built from the real blueprints and data assets: the test scene
// "BattleTest" (tests/battle/data) as scene 0, a minimal framework host, the game's test
// runtime (navigation optional), and analytics into a memory sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/area_placer.h"
#include "battle/force_shield.h"
#include "battle/game_manager.h"
#include "battle/level_manager.h"
#include "battle/pool_manager.h"
#include "battle/soldier.h"
#include "battle/ui_manager.h"
#include "platform/sdk/analytics_sink.h"
#include "tests/support/test_engine.h"

namespace sftest {

// A temporary assets folder: the real blueprints, data and materials, a minimal host
// blueprint (with a shop module when asked), and the test scenes as the build list.
std::filesystem::path MakeAssets(bool shop = false);

struct BattleOptions {
    int storedLevel = -1;    // "Level_No" in the preferences before start; -1: none
    bool navigation = true;  // the navigation subsystem (else soldiers walk straight lines)
    std::uint32_t seed = 7;
    bool shop = false;       // the host has a shop module on the real "ShopConfiguration"
};

class BattleWorld {
public:
    explicit BattleWorld(BattleOptions options = {});
    ~BattleWorld();

    eng::Engine& Engine() { return *te.engine; }
    void Frames(int n) { te.Frames(n, kDt); }
    // Runs frames until `done` answers true; false when `maxFrames` ran out.
    template <class F>
    bool RunUntil(F&& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    AreaPlacer* PlayerArea() const;
    AreaPlacer* EnemyArea() const;
    ForceShield* PlayerShield() const;
    ForceShield* EnemyShield() const;
    SoldierInfo* Info(Team team) const;
    SoldierTypeConfig* Config(GunType gun) const;

    // What a capsule does to drop one soldier into `area` (targetable at once unless asked).
    Soldier* Spawn(AreaPlacer& area, Team team, SoldierTypeConfig* config, const eng::Vector3& position, bool targetable = true);
    // A soldier that joins no roster (as the test spawner drops them): it gets no target
    // unless the test gives it one.
    Soldier* SpawnLoose(Team team, SoldierTypeConfig* config, const eng::Vector3& position, bool targetable = true);
    // A soldier type of our own, starting from the pistol's numbers.
    SoldierTypeConfig* MakeConfig(GunType gun, float attackRange = 6, float attackTimeSc = 1, float health = 10, float speed = 4);
    std::vector<sdk::MemorySink::Event> Events(std::string_view name) const;
    // Counts the pops of one of the pool manager's pools (shots, for the bullet pools).
    int* CountPops(PoolRef<ProjectileMove> pool);

    static constexpr float kDt = 1.0f / 60.0f;
    std::shared_ptr<sdk::MemorySink> sink = std::make_shared<sdk::MemorySink>();
    std::vector<std::unique_ptr<SoldierTypeConfig>> ownConfigs;
    std::vector<std::unique_ptr<int>> counters;
    std::filesystem::path assets;
    std::filesystem::path data;
    sftest::TestEngine te;
};

}  // namespace sftest
