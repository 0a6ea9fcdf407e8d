#pragma once
// Maths and value types on glm.
//
// World axes: +X right, +Y up, +Z forward (an object's forward axis is its local +Z).
// Angles are degrees unless a name says radians. Euler angles apply Z, then X, then Y
// (yaw last), and read back in [0, 360).
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/block_pool.h"

namespace eng {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Black() { return {0, 0, 0, 1}; }
    static Color Clear() { return {0, 0, 0, 0}; }
    static Color Red() { return {1, 0, 0, 1}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

namespace math {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kEpsilonNormal = 1e-5f;

inline float Clamp01(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Color Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }
// Exact for powers of two; floor(log2) otherwise; -1 for 0.
inline int Log2(std::uint32_t v) {
    if (v == 0) return -1;
    int n = 0;
    while (v >>= 1) ++n;
    return n;
}
// Rounds halves to the nearest even integer.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

// Vector equality as the game compares positions: squared distance below 1e-10.
[[nodiscard]] inline bool Equal(const Vector3& a, const Vector3& b) {
    Vector3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}
inline float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
inline float Magnitude(const Vector3& v) { return std::sqrt(glm::dot(v, v)); }
// A vector of length <= 1e-5 normalises to zero.
inline Vector3 Normalize(const Vector3& v) {
    float m = Magnitude(v);
    return m > kEpsilonNormal ? v / m : Vector3(0);
}
inline Vector2 Normalize(const Vector2& v) {
    float m = std::sqrt(glm::dot(v, v));
    return m > kEpsilonNormal ? v / m : Vector2(0);
}

Quaternion Euler(float x, float y, float z);      // degrees
inline Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
Vector3 EulerAngles(const Quaternion& q);        // degrees, each in [0, 360)
Quaternion AngleAxis(float degrees, const Vector3& axis);
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));  // identity for a zero forward
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
// The heading of `q` alone: a turn about the vertical axis, without pitch or roll.
Quaternion YawOnly(const Quaternion& q);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped to 0..1
inline Quaternion Identity() { return Quaternion(1, 0, 0, 0); }
float Angle(const Quaternion& a, const Quaternion& b);  // degrees between two rotations

}  // namespace math

struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};  // kept normalised by the constructor
    Ray() = default;
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(math::Normalize(d)) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box by centre and extents (half sizes).
struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    [[nodiscard]] bool Contains(const Vector3& p) const;
    void Encapsulate(const Vector3& p);
    // Entry distance of the ray into the box. A ray that starts inside reports a
    // negative distance (how far behind the origin the box was entered) and true.
    [[nodiscard]] bool IntersectRay(const Ray& ray, float& distance) const;
    bool IntersectRay(const Ray& ray) const { float d; return IntersectRay(ray, d); }
};

struct GradientColorKey { Color color; float time = 0; };
struct GradientAlphaKey { float alpha = 1; float time = 0; };

// Colour gradient with colour keys and alpha keys, blended linearly.
struct Gradient {
    pool::List<GradientColorKey> colorKeys{{Color::White(), 0}, {Color::White(), 1}};
    pool::List<GradientAlphaKey> alphaKeys{{1, 0}, {1, 1}};
    void SetKeys(std::initializer_list<GradientColorKey> c, std::initializer_list<GradientAlphaKey> a) {
        colorKeys.assign(c);
        alphaKeys.assign(a);
    }
    Color Evaluate(float t) const;
};

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

// Hermite curve through keyframes; clamps outside its first and last key.
struct AnimationCurve {
    std::vector<Keyframe> keys;
    float Evaluate(float t) const;
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
};

// "(x.xx, y.yy, z.zz)": the text form of a vector in log lines.
std::string ToString(const Vector3& v);
// A number as a data file would write it, for error lines: "2000000000", "0.01", "1e+30",
// "nan"; a value that is a float prints as that float ("0.2", not "0.20000000298").
std::string NumberText(double v);

}  // namespace eng
