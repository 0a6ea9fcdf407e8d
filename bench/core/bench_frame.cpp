// One engine frame with many active components and many waiting routines.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/engine.h"
#include "tests/support/frame_meter.h"
#include "tests/support/test_engine.h"

namespace {

struct Ticker : eng::Component {
    float acc = 0;
    void OnUpdate() override { acc += eng::Time::Delta(); }
    eng::Routine Wait() {
        for (;;) co_await eng::WaitForSeconds(1000.0f);
    }
};

void FrameLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sftest::TestEngine e;
    e->Routines().Reserve(static_cast<std::size_t>(n));
    std::vector<Ticker*> tickers;
    for (int i = 0; i < n; ++i) {
        auto* t = e->CreateObject("Ticker")->AddComponent<Ticker>();
        t->StartRoutine(t->Wait());
        tickers.push_back(t);
    }
    e.Frames(3);  // starts run, lists settle
    if (e->Routines().LiveCount() != static_cast<std::size_t>(n)) state.SkipWithError("routines did not start");
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure([&] { e->Tick(1.0f / 60.0f); });
    benchmark::DoNotOptimize(tickers.front()->acc);
    state.counters["ns_per_component"] = meter.NsPerItem(n);
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}

// What a battle does each frame that could touch every object: a tag search (the AI looks
// for weapons every frame) and a runtime object destroyed and another made.
struct Searcher : eng::Component {
    std::vector<eng::SceneObject*> found;
    void OnUpdate() override {
        found.clear();
        eng::Engine::Current()->FindWithTag("Weapon", found);
        eng::Engine::Current()->Destroy(found.front());
        eng::Engine::Current()->CreateObject("Weapon")->SetTag("Weapon");
    }
};

// N idle objects beside the work: the frame should cost the same for every N.
void FrameWithIdleObjects(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    sftest::TestEngine e;
    for (int i = 0; i < n; ++i) e->CreateObject("Idle");
    auto* searcher = e->CreateObject("AI")->AddComponent<Searcher>();
    for (int i = 0; i < 20; ++i) e->CreateObject("Weapon")->SetTag("Weapon");
    e.Frames(3);
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure([&] { e->Tick(1.0f / 60.0f); });
    benchmark::DoNotOptimize(searcher->found.size());
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}

}  // namespace

BENCHMARK(FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameWithIdleObjects)->Arg(0)->Arg(30000)->Arg(300000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
