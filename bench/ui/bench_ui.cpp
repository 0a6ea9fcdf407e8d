// The framework's UI: every element shown and hidden with its fade, number text, and coins
// flying to the counter.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "framework/ui/integer_text.h"
#include "framework/ui/ui_module.h"
#include "platform/ui/ui.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/frame_meter.h"
#include "tests/support/test_engine.h"

namespace {

// Each iteration shows every registered element, hides every one, and runs one frame of
// their fades and switch-offs (headless: the UI logic and its jobs, no drawing).
void UIModule_ShowHide(benchmark::State& state) {
    uitest::UiHost host;
    HalyardNamespace::UIModule& ui = host.UI();
    std::vector<UIElementType> types;
    for (const auto& e : ui.Elements()) types.push_back(e.Type());
    auto iteration = [&] {
        for (UIElementType t : types) ui.Show(t);
        for (UIElementType t : types) ui.Hide(t);
        host.engine->Tick(1.0f / 60);
    };
    for (int i = 0; i < 30; ++i) iteration();  // pools and lists warm
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure(iteration);
    state.counters["elements"] = static_cast<double>(types.size());
    state.counters["ns_per_item"] = meter.NsPerItem(static_cast<double>(types.size()));
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}
BENCHMARK(UIModule_ShowHide)->Name("UIModule/ShowHide");

// A coin counter rewritten every frame with a prefix and a postfix.
void IntegerText_Set(benchmark::State& state) {
    sftest::TestEngine e;
    eng::ui::RegisterUiTypes();
    auto* label = eng::CreateObject("Counter")->AddComponent<eng::ui::TextLabel>();
    std::int64_t n = 1'000'000'000'000;
    LBL_IntegerText::SetText(*label, -n, "+", " coins");  // the label's storage at its longest
    sftest::FrameMeter meter;
    for (auto _ : state)
        meter.Measure([&] {
            LBL_IntegerText::SetText(*label, ++n, "+", " coins");
            benchmark::DoNotOptimize(label->Text().data());
        });
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}
BENCHMARK(IntegerText_Set)->Name("IntegerText/Set");

// A reward of 30 coins in flight to the HUD counter, one frame per iteration; a new reward
// takes off in the frame after the last coin lands.
void Coins_Flight(benchmark::State& state) {
    uitest::UiHost host;
    HalyardNamespace::UIModule& ui = host.UI();
    ui.Show(UIElementType::TotalCoinsText, 0);
    ui.SetTotalCoins(0, false);
    auto frame = [&] {
        if (ui.ActiveSpawnedCoinCount() == 0) ui.SpawnCollectedCoins(eng::Vector2(540, 1300), 30, 30, 1, 75);
        host.engine->Tick(1.0f / 60);
    };
    for (int i = 0; i < 400; ++i) frame();  // the pool has grown to 30 and every coin has flown
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure(frame);
    state.counters["coins"] = 30;
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}
BENCHMARK(Coins_Flight)->Name("Coins/Flight");

}  // namespace

BENCHMARK_MAIN();
