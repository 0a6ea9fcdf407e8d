// A whole battle frame: N soldiers a side fighting in one area with bullets in flight,
// one engine frame per iteration; now and then a soldier a side is demolished and
// respawned so the pools churn. Reports heap allocations per frame once the pools are warm.
// WholeAutoplay: whole scripted battles of the shipped game, each on an engine of its own
// (the main menu, a shop visit, throws, capsules, arena weapons, the end card, coins).
// SF_ALLOC_TRACE=1 prints where the frames after an engine's first allocate.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "battle/autoplay/autoplay.h"
#include "battle/game_session.h"
#include "platform/core/log.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/battle_engines.h"
#include "tests/support/battle_world.h"
#include "tests/support/test_engine.h"

namespace {

// Rows of 40 across the arena's width, 0.72 m apart (an agent is 0.7 m wide), each side
// from its own end of the area towards the middle: 800 a side fill 20 rows without the
// two sides' rows meeting.
eng::Vector3 LinePosition(Team team, int i) {
    const int perRow = 40;
    const float x = -14.0f + 28.0f * static_cast<float>(i % perRow) / static_cast<float>(perRow - 1);
    const float row = static_cast<float>(i / perRow) * 0.72f;
    return {x, 0.6f, team == Team::Alliance ? 0.5f + row : 29.5f - row};
}

// N soldiers a side in the enemy's area, that outlive the run: the battle never ends,
// bullets keep flying. Answers their type.
SoldierTypeConfig* FillBattle(sftest::BattleWorld& w, int n) {
    w.EnemyShield()->_health = 1e30f;
    w.PlayerShield()->_health = 1e30f;
    PoolManager::Instance()->Prewarm(3 * n + 32);
    AreaPlacer& area = *w.EnemyArea();
    SoldierTypeConfig* type = w.MakeConfig(GunType::Pistol, 6, 0.7f, 1e30f, 4);
    area._targets[Team::Alliance].reserve(static_cast<std::size_t>(n) + 8);
    area._targets[Team::Enemy].reserve(static_cast<std::size_t>(n) + 8);
    for (int i = 0; i < n; ++i) {
        w.Spawn(area, Team::Alliance, type, LinePosition(Team::Alliance, i));
        w.Spawn(area, Team::Enemy, type, LinePosition(Team::Enemy, i));
    }
    return type;
}

void Battle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::Log::SetQuiet(true);
    sftest::BattleWorld w;
    SoldierTypeConfig* type = FillBattle(w, n);
    AreaPlacer& area = *w.EnemyArea();
    int next = 0, tick = 0;
    // Every 20th frame one soldier a side is demolished and a fresh one drops in: the
    // soldier and death-effect pools churn, rosters and callback lists change.
    auto churn = [&] {
        if (++tick % 20 != 0) return;
        for (Team team : {Team::Alliance, Team::Enemy}) {
            auto& list = area._targets[team];
            if (list.empty()) continue;
            if (auto* s = dynamic_cast<Soldier*>(list.front().Get())) s->SelfDemolish();
            w.Spawn(area, team, type, LinePosition(team, next % n));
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

// The state hash a replay checks every 60 frames (and --verbose prints), over N soldiers a
// side in the middle of a fight.
void StateHash(benchmark::State& state) {
    eng::Log::SetQuiet(true);
    sftest::BattleWorld w;
    FillBattle(w, static_cast<int>(state.range(0)));
    w.Engine().RunFrames(120, sftest::BattleWorld::kDt);
    std::uint64_t h = 0;
    for (auto _ : state) benchmark::DoNotOptimize(h ^= GameStateHash());
    eng::Log::SetQuiet(false);
}

// Call stacks of allocations, as offsets into their binaries (for addr2line).
class AllocationTrace {
public:
    static void Hook(std::size_t) {
        void* frames[20];
        const int n = ::backtrace(frames, 20);
        Stacks()[std::vector<void*>(frames + 2, frames + std::max(n, 2))]++;
    }
    static void Print() {
        std::vector<std::pair<std::uint64_t, const std::vector<void*>*>> byCount;
        for (const auto& [stack, count] : Stacks()) byCount.push_back({count, &stack});
        std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [count, stack] : byCount) {
            std::fprintf(stderr, "allocs %llu:", static_cast<unsigned long long>(count));
            for (void* f : *stack) {
                Dl_info info{};
                if (::dladdr(f, &info) && info.dli_fname)
                    std::fprintf(stderr, " %s+%#lx", info.dli_fname,
                                 static_cast<unsigned long>(static_cast<char*>(f) - static_cast<char*>(info.dli_fbase) - 1));
            }
            std::fprintf(stderr, "\n");
        }
        Stacks().clear();
    }

private:
    static std::map<std::vector<void*>, std::uint64_t>& Stacks() {
        static std::map<std::vector<void*>, std::uint64_t> stacks;
        return stacks;
    }
};

// One battle a run, run seed 1, 2, 3 ...; frames are counted from one scripted frame's
// end to the next, the engine's first frame (its boot's last steps) left out.
void WholeAutoplay(benchmark::State& state) {
    eng::Log::SetQuiet(true);
    const bool trace = std::getenv("SF_ALLOC_TRACE") != nullptr;
    const std::filesystem::path data = sftest::TempDir("whole-autoplay");
    std::uint64_t worst = 0, total = 0, frames = 0, allocating = 0;
    std::uint32_t seed = 0;
    for (auto _ : state) {
        AutoplayOptions o;
        o.battles = 1;
        o.seed = ++seed;
        o.progress = false;
        o.device = "phone";
        const eng::Engine* engine = nullptr;
        std::uint64_t mark = 0;
        o.afterFrame = [&] {
            const std::uint64_t now = sftest::AllocationCount();
            if (engine == eng::Engine::Current()) {
                const std::uint64_t n = now - mark;
                worst = std::max(worst, n);
                total += n;
                allocating += n > 0;
                ++frames;
            }
            engine = eng::Engine::Current();
            if (trace) sftest::SetAllocationHook(&AllocationTrace::Hook);
            mark = sftest::AllocationCount();
        };
        o.afterBattle = [&](const AutoplayReport::Battle&) { sftest::SetAllocationHook(nullptr); };
        if (RunAutoplayBattles(&sftest::MakeHeadlessBattleEngine, data, o) != 0) state.SkipWithError("the battle did not play");
        sftest::SetAllocationHook(nullptr);
    }
    if (trace) AllocationTrace::Print();
    const double f = frames ? static_cast<double>(frames) : 1.0;
    state.counters["allocs_worst_frame"] = static_cast<double>(worst);
    state.counters["allocs_per_frame"] = static_cast<double>(total) / f;
    state.counters["frames_allocating"] = static_cast<double>(allocating);
    state.counters["frames"] = static_cast<double>(frames);
    eng::Log::SetQuiet(false);
}

}  // namespace

BENCHMARK(WholeAutoplay)->Name("Battle/WholeAutoplay")->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Battle)->Arg(50)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(StateHash)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
