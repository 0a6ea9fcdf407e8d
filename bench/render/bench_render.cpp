// Offscreen frame time of a 200-a-side battle at phone resolution (1080 x 2400) on this
// machine's GL (Mesa llvmpipe here), the draw calls each frame takes, and what each piece
// of it costs (piece: 1 the crowd, 2 the guns, 3 the contact shadows, 4 the shields,
// 5 the ground and the land, 6 the sky).
//
//   bench_render                      the benchmarks
//   bench_render --png PATH [--per-side N] [--width W --height H] [--eye X,Y,Z --look X,Y,Z]
//                                     one frame of the showcase battle as a PNG
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/battle_assets.h"
#include "platform/render/material.h"
#include "platform/render/overlay.h"
#include "platform/render/renderer.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/demo_battle.h"
#include "tests/support/test_engine.h"

namespace {

struct Stage {
    sftest::TestEngine engine;
    eng::Renderer* renderer = nullptr;
    sftest::demo::DemoBattle battle;
    Stage(int width, int height, int samples, int perSide) {
        eng::Screen::Set(width, height, 420, eng::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
        eng::RegisterRenderAssets();
        RegisterBattleAssets();
        eng::RenderConfig cfg;
        cfg.width = width;
        cfg.height = height;
        cfg.samples = samples;
        auto r = eng::Renderer::Create(cfg);
        if (!r) return;
        renderer = r.get();
        engine->AddSubsystem(std::move(r));
        battle = sftest::demo::BuildBattle(perSide);
    }
};

// CPU time of every thread of the process (the rasterizer's threads too), in ms.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_BattleFrame(benchmark::State& state) {
    const int perSide = static_cast<int>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    Stage stage(1080, 2400, samples, perSide);
    if (!stage.renderer) {
        state.SkipWithError("no EGL device for offscreen rendering");
        return;
    }
    for (int i = 0; i < 3; ++i) {  // warm: uploads, pools, the driver's compiled shader variants
        stage.renderer->RenderFrame();
        stage.renderer->Finish();
    }
    const std::uint64_t allocsBefore = sftest::AllocationCount();
    for (auto _ : state) {
        stage.renderer->RenderFrame();
        stage.renderer->Finish();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(sftest::AllocationCount() - allocsBefore) / static_cast<double>(state.iterations());
    const eng::RenderStats& s = stage.renderer->Stats();
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["instances"] = s.instances;
    state.counters["triangles"] = s.triangles;
    state.counters["soldiers"] = perSide * 2;
}
BENCHMARK(BM_BattleFrame)->ArgNames({"per_side", "msaa"})->Args({200, 4})->Args({200, 1})->Args({50, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a battle frame's time goes: the 200-a-side frame at 4x MSAA with one piece left
// out. cpu_ms is the CPU time of every thread per frame (the rasterizer's threads too),
// steadier than wall time on a shared machine; the difference to the whole frame is the
// piece's cost.
enum class Piece { None, Crowd, Guns, Shadows, Shields, GroundAndLand, Sky };
void BM_BattleFrameWithout(benchmark::State& state) {
    const auto piece = static_cast<Piece>(state.range(0));
    Stage stage(1080, 2400, 4, 200);
    if (!stage.renderer) {
        state.SkipWithError("no EGL device for offscreen rendering");
        return;
    }
    const std::vector<eng::MeshDrawer*> all(eng::MeshDrawer::All().begin(), eng::MeshDrawer::All().end());
    for (eng::MeshDrawer* r : all) {
        const std::string& name = r->Owner().Name();
        const bool gun = name == "Gun", soldier = name.rfind("Soldier", 0) == 0;
        if (piece == Piece::Shadows) r->shadowRadius = 0;
        if ((piece == Piece::Crowd && (soldier || gun)) || (piece == Piece::Guns && gun) ||
            (piece == Piece::Shields && (name == "PlayerShield" || name == "EnemyShield")) ||
            (piece == Piece::GroundAndLand && (name == "Ground" || name == "Land")))
            r->SetEnabled(false);
    }
    if (piece == Piece::Sky) stage.battle.camera->clearFlags = eng::CameraClear::SolidColor;
    for (int i = 0; i < 3; ++i) {
        stage.renderer->RenderFrame();
        stage.renderer->Finish();
    }
    const double before = ProcessCpuMs();
    for (auto _ : state) {
        stage.renderer->RenderFrame();
        stage.renderer->Finish();
    }
    state.counters["cpu_ms"] = (ProcessCpuMs() - before) / static_cast<double>(state.iterations());
    state.counters["triangles"] = stage.renderer->Stats().triangles;
}
BENCHMARK(BM_BattleFrameWithout)
    ->Name("Render/BattleFrameWithout")
    ->ArgName("piece")
    ->DenseRange(0, static_cast<int>(Piece::Sky))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The yardstick of a frame's cost: one full-screen alpha-blended layer at phone resolution
// with 4x MSAA, the time nine layers take over one, per layer. A battle frame's time over
// layer_ms says how many full-screen layers it is worth.
void BM_FullScreenLayer(benchmark::State& state) {
    Stage stage(1080, 2400, 4, 0);
    if (!stage.renderer) {
        state.SkipWithError("no EGL device for offscreen rendering");
        return;
    }
    const eng::OverlayQuad layer = eng::OverlayQuad::FromRect({0, 0, 1080, 2400}, {0.2f, 0.4f, 0.8f, 0.5f});
    std::vector<eng::OverlayQuad> layers(9, layer);
    double cpu = 0;  // this frame's CPU time
    auto frame = [&](std::size_t n) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuMs();
        stage.renderer->SubmitOverlay(layers.data(), n);
        stage.renderer->RenderFrame();
        stage.renderer->Finish();
        cpu = ProcessCpuMs() - cpuStart;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < 3; ++i) frame(9);
    double one = 0, nine = 0, oneCpu = 0, nineCpu = 0;
    for (auto _ : state) {
        one += frame(1);
        oneCpu += cpu;
        nine += frame(9);
        nineCpu += cpu;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = (nine - one) / 8.0 / n;
    state.counters["layer_cpu_ms"] = (nineCpu - oneCpu) / 8.0 / n;  // to set against cpu_ms
    state.counters["one_layer_frame_ms"] = one / n;
}
BENCHMARK(BM_FullScreenLayer)->Name("Render/FullScreenLayer")->Unit(benchmark::kMillisecond)->UseRealTime();

int WritePng(int argc, char** argv) {
    std::string path;
    int perSide = 24, width = 1080, height = 2400;
    bool moveEye = false;
    eng::Vector3 eye(0), look(0);
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--eye")) moveEye = std::sscanf(argv[i + 1], "%f,%f,%f", &eye.x, &eye.y, &eye.z) == 3;
        if (!std::strcmp(argv[i], "--look")) std::sscanf(argv[i + 1], "%f,%f,%f", &look.x, &look.y, &look.z);
        if (!std::strcmp(argv[i], "--png")) path = argv[i + 1];
        if (!std::strcmp(argv[i], "--per-side")) perSide = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
    }
    Stage stage(width, height, 4, perSide);
    if (!stage.renderer) return 1;
    if (moveEye) {
        stage.battle.camera->GetTransform().SetPosition(eye);
        stage.battle.camera->GetTransform().LookAt(look);
    }
    stage.renderer->RenderFrame();
    std::printf("draw calls: %d\n", stage.renderer->DrawCalls());
    return stage.renderer->SavePng(path) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--png")) return WritePng(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
