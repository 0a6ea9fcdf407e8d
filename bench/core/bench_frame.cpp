// One engine frame with many active components and many waiting routines.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/core/engine.h"
#include "tests/support/alloc_counter.h"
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
    std::uint64_t allocs = 0, frames = 0;
    if (e->Routines().LiveCount() != static_cast<std::size_t>(n)) state.SkipWithError("routines did not start");
    double ns = 0;
    for (auto _ : state) {
        sftest::AllocationScope scope;
        auto t0 = std::chrono::steady_clock::now();
        e->Tick(1.0f / 60.0f);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs += scope.Count();
        ++frames;
    }
    benchmark::DoNotOptimize(tickers.front()->acc);
    state.counters["ns_per_component"] = frames ? ns / (static_cast<double>(frames) * n) : 0;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
}

}  // namespace

BENCHMARK(FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
