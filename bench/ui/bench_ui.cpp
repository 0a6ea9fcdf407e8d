// The framework's UI: every element shown and hidden with its fade, number text, and coins
// flying to the counter.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "framework/ui/integer_text.h"
#include "framework/ui/ui_module.h"
#include "platform/sdk/analytics_sink.h"
#include "platform/ui/ui.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/frame_meter.h"
#include "tests/support/test_engine.h"

namespace {

// Shows every element of `types`, hides every one, and runs one frame of their fades and
// switch-offs (headless: the UI logic and its jobs, no drawing), on a started host: the
// shop and the gallery hold their configurations, as in the game. The gallery's opening
// sends an analytics event; the events go nowhere, their writing is not the UI's cost.
void ShowHideCycles(benchmark::State& state, bool shopOnly) {
    struct DiscardedEvents final : sdk::AnalyticsSink {
        void Write(std::string_view, const sdk::ParamDict&) override {}
    };
    uitest::UiHost::Options options;
    options.analyticsSink = std::make_shared<DiscardedEvents>();
    uitest::UiHost host(options);
    host.Frames(2);
    HalyardNamespace::UIModule& ui = host.UI();
    std::vector<UIElementType> types;
    for (const auto& e : ui.Elements())
        if ((e.Type() == UIElementType::ShopMenu) == shopOnly) types.push_back(e.Type());
    auto iteration = [&] {
        for (UIElementType t : types) ui.Show(t);
        for (UIElementType t : types) ui.Hide(t);
        host.engine->Tick(1.0f / 60);
    };
    // Pools and lists warm: the longest job a cycle starts (the bonus text's follow) lasts 5 s.
    for (int i = 0; i < 400; ++i) iteration();
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure(iteration);
    state.counters["elements"] = static_cast<double>(types.size());
    state.counters["ns_per_item"] = meter.NsPerItem(static_cast<double>(types.size()));
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}

// Every element but the shop menu, whose every closing writes the shop's save file.
void UIModule_ShowHide(benchmark::State& state) { ShowHideCycles(state, false); }
BENCHMARK(UIModule_ShowHide)->Name("UIModule/ShowHide");

// The shop menu alone: its closing writes "configuration.dat" each time (the allocations
// are the file write's).
void UIModule_ShopShowHide(benchmark::State& state) { ShowHideCycles(state, true); }
BENCHMARK(UIModule_ShopShowHide)->Name("UIModule/ShopShowHide");

// The main menu and the coin counter shown, nothing changing: what a frame of the UI costs
// when nothing moved (its layout, its hit tests, its jobs).
void UI_IdleFrame(benchmark::State& state) {
    uitest::UiHost host;
    host.Frames(2);
    HalyardNamespace::UIModule& ui = host.UI();
    ui.Show(UIElementType::MainMenu);
    ui.Show(UIElementType::TotalCoinsText);
    host.Frames(120);  // fades done, lists warm
    sftest::FrameMeter meter;
    for (auto _ : state) meter.Measure([&] { host.engine->Tick(1.0f / 60); });
    state.counters["ns_per_frame"] = meter.NsPerItem(1);
    state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
}
BENCHMARK(UI_IdleFrame)->Name("UI/IdleFrame");

// The pointer-over-UI test with the main menu shown and nothing changing: the touch
// controls ask it every frame a finger is down.
void UI_PointerOverUi(benchmark::State& state) {
    uitest::UiHost host;
    host.Frames(2);
    host.UI().Show(UIElementType::MainMenu);
    host.Frames(120);
    sftest::FrameMeter meter;
    bool over = false;
    for (auto _ : state) meter.Measure([&] { over = eng::Input::IsPointerOverUi(eng::kMouseLeftPointerId) || over; });
    benchmark::DoNotOptimize(over);
    state.counters["ns_per_call"] = meter.NsPerItem(1);
    state.counters["allocs_per_call"] = meter.AllocsPerFrame();
}
BENCHMARK(UI_PointerOverUi)->Name("UI/PointerOverUi");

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
