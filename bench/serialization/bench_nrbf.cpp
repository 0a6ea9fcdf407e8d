// Load and save of a "configuration.dat" holding 1,000 owned items: decode and encode in
// memory, and the whole file path (read + decode; encode + atomic write with fsync). When
// Mono is installed, the same file goes through its BinaryFormatter for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/shop/shop_save_data.h"
#include "tests/platform/serialization/amplified_save.h"
#include "tests/support/alloc_counter.h"

namespace {

using HalyardNamespace::ShopSaveData;

const ShopSaveData& Configuration() {
    static const ShopSaveData d = [] {
        ShopSaveData s;
        s.coins = 123456789;
        for (int i = 0; i < 1000; ++i) s.unlockedItems.push_back("item_" + std::to_string(i) + "_skin");
        s.equippedItems = {"item_3_skin", "item_17_skin", "item_256_skin", "item_999_skin"};
        s.nextFreeUnlock = "item_1000_skin";
        s.nextFreeUnlockProgress = 17;
        return s;
    }();
    return d;
}

std::filesystem::path FilePath() { return std::filesystem::temp_directory_path() / "sf_bench_configuration.dat"; }

void BM_ShopDecode1000(benchmark::State& state) {
    const auto bytes = Configuration().ToNrbf();
    const std::uint64_t before = sftest::AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(ShopSaveData::FromNrbf(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["allocs_per_call"] = static_cast<double>(sftest::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShopDecode1000)->Unit(benchmark::kMicrosecond);

void BM_ShopEncode1000(benchmark::State& state) {
    const std::uint64_t before = sftest::AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(Configuration().ToNrbf());
    state.counters["allocs_per_call"] = static_cast<double>(sftest::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShopEncode1000)->Unit(benchmark::kMicrosecond);

void BM_ShopLoadFile1000(benchmark::State& state) {
    Configuration().Save(FilePath());
    for (auto _ : state) benchmark::DoNotOptimize(ShopSaveData::Load(FilePath()));
}
BENCHMARK(BM_ShopLoadFile1000)->Unit(benchmark::kMicrosecond);

void BM_ShopSaveFile1000(benchmark::State& state) {  // includes the fsync of the atomic write
    for (auto _ : state) benchmark::DoNotOptimize(Configuration().Save(FilePath()));
}
BENCHMARK(BM_ShopSaveFile1000)->Unit(benchmark::kMicrosecond);

// A 5 MB save whose item list is a million references to one 16 KiB string (16 GiB if
// each were copied): refused by the decoded-size budget. Time and allocations per refusal.
void BM_ShopRefuseAmplified(benchmark::State& state) {
    static const auto bytes = savetest::AmplifiedShopSave(1'000'000, 16384);
    const std::uint64_t before = sftest::AllocationCount();
    for (auto _ : state) {
        std::string error;
        if (ShopSaveData::FromNrbf(bytes, &error)) state.SkipWithError("the amplified save loaded");
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["allocs_per_call"] = static_cast<double>(sftest::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShopRefuseAmplified)->Unit(benchmark::kMillisecond);

// After a warm-up of a tenth of the calls, as the Mono side does.
template <class F>
double MicrosPerCall(F f, int n) {
    for (int i = 0; i < n / 10 + 1; ++i) f();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n;
}

// Mono's BinaryFormatter on the same bytes, in memory, against ours.
void CompareWithMono() {
    const std::string mono = SF_MONO, fixture = SF_MONO_FIXTURE;
    if (mono.empty() || fixture.empty() || !std::filesystem::exists(fixture)) {
        std::printf("Mono BinaryFormatter: not installed, no comparison\n");
        return;
    }
    Configuration().Save(FilePath());
    const std::string command = mono + " " + fixture + " bench " + FilePath().string() + " 2000";
    FILE* p = popen(command.c_str(), "r");
    double monoLoad = 0, monoSave = 0;
    if (!p || std::fscanf(p, "load_us %lf save_us %lf", &monoLoad, &monoSave) != 2) {
        std::printf("Mono BinaryFormatter: the fixture program gave no figures\n");
        if (p) pclose(p);
        return;
    }
    pclose(p);
    const auto bytes = Configuration().ToNrbf();
    const double load = MicrosPerCall([&] { benchmark::DoNotOptimize(ShopSaveData::FromNrbf(bytes)); }, 2000);
    const double save = MicrosPerCall([&] { benchmark::DoNotOptimize(Configuration().ToNrbf()); }, 2000);
    std::printf("configuration.dat, 1000 items, %zu bytes, in memory:\n", bytes.size());
    std::printf("  load: ours %8.1f us   Mono BinaryFormatter %8.1f us   Mono/ours %.1fx\n", load, monoLoad, monoLoad / load);
    std::printf("  save: ours %8.1f us   Mono BinaryFormatter %8.1f us   Mono/ours %.1fx\n", save, monoSave, monoSave / save);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CompareWithMono();
    std::filesystem::remove(FilePath());
    return 0;
}
