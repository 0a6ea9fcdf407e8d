// Tween stepping: live tweens per frame, and tweens started and finished every frame.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "platform/tween/tweens.h"
#include "tests/support/frame_meter.h"
#include "tests/support/test_engine.h"

namespace {

// Times `frame` per iteration; reports ns per tween and heap allocations per frame.
template <class Frame>
void Measure(benchmark::State& state, Frame&& frame, const std::function<double()>& tweens) {
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure(frame);
    state.counters["ns_per_tween"] = meter.NsPerItem(tweens());
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}

// N endless float tweens in a world of their own: the cost of one step per tween.
void LiveFloatTweens(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    eng::TweenWorld world(static_cast<std::size_t>(n));
    eng::TweenWorld::SetCurrent(&world);
    std::vector<float> values(static_cast<std::size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        eng::Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1.0f + 0.001f * static_cast<float>(i))
            .SetLoops(-1, eng::LoopType::Yoyo);
    }
    world.Update(1.0f / 60, 1.0f / 60);
    Measure(state, [&] { world.Update(1.0f / 60, 1.0f / 60); }, [n] { return static_cast<double>(n); });
    benchmark::DoNotOptimize(values.data());
    eng::TweenWorld::SetCurrent(nullptr);
}

// N transforms each spinning with a rotation tween, stepped by a whole engine frame.
void TransformSpins(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sftest::TestEngine e;
    eng::Tweens::Install(*e);
    for (int i = 0; i < n; ++i) {
        eng::SceneObject* o = e->CreateObject("Spinner");
        eng::Tween::Rotate(o->GetTransform(), eng::Vector3(0, 360, 0), 8, eng::RotateMode::Beyond360)
            .SetEase(eng::Ease::Linear)
            .SetLoops(-1);
    }
    e.Frames(3);
    Measure(state, [&] { e->Tick(1.0f / 60); }, [n] { return static_cast<double>(n); });
}

// The launcher pattern: a new short rotation tween every frame on one target, never
// killed, so about 30 are live at a time; slots are recycled once the pool is warm.
void AimChurn(benchmark::State& state) {
    eng::TweenWorld world(64);
    eng::TweenWorld::SetCurrent(&world);
    eng::Quaternion rot = eng::math::Identity();
    float yaw = 0;
    auto frame = [&] {
        yaw -= 0.5f;
        eng::Tween::Rotation([&rot] { return rot; }, [&rot](const eng::Quaternion& q) { rot = q; }, eng::Vector3(0, yaw, 0), 0.5f);
        world.Update(1.0f / 60, 1.0f / 60);
    };
    for (int i = 0; i < 120; ++i) frame();  // warm: the pool has grown to its high-water mark
    Measure(state, frame, [&world] { return static_cast<double>(world.ActiveCount()); });
    benchmark::DoNotOptimize(rot);
    eng::TweenWorld::SetCurrent(nullptr);
}

}  // namespace

BENCHMARK(LiveFloatTweens)->Name("Tween/Live")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformSpins)->Name("Tween/TransformSpins")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(AimChurn)->Name("Tween/AimChurn")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
