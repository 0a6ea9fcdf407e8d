// A whole battle frame: N soldiers a side fighting in one area with bullets in flight,
// one engine frame per iteration; now and then a soldier a side is demolished and
// respawned so the pools churn. Reports heap allocations per frame once the pools are warm.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/core/log.h"
#include "tests/support/battle_world.h"
#include "tests/support/alloc_counter.h"

namespace {

eng::Vector3 LinePosition(Team team, int i, int n) {
    const int perRow = 40;
    const float x = -13.0f + 26.0f * static_cast<float>(i % perRow) / static_cast<float>(perRow - 1);
    const float row = static_cast<float>(i / perRow) * 0.9f;
    (void)n;
    return {x, 0.6f, team == Team::Alliance ? 1.0f + row : 29.0f - row};
}

void Battle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::Log::SetQuiet(true);
    sftest::BattleWorld w;
    w.EnemyShield()->_health = 1e30f;
    w.PlayerShield()->_health = 1e30f;
    PoolManager::Instance()->Prewarm(3 * n + 32);
    AreaPlacer& area = *w.EnemyArea();
    // Soldiers that outlive the run: the battle never ends, bullets keep flying.
    SoldierTypeConfig* type = w.MakeConfig(GunType::Pistol, 6, 0.7f, 1e30f, 4);
    area._targets[Team::Alliance].reserve(static_cast<std::size_t>(n) + 8);
    area._targets[Team::Enemy].reserve(static_cast<std::size_t>(n) + 8);
    for (int i = 0; i < n; ++i) {
        w.Spawn(area, Team::Alliance, type, LinePosition(Team::Alliance, i, n));
        w.Spawn(area, Team::Enemy, type, LinePosition(Team::Enemy, i, n));
    }
    int next = 0, tick = 0;
    // Every 20th frame one soldier a side is demolished and a fresh one drops in: the
    // soldier and death-effect pools churn, rosters and callback lists change.
    auto churn = [&] {
        if (++tick % 20 != 0) return;
        for (Team team : {Team::Alliance, Team::Enemy}) {
            auto& list = area._targets[team];
            if (list.empty()) continue;
            if (auto* s = dynamic_cast<Soldier*>(list.front().Get())) s->SelfDemolish();
            w.Spawn(area, team, type, LinePosition(team, next % n, n));
        }
        ++next;
    };
    auto frame = [&] {
        churn();
        w.Engine().Tick(sftest::BattleWorld::kDt);
    };
    for (int i = 0; i < 600; ++i) frame();  // 10 s: pools, lists and callback lists at their high-water marks

    std::uint64_t allocs = 0, frames = 0;
    for (auto _ : state) {
        sftest::AllocationScope scope;
        frame();
        allocs += scope.Count();
        ++frames;
    }
    const double f = frames ? static_cast<double>(frames) : 1.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / f;
    std::size_t flying = 0;
    for (const auto& root : w.Engine().ActiveScene()->Roots())
        if (auto* b = root->GetComponent<ProjectileMove>(); b && b->IsAlive()) ++flying;
    state.counters["bullets_in_flight"] = static_cast<double>(flying);
    eng::Log::SetQuiet(false);
}

}  // namespace

BENCHMARK(Battle)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
