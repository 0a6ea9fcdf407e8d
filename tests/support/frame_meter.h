#pragma once
// Times frames and counts their heap allocations, for benchmarks.
//     sftest::FrameMeter meter;
//     for (auto _ : state) meter.Measure([&] { engine.Tick(dt); });
//     state.counters["ns_per_item"] = meter.NsPerItem(n);
//     state.counters["allocs_per_frame"] = meter.AllocsPerFrame();
#include <chrono>
#include <cstdint>

#include "tests/support/alloc_counter.h"

namespace sftest {

class FrameMeter {
public:
    template <class F>
    void Measure(F&& frame) {
        AllocationScope scope;
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        ns_ += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        allocs_ += scope.Count();
        ++frames_;
    }
    double NsPerItem(double items) const { return frames_ && items > 0 ? ns_ / (static_cast<double>(frames_) * items) : 0; }
    double AllocsPerFrame() const { return frames_ ? static_cast<double>(allocs_) / static_cast<double>(frames_) : 0; }

private:
    double ns_ = 0;
    std::uint64_t allocs_ = 0, frames_ = 0;
};

}  // namespace sftest
