/*
 * Rotation helpers on glm quaternions, box tests, gradient and curve sampling, and number
 * formatting. Angles are degrees at the interface and radians inside. Euler and EulerAngles share
 * one rotation order and have to change together, while YawOnly builds on LookRotation. Degenerate
 * input such as a zero axis or an empty key list gets a fixed fallback instead of a division by
 * zero.
 */
#include "platform/core/math.h"
#include "platform/core/std_compat.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace eng {
namespace math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 a = Normalize(axis);
    if (a == Vector3(0)) return Identity();
    return glm::angleAxis(degrees * kDeg2Rad, a);
}

// The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
Quaternion Euler(float x, float y, float z) {
    return AngleAxis(y, {0, 1, 0}) * AngleAxis(x, {1, 0, 0}) * AngleAxis(z, {0, 0, 1});
}

static float Wrap360(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // fmod keeps the sign, so -90 becomes 270. A tiny negative such as -1e-6 rounds to exactly 360
    // when 360 is added, and this line brings it back to 0, keeping the result below 360.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

Vector3 EulerAngles(const Quaternion& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; the rotation is Ry * Rx * Rz.
    float sx = -m[2][1];
    // Rounding can push the value just past 1, where asin gives NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Beyond about 89.2 degrees of pitch, yaw and roll turn about nearly the same axis and cos(x)
    // is too small to divide them. The other branch sets roll to 0 and lets yaw carry the whole
    // turn.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion YawOnly(const Quaternion& q) {
    const Vector3 forward = q * Vector3(0, 0, 1);
    Vector3 heading(forward.x, 0, forward.z);
    // Facing straight up or down: the heading is where the top of the object points.
    if (SqrMagnitude(heading) < 1e-8f) {
        // The factor -forward.y flips the sign when looking up. Facing +z and pitched up 90
        // degrees, the top points to -z and forward.y is 1, so the heading comes out as +z again.
        const Vector3 up = q * Vector3(0, 1, 0) * -forward.y;
        heading = Vector3(up.x, 0, up.z);
    }
    return LookRotation(heading);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalize(forward);
    if (f == Vector3(0)) return Identity();
    Vector3 r = Normalize(glm::cross(up, f));
    if (r == Vector3(0)) {
        // forward parallel to up: pick any right axis
        r = Normalize(glm::cross(Vector3(0, 0, 1) == f ? Vector3(1, 0, 0) : Vector3(0, 0, 1), f));
        // Reached when forward is -z, whose cross product with +z is zero as well.
        if (r == Vector3(0)) r = Vector3(1, 0, 0);
    }
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalize(from), b = Normalize(to);
    if (a == Vector3(0) || b == Vector3(0)) return Identity();
    float d = glm::dot(a, b);
    if (d >= 1.0f - 1e-6f) return Identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite vectors have a zero cross product, so any axis perpendicular to a serves for
        // the half turn; y replaces x when a lies along x.
        Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
        if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(Vector3(0, 1, 0), a);
        return glm::angleAxis(kPi, glm::normalize(axis));
    }
    Vector3 c = glm::cross(a, b);
    // Normalizing (1 + dot, cross) yields the half-angle quaternion without trigonometry. At 90
    // degrees it is (1, c) / sqrt(2), whose w is cos 45.
    Quaternion q(1.0f + d, c.x, c.y, c.z);
    return glm::normalize(q);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so abs keeps the result within 0 to 180; min keeps acos in
    // its domain. Differences below roughly 0.16 degrees read as 0.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

}  // namespace math

bool Bounds::Contains(const Vector3& p) const {
    Vector3 mn = Min(), mx = Max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

void Bounds::Encapsulate(const Vector3& p) {
    // Works on corners, then converts back: -1..1 on one axis with a point at 3 becomes -1..3, so
    // center 1 and extents 2.
    Vector3 mn = glm::min(Min(), p), mx = glm::max(Max(), p);
    center = (mn + mx) * 0.5f;
    extents = (mx - mn) * 0.5f;
}

// Intersects the ray's intervals between the three pairs of faces. A ray along x from 0 meets a
// box spanning 2..4 at distance 2; from 3, inside it, the distance is -1. It counts in lengths of
// ray.direction and is left unset on a miss.
bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    Vector3 mn = Min(), mx = Max();
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        float o = ray.origin[i], d = ray.direction[i];
        // A ray parallel to these faces never crosses them, so it only has to start between them.
        if (std::abs(d) < 1e-12f) {
            if (o < mn[i] || o > mx[i]) return false;
            continue;
        }
        float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (tmax < 0) return false;  // the box lies behind the ray
    distance = tmin;
    return true;
}

namespace {
// Linear blend between the two keys around t; the first or last key outside them.
template <class Key, class V, class Get>
V EvaluateKeys(const pool::List<Key>& keys, float t, V fallback, Get value) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return value(keys.front());
    if (t >= keys.back().time) return value(keys.back());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // Needs keys in ascending time order. Of two keys sharing a time, the earlier applies
        // exactly at it and the later just after, which makes a hard step.
        if (t > keys[i].time) continue;
        const Key& k0 = keys[i - 1];
        const Key& k1 = keys[i];
        float span = k1.time - k0.time;
        return math::Lerp(value(k0), value(k1), span > 0 ? (t - k0.time) / span : 1.0f);
    }
    return value(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float t) const {
    t = math::Clamp01(t);
    Color c = EvaluateKeys(colorKeys, t, Color::White(), [](const GradientColorKey& k) { return k.color; });
    // Replaces whatever alpha the colour keys blended to; without alpha keys it is 1.
    c.a = EvaluateKeys(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Keyframe& k0 = keys[i - 1];
        const Keyframe& k1 = keys[i];
        if (t > k1.time) continue;
        float dt = k1.time - k0.time;
        if (dt <= 0) return k1.value;
        float s = (t - k0.time) / dt;
        float s2 = s * s, s3 = s2 * s;
        // Cubic Hermite weights. Tangents are slopes per unit of time, hence the factor dt. With
        // flat tangents from 0 to 1, s = 0.25 gives h01 = 0.15625.
        float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
    }
    return keys.back().value;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal tangents matching the slope reduce the cubic to a straight line.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve{{{t0, v0, 0, 0}, {t1, v1, 0, 0}}};
}

std::string NumberText(double v) {
    if (std::isnan(v)) return "nan";
    if (v == std::floor(v) && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[64];
    const auto f = static_cast<float>(v);
    // A value that a float holds exactly is written at float precision, so a widened 0.1f does not
    // show the extra digits of a double.
    const bool isFloat = std::abs(v) <= std::numeric_limits<float>::max() && static_cast<double>(f) == v;
    auto r = isFloat ? FloatChars(buf, buf + sizeof buf, f) : FloatChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string ToString(const Vector3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

}  // namespace eng
