// Animators and particle emitters stepped by whole engine frames, as a battle drives them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/core/loader.h"
#include "platform/particles/particle_system.h"
#include "platform/particles/particles.h"
#include "tests/support/frame_meter.h"
#include "tests/support/test_engine.h"

namespace {

// Attack can be reached only from Run, so a soldier in Idle must first get Forward above 0.1,
// whatever its AttackType. The benchmark never sets Victory, which leaves the transition from Any
// as a condition that is never met.
const char* kSoldier = R"({"type": "AnimatorController", "fields": {
  "parameters": [{"name": "Forward", "type": "Float"}, {"name": "AttackType", "type": "Int", "defaultInt": -1},
                 {"name": "Victory", "type": "Trigger"}],
  "layers": [{"name": "Base Layer", "states": [
      {"name": "Idle", "length": 2, "loop": true}, {"name": "Run", "length": 0.8, "loop": true},
      {"name": "Attack", "length": 0.5, "loop": true}, {"name": "Victory", "length": 3}],
    "transitions": [
      {"from": "Any", "to": "Victory", "conditions": [{"mode": "If", "parameter": "Victory"}]},
      {"from": "Idle", "to": "Run", "conditions": [{"mode": "Greater", "parameter": "Forward", "threshold": 0.1}]},
      {"from": "Run", "to": "Idle", "conditions": [{"mode": "Less", "parameter": "Forward", "threshold": 0.1}]},
      {"from": "Run", "to": "Attack", "conditions": [{"mode": "NotEqual", "parameter": "AttackType", "threshold": -1}]},
      {"from": "Attack", "to": "Run", "conditions": [{"mode": "Equals", "parameter": "AttackType", "threshold": -1}]}]}]}})";

// Runs three frames before the meter exists, so first-frame work stays out of the figures. The
// caller's step and the engine tick are then measured together, and items is the divisor for the
// per-item time.
template <class Body>
void Measure(benchmark::State& state, sftest::TestEngine& e, double items, Body&& perFrame) {
    e.Frames(3);
    sftest::FrameMeter meter;
    for (auto _ : state)
        meter.Measure([&] {
            perFrame();
            e->Tick(1.0f / 60);
        });
    state.counters["ns_per_item"] = meter.NsPerItem(items);
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}

// Soldiers: every frame each sets its damped run speed and its attack type.
void Animators(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sftest::TestEngine e;
    // The types must be registered before the JSON below is loaded, because it names its class by
    // string.
    eng::RegisterAnimationTypes();
    eng::AnimationSystem::Install(*e);
    auto asset = eng::Loader::AssetFromJson(kSoldier, "Soldier.json");
    // The loader hands back a base type; if the JSON named another class, the cast would give null
    // and the Ref would be empty.
    eng::Ref<eng::AnimatorController> controller(dynamic_cast<eng::AnimatorController*>(asset.get()));
    std::vector<eng::Animator*> animators;
    for (int i = 0; i < n; ++i) {
        auto* a = e->CreateObject("Soldier")->AddComponent<eng::Animator>();
        a->SetController(controller);
        animators.push_back(a);
    }
    // Hashed once out here, so the frame loop measures parameter writes and not string hashing.
    const int forward = eng::Animator::StringToHash("Forward"), attack = eng::Animator::StringToHash("AttackType");
    std::uint64_t frame = 0;
    Measure(state, e, n, [&] {
        ++frame;
        for (std::size_t i = 0; i < animators.size(); ++i) {
            // The target flips every 60 frames, with neighbours in opposite phase: in frames 60 to
            // 119 soldier 0 aims for 1 and soldier 1 for 0.
            animators[i]->SetFloat(forward, (frame / 60 + i) % 2 ? 1.0f : 0.0f, 0.1f, 1.0f / 60);
            // A different third attacks every 90 frames: in frames 90 to 179 those are soldiers 2,
            // 5, 8 and so on.
            animators[i]->SetInteger(attack, (frame / 90 + i) % 3 == 0 ? 4 : -1);
        }
    });
}

// Emitters: looping, 60 particles a second, one-second lifetimes (about 60 live each).
void Emitters(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sftest::TestEngine e;
    eng::RegisterParticleTypes();
    eng::ParticleSystems::Install(*e);
    for (int i = 0; i < n; ++i) {
        eng::SceneObject* o = e->CreateObject("Flame");
        // Kept inactive during set-up, so activation finds the final settings.
        o->SetActive(false);
        auto* ps = o->AddComponent<eng::ParticleSystem>();
        ps->emissionRate = 60;
        ps->startLifetime = 1;
        ps->gravityModifier = 0.2f;
        // About twice the live count, so the cap doesn't hold back emission.
        ps->maxParticles = 128;
        o->SetActive(true);
    }
    e.Frames(120);  // fill to the steady particle count
    // The empty step leaves the engine tick as the only work measured.
    Measure(state, e, n, [] {});
}

}  // namespace

BENCHMARK(Animators)->Name("Animators")->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(Emitters)->Name("Emitters")->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
