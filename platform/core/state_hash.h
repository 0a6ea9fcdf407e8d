#pragma once
// A cheap running hash of a simulation's state, to tell two runs apart frame by frame: the
// bit patterns of positions, velocities and counters folded in the order they are added.
// Not for security; equal states give equal values on one build and machine.
#include <bit>
#include <cstdint>

#include "platform/core/math.h"

namespace eng {

class StateHasher {
public:
    void Add(std::uint64_t v) {
        h_ ^= v + 0x9E3779B97F4A7C15ull + (h_ << 6) + (h_ >> 2);
        h_ *= 0xFF51AFD7ED558CCDull;
        h_ ^= h_ >> 33;
    }
    void Add(float f) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(f))); }
    void Add(const Vector3& v) {
        Add((static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v.x)) << 32) | std::bit_cast<std::uint32_t>(v.y));
        Add(v.z);
    }
    void Add(const Quaternion& q) {
        Add((static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(q.x)) << 32) | std::bit_cast<std::uint32_t>(q.y));
        Add((static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(q.z)) << 32) | std::bit_cast<std::uint32_t>(q.w));
    }
    std::uint64_t Value() const { return h_; }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace eng
