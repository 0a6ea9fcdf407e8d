#include <cmath>

#include "platform/core/engine.h"

namespace eng {
namespace {
// xoshiro128**: small, fast, and the same sequence on every machine for a seed.
struct Xoshiro {
    std::uint32_t s[4] = {1, 2, 3, 4};
    static std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    std::uint32_t Next() {
        std::uint32_t r = Rotl(s[1] * 5, 7) * 9;
        std::uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 11);
        return r;
    }
    void Seed(std::uint32_t seed) {
        std::uint64_t z = seed;
        for (auto& w : s) {  // splitmix64 spreads the seed over the state
            z += 0x9E3779B97F4A7C15ull;
            std::uint64_t x = z;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            w = static_cast<std::uint32_t>(x ^ (x >> 31));
        }
    }
};
Xoshiro g_rng;
Xoshiro g_cosmetic;

std::uint64_t Digest(const Xoshiro& g) {
    return ((std::uint64_t(g.s[0]) << 32) | g.s[1]) ^ (((std::uint64_t(g.s[2]) << 32) | g.s[3]) * 0x9E3779B97F4A7C15ull);
}

int RangeOf(Xoshiro& g, int a, int b) {
    if (b <= a) return a;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>((static_cast<std::uint64_t>(g.Next()) * span) >> 32));
}

// 24 bits over 2^24 - 1: both 0 and 1 can come out.
float ValueOf(Xoshiro& g) { return static_cast<float>(g.Next() >> 8) / 16777215.0f; }

Vector2 InsideUnitCircleOf(Xoshiro& g) {
    for (;;) {
        // Drawn one by one, last coordinate first (as the desktop compiler ordered the
        // arguments): the order a call's arguments are worked out in is the compiler's.
        const float y = ValueOf(g) * 2 - 1, x = ValueOf(g) * 2 - 1;
        Vector2 p(x, y);
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

// The cosmetic stream starts elsewhere than the shared one for the same seed.
constexpr std::uint32_t kCosmeticSalt = 0x6C6F6F6Bu;
}  // namespace

void Random::Seed(std::uint32_t seed) {
    g_rng.Seed(seed);
    g_cosmetic.Seed(seed ^ kCosmeticSalt);
}
std::uint32_t Random::NextU32() { return g_rng.Next(); }
std::uint64_t Random::StateDigest() { return Digest(g_rng); }
int Random::Range(int a, int b) { return RangeOf(g_rng, a, b); }
float Random::Value() { return ValueOf(g_rng); }
float Random::Range(float a, float b) { return a + (b - a) * Value(); }
Vector2 Random::InsideUnitCircle() { return InsideUnitCircleOf(g_rng); }

Vector3 Random::InsideUnitSphere() {
    for (;;) {
        const float z = Value() * 2 - 1, y = Value() * 2 - 1, x = Value() * 2 - 1;  // as above
        Vector3 p(x, y, z);
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Quaternion Random::Rotation() {
    // Shoemake's method: uniform over the rotation group.
    float u1 = Value(), u2 = Value() * 2 * math::kPi, u3 = Value() * 2 * math::kPi;
    // Since a² + b² = 1, the quaternion already has unit length, and normalizing only removes
    // rounding error.
    float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return glm::normalize(Quaternion(b * std::cos(u3), a * std::sin(u2), a * std::cos(u2), b * std::sin(u3)));
}

std::uint64_t CosmeticRandom::StateDigest() { return Digest(g_cosmetic); }
int CosmeticRandom::Range(int a, int b) { return RangeOf(g_cosmetic, a, b); }
float CosmeticRandom::Range(float a, float b) { return a + (b - a) * ValueOf(g_cosmetic); }
Vector2 CosmeticRandom::InsideUnitCircle() { return InsideUnitCircleOf(g_cosmetic); }

}  // namespace eng
