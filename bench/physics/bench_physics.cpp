// One battle-sized physics and navigation frame: N soldiers on character movers steered
// by crowd agents, resting and falling capsules, and 1,000 bullet rays per physics step.
//
// Counters: allocs_per_frame (global operator new), lib_allocs_per_frame (Bullet's and
// Detour's own allocators, which bypass operator new), both in steady state. The library
// figure is Bullet's broadphase tree re-linking moved proxies (a node now and then).
#include <benchmark/benchmark.h>

#include <DetourAlloc.h>
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

// Allocations made through BtAlloc and DtAlloc add up here for the whole process and are not reset
// between runs, so BattlePhysics takes a starting value after its warm-up and reports only the
// difference.
std::atomic<std::uint64_t> g_libAllocs{0};
void* BtAlloc(std::size_t n) {
    // Relaxed order is enough because only the total matters; no other data is published through
    // the counter.
    g_libAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
// Must stay the partner of BtAlloc: its blocks come from malloc, so they have to go back through
// free.
void BtFree(void* p) { std::free(p); }
void* DtAlloc(std::size_t n, dtAllocHint) {
    g_libAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void DtFree(void* p) { std::free(p); }

// The ground spans -30 to 30 in x and z, and the shields and walking targets derive from this.
// Rocks, bullet lanes and the soldiers' starting z are fixed numbers, so a smaller arena needs
// those changed too.
constexpr float kHalfArena = 30.0f;
constexpr int kRaysPerStep = 1000;

// A soldier's movement as the battle does it: plan with the agent, move with the mover,
// then hand the mover's position back to the agent.
struct Walker : Component {
    Ref<CharacterController> mover;
    Ref<NavigationAgent> agent;
    // The two ends of the walk; leg is the index of the one being approached.
    Vector3 targets[2];
    int leg = 0;
    float speed = 3.0f;

    void OnUpdate() override {
        NavigationAgent* a = agent.Get();
        CharacterController* cc = mover.Get();
        Vector3 pos = GetTransform().Position();
        Vector3 to = targets[leg] - pos;
        to.y = 0;
        // Within 1 m on the ground plane counts as arrived. XOR flips leg between 0 and 1, and
        // SetDestination below already reads the new one.
        if (math::SqrMagnitude(to) < 1.0f) leg ^= 1;
        if (a->PathPending()) return;
        a->SetDestination(targets[leg]);
        a->Resume();
        // Normalizing keeps only the agent's direction; the length comes from speed, so a 0.02 s
        // frame asks for 3 * 0.02 = 0.06 m.
        cc->Move(math::Normalize(a->DesiredVelocity()) * speed * Time::Delta());
        // Read again after Move, since colliders may have shortened the step. Setting y to 0 keeps
        // the soldier at ground level.
        Vector3 p = GetTransform().Position();
        GetTransform().SetPosition({p.x, 0.0f, p.z});
    }
    void OnAfterUpdate() override {
        // The agent does not write the transform itself (SetUpdatePosition(false)), so without
        // this it would go on planning from a position the mover never reached.
        if (!agent->PathPending()) agent->SetNextPosition(GetTransform().Position());
    }
};

// Bullets: short rays between frames, from and along fixed random lanes.
struct Gunfire : Component {
    std::vector<Ray> rays;
    int hits = 0;
    void OnPhysicsStep() override {
        RaycastHit hit;
        for (const Ray& r : rays)
            if (Physics::Raycast(r, hit, 1.5f, ~3u)) ++hits;
    }
};

void Arena(Engine& e) {
    auto box = [&](const char* name, Vector3 pos, Vector3 size, int layer) {
        SceneObject* o = e.CreateObject(name);
        o->GetTransform().SetPosition(pos);
        o->SetLayer(layer);
        o->AddComponent<BoxCollider>()->SetSize(size);
    };
    // The box is 1 m thick and centred at -0.5, which puts its top at y = 0, where the soldiers
    // walk.
    box("Ground", {0, -0.5f, 0}, {kHalfArena * 2, 1, kHalfArena * 2}, 0);
    box("PlayerShield", {0, 1.5f, -kHalfArena + 2}, {12, 3, 1}, 10);
    box("EnemyShield", {0, 1.5f, kHalfArena - 2}, {12, 3, 1}, 10);
    // x runs from -21 to 21 in steps of 6, with z alternating between -6 and 6, so the rocks stand
    // in the soldiers' way.
    for (int i = 0; i < 8; ++i)
        box("Rock", {-21.0f + static_cast<float>(i) * 6.0f, 1, (i % 2) ? 6.0f : -6.0f}, {2, 2, 2}, 0);
}

// Builds the scene from nothing on each call, warms it up, then times single ticks. The range
// argument is the total number of soldiers, split evenly between the sides.
void BattlePhysics(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Log::SetQuiet(true);
    // Installed before the engine exists, so that what the physics and navigation systems allocate
    // is also released by the matching functions.
    btAlignedAllocSetCustom(BtAlloc, BtFree);
    dtAllocSetCustom(DtAlloc, DtFree);
    {
        sftest::TestEngine e(1);
        RegisterPhysicsTypes();
        RegisterNavigationTypes();
        RegisterComponent<Walker>("Walker");
        RegisterComponent<Gunfire>("Gunfire");
        PhysicsSettings ps;
        ps.expectedObjects = n + 256;
        e->AddSubsystem(std::make_unique<PhysicsWorld>(ps));
        auto navOwned = std::make_unique<NavigationSystem>();
        // The engine takes ownership below; this plain pointer stays usable for as long as the
        // engine lives.
        NavigationSystem* nav = navOwned.get();
        e->AddSubsystem(std::move(navOwned));
        NavMeshSettings ns;
        ns.agentRadius = 0.4f;
        ns.cellSize = 0.25f;
        ns.maxAgents = n + 16;
        nav->SetSettings(ns);
        Arena(*e);
        if (!nav->Bake()) {
            state.SkipWithError("no navigation mesh");
            return;
        }

        for (int i = 0; i < n; ++i) {
            SceneObject* o = e->CreateObject("Soldier");
            const bool alliance = i % 2 == 0;
            o->SetLayer(alliance ? 8 : 9);
            Vector3 start(Random::Range(-kHalfArena + 3, kHalfArena - 3), 0, Random::Range(-20.0f, 20.0f));
            o->GetTransform().SetPosition(start);
            auto* cc = o->AddComponent<CharacterController>();
            cc->SetRadius(0.4f);
            cc->SetHeight(1.8f);
            cc->SetCenter({0, 0.9f, 0});
            auto* agent = o->AddComponent<NavigationAgent>();
            agent->SetRadius(0.4f);
            agent->SetSpeed(3);
            agent->SetUpdatePosition(false);
            agent->SetUpdateRotation(false);
            auto* w = o->AddComponent<Walker>();
            w->mover = cc;
            w->agent = agent;
            // Alliance soldiers head for z = 25 first and then -25, the others the reverse, so the
            // two crowds keep crossing.
            const float zt = alliance ? kHalfArena - 5 : -kHalfArena + 5;
            w->targets[0] = Vector3(Random::Range(-20.0f, 20.0f), 0, zt);
            w->targets[1] = Vector3(Random::Range(-20.0f, 20.0f), 0, -zt);
        }
        // Capsules: some resting, some still falling when the clock starts.
        for (int i = 0; i < 32; ++i) {
            SceneObject* o = e->CreateObject("Projectile");
            // Heights go from 2 m to 20.6 m in 0.6 m steps, which spreads the landings over many
            // physics steps.
            o->GetTransform().SetPosition({Random::Range(-20.0f, 20.0f), 2.0f + static_cast<float>(i) * 0.6f, Random::Range(-20.0f, 20.0f)});
            o->AddComponent<BoxCollider>()->SetSize({1, 0.6f, 0.6f});
            o->AddComponent<Rigidbody>();
        }
        SceneObject* guns = e->CreateObject("Guns");
        auto* fire = guns->AddComponent<Gunfire>();
        for (int i = 0; i < kRaysPerStep; ++i) {
            // A unit direction in the ground plane (d.y becomes z), fired at a height of 1 m,
            // within a soldier's 1.8 m.
            Vector2 d = math::Normalize(Random::InsideUnitCircle());
            fire->rays.emplace_back(Vector3(Random::Range(-25.0f, 25.0f), 1.0f, Random::Range(-25.0f, 25.0f)), Vector3(d.x, 0, d.y));
        }

        e.Frames(150, 0.02f);  // warm pools, plan first paths
        sftest::AllocationScope allocs;
        const std::uint64_t lib0 = g_libAllocs.load();
        std::int64_t frames = 0;
        for (auto _ : state) {
            e->Tick(0.02f);  // exactly one physics step per frame
            ++frames;
        }
        // At least 1, so the divisions below hold even if no frame ran.
        const double f = static_cast<double>(std::max<std::int64_t>(frames, 1));
        state.counters["allocs_per_frame"] = static_cast<double>(allocs.Count()) / f;
        state.counters["lib_allocs_per_frame"] = static_cast<double>(g_libAllocs.load() - lib0) / f;
        state.counters["agents"] = nav->AgentCount();
        // Uses the hit count, so the compiler cannot treat the ray results as unneeded.
        benchmark::DoNotOptimize(fire->hits);
    }
    // Null restores each library's default functions. This comes after the block above has
    // destroyed the engine, because memory from malloc must not reach a different free function.
    btAlignedAllocSetCustom(nullptr, nullptr);
    dtAllocSetCustom(nullptr, nullptr);
}

}  // namespace

BENCHMARK(BattlePhysics)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
