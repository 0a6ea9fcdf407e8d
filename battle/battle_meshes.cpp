// The battle's own meshes: low-poly soldier, catapult, guns and projectiles, made in code.
#include <cmath>

#include "battle/battle_assets.h"

namespace look {

using eng::Color;
using eng::Matrix4;
using eng::Mesh;
using eng::MeshBuilder;
using eng::Vector3;
namespace math = eng::math;

namespace {
Matrix4 At(Vector3 p, Vector3 eulerDeg = Vector3(0), Vector3 scale = Vector3(1)) {
    Matrix4 m = glm::translate(Matrix4(1), p);
    m = m * glm::mat4_cast(math::Euler(eulerDeg));
    return glm::scale(m, scale);
}
// Vertex colour with its tint mask: 1 takes the material colour, 0 keeps its own.
Color Tinted(float shade) { return {shade, shade, shade, 1}; }
Color Own(Color c) { return {c.r, c.g, c.b, 0}; }
}  // namespace

namespace {
// The soldier, near or at a distance. A phone draws a crowd of these: few facets, the
// helmet hiding the top of the head, no faces that no camera sees (under the soldier, or
// inside another part); the stand-in at a distance keeps the outline and the colours in
// two thirds of the triangles (the boots as one, arms without hands, a coarser head and
// helmet).
std::unique_ptr<Mesh> SoldierMesh(bool far) {
    constexpr unsigned kAll = MeshBuilder::kAllFaces, kUnder = MeshBuilder::kBottom;
    MeshBuilder b;
    // Boots and legs, the legs' ends inside the boots and the coat.
    b.SetColor(Own(look::kDark));
    if (far) {
        b.Box({0, 0.07f, 0.03f}, {0.44f, 0.14f, 0.28f}, kAll & ~kUnder);
    } else {
        b.Box({-0.13f, 0.07f, 0.03f}, {0.18f, 0.14f, 0.28f}, kAll & ~kUnder);
        b.Box({0.13f, 0.07f, 0.03f}, {0.18f, 0.14f, 0.28f}, kAll & ~kUnder);
    }
    b.SetColor(Tinted(0.55f));
    b.Box({-0.13f, 0.42f, 0}, {0.17f, 0.58f, 0.2f}, kAll & ~kUnder & ~MeshBuilder::kTop);
    b.Box({0.13f, 0.42f, 0}, {0.17f, 0.58f, 0.2f}, kAll & ~kUnder & ~MeshBuilder::kTop);
    // Torso: a coat that narrows to the shoulders, a belt, a backpack against its back.
    b.SetColor(Tinted(1.0f));
    b.SetTransform(At({0, 0.7f, 0}, {0, 45, 0}));
    b.Frustum({0, 0, 0}, 0.30f, 0.26f, 0.5f, 4, MeshBuilder::kTop);
    b.SetTransform(Matrix4(1));
    b.SetColor(Own(look::kDark));
    b.Box({0, 0.74f, 0}, {0.44f, 0.08f, 0.32f}, kAll & ~kUnder);
    b.SetColor(Tinted(0.62f));
    b.Box({0, 0.98f, -0.21f}, {0.32f, 0.34f, 0.14f}, kAll & ~kUnder & ~MeshBuilder::kFront);
    // Arms reach forward to hold a gun; hands in skin colour (at a distance, longer arms).
    b.SetColor(Tinted(0.85f));
    for (float x : {-0.3f, 0.3f}) {
        b.SetTransform(At({x, 1.1f, 0.08f}, {-60, 0, 0}));
        b.Box({0, far ? -0.19f : -0.16f, 0}, {0.13f, far ? 0.44f : 0.38f, 0.13f});
    }
    b.SetTransform(Matrix4(1));
    b.SetColor(Own(look::kSkin));
    if (!far) {
        b.Box({-0.28f, 0.98f, 0.36f}, {0.11f, 0.11f, 0.11f});
        b.Box({0.28f, 0.98f, 0.36f}, {0.11f, 0.11f, 0.11f});
    }
    // Head, big for readability at phone size, and a helmet in the side's colour.
    b.Sphere({0, 1.44f, 0.02f}, 0.22f, far ? 6 : 8, far ? 3 : 4);
    b.SetColor(Tinted(0.8f));
    b.SetTransform(At({0, 1.5f, 0.0f}, {0, far ? 30.0f : 22.5f, 0}));
    b.Frustum({0, 0, 0}, 0.27f, 0.16f, 0.2f, far ? 6 : 8, MeshBuilder::kTop);
    b.SetTransform(Matrix4(1));
    b.Box({0, 1.52f, 0.2f}, {0.4f, 0.04f, 0.14f}, kAll & ~kUnder & ~MeshBuilder::kBack);  // the brim
    // Eyes: two flat patches on the face, seen from the front only.
    b.SetColor(Own(look::kDark));
    const float w = far ? 0.06f : 0.05f, h = far ? 0.07f : 0.06f, y = 1.45f, z = 0.235f;
    for (float x : {-0.08f, 0.08f})
        b.Quad({x - w / 2, y - h / 2, z}, {x + w / 2, y - h / 2, z}, {x + w / 2, y + h / 2, z}, {x - w / 2, y + h / 2, z});
    return b.Build(far ? "SoldierFar" : "Soldier");
}
}  // namespace

std::unique_ptr<Mesh> Soldier() { return SoldierMesh(false); }
std::unique_ptr<Mesh> SoldierFar() { return SoldierMesh(true); }

std::unique_ptr<Mesh> Catapult() {
    MeshBuilder b;
    // Two side beams, cross pieces, uprights holding the axle, and four wheels.
    b.SetColor(Own(look::kWood));
    b.Box({-0.55f, 0.45f, 0}, {0.18f, 0.18f, 2.2f});
    b.Box({0.55f, 0.45f, 0}, {0.18f, 0.18f, 2.2f});
    b.Box({0, 0.45f, 0.9f}, {1.28f, 0.16f, 0.16f});
    b.Box({0, 0.45f, -0.9f}, {1.28f, 0.16f, 0.16f});
    b.Box({-0.55f, 0.95f, 0.1f}, {0.16f, 0.9f, 0.16f});
    b.Box({0.55f, 0.95f, 0.1f}, {0.16f, 0.9f, 0.16f});
    b.SetColor(Own({0.5f, 0.33f, 0.19f, 1}));
    b.Box({0, 1.38f, 0.1f}, {1.3f, 0.12f, 0.12f});
    // Stop bar the arm hits when it throws, in the side's colour.
    b.SetColor(Tinted(1.0f));
    b.Box({0, 1.2f, 0.55f}, {1.2f, 0.14f, 0.14f});
    b.SetColor(Own(look::kDark));
    for (float x : {-0.72f, 0.72f})
        for (float z : {-0.75f, 0.75f}) {
            b.SetTransform(At({x, 0.33f, z}, {0, 0, 90}));
            b.Cylinder({0, 0, 0}, 0.33f, 0.14f, 10);
        }
    b.SetTransform(Matrix4(1));
    return b.Build("Catapult");
}

std::unique_ptr<Mesh> CatapultArm() {
    MeshBuilder b;
    // Pivot at the axle; the arm lies back along -Z and the bucket opens upwards.
    b.SetColor(Own(look::kWood));
    b.Box({0, 0, -0.8f}, {0.16f, 0.14f, 1.7f});
    b.SetColor(Own(look::kDark));
    b.Box({0, 0, 0}, {0.3f, 0.22f, 0.22f});
    b.SetColor(Tinted(0.9f));
    b.Box({0, 0.04f, -1.7f}, {0.5f, 0.06f, 0.5f});
    b.Box({0, 0.14f, -1.94f}, {0.5f, 0.22f, 0.04f});
    b.Box({0, 0.14f, -1.46f}, {0.5f, 0.22f, 0.04f});
    b.Box({-0.24f, 0.14f, -1.7f}, {0.04f, 0.22f, 0.5f});
    b.Box({0.24f, 0.14f, -1.7f}, {0.04f, 0.22f, 0.5f});
    return b.Build("CatapultArm");
}

namespace {
// A cylinder lying along +Z from z0 to z0 + length.
void Tube(MeshBuilder& b, Vector3 at, float radius, float length, int segments = 10) {
    b.SetTransform(At(at + Vector3(0, 0, length * 0.5f), {90, 0, 0}));
    b.Cylinder({0, 0, 0}, radius, length, segments);
    b.SetTransform(Matrix4(1));
}
}  // namespace

std::unique_ptr<Mesh> Pistol() {
    MeshBuilder b;
    b.SetColor(Own(look::kDark));
    b.Box({0, -0.06f, 0}, {0.06f, 0.14f, 0.07f});
    b.SetColor(Own(look::kMetal));
    b.Box({0, 0.03f, 0.08f}, {0.07f, 0.07f, 0.26f});
    return b.Build("Pistol");
}

namespace {
// The guns near and at a distance, where their tubes are square and the minigun's barrels
// one bundle: a gun there is a few pixels long.
std::unique_ptr<Mesh> MinigunMesh(bool far) {
    MeshBuilder b;
    b.SetColor(Own(look::kDark));
    b.Box({0, -0.02f, 0}, {0.16f, 0.16f, 0.3f});
    b.SetColor(Own(look::kMetal));
    if (far) {
        b.Box({0, 0, 0.3f}, {0.13f, 0.13f, 0.4f}, MeshBuilder::kAllFaces & ~MeshBuilder::kBack);
    } else {
        for (int i = 0; i < 6; ++i) {
            const float a = static_cast<float>(i) * math::kPi / 3;
            Tube(b, {0.05f * std::cos(a), 0.05f * std::sin(a), 0.1f}, 0.018f, 0.5f, 4);
        }
    }
    b.SetColor(Own(look::kDark));
    if (far) b.Box({0, 0, 0.525f}, {0.16f, 0.16f, 0.05f});
    else Tube(b, {0, 0, 0.5f}, 0.08f, 0.05f, 8);
    return b.Build(far ? "MinigunFar" : "Minigun");
}

std::unique_ptr<Mesh> RocketLauncherMesh(bool far) {
    MeshBuilder b;
    b.SetColor(Tinted(0.7f));
    if (far) b.Box({0, 0.12f, 0.1f}, {0.17f, 0.17f, 0.9f});
    else Tube(b, {0, 0.12f, -0.35f}, 0.09f, 0.9f, 8);
    b.SetColor(Own(look::kDark));
    if (far) {
        b.Box({0, 0.12f, 0.54f}, {0.19f, 0.19f, 0.08f});
    } else {
        Tube(b, {0, 0.12f, 0.5f}, 0.1f, 0.08f, 8);
        Tube(b, {0, 0.12f, -0.4f}, 0.1f, 0.08f, 8);
    }
    b.Box({0, -0.02f, 0.05f}, {0.05f, 0.16f, 0.06f});
    return b.Build(far ? "RocketLauncherFar" : "RocketLauncher");
}

std::unique_ptr<Mesh> FlameThrowerMesh(bool far) {
    MeshBuilder b;
    b.SetColor(Own(look::kMetal));
    if (far) b.Box({0, 0.02f, 0.175f}, {0.09f, 0.09f, 0.55f});
    else Tube(b, {0, 0.02f, -0.1f}, 0.05f, 0.55f, 6);
    b.SetColor(Own(look::kFlame));
    if (far) b.Box({0, 0.02f, 0.48f}, {0.13f, 0.13f, 0.06f});
    else Tube(b, {0, 0.02f, 0.45f}, 0.07f, 0.06f, 8);
    // The tank.
    b.SetColor(Own({0.75f, 0.15f, 0.12f, 1}));
    if (far) {
        b.Box({0, -0.1f, -0.05f}, {0.12f, 0.3f, 0.12f});
    } else {
        b.SetTransform(At({0, -0.1f, -0.05f}));
        b.Capsule({0, 0, 0}, 0.07f, 0.3f, 6, 4);
        b.SetTransform(Matrix4(1));
    }
    return b.Build(far ? "FlameThrowerFar" : "FlameThrower");
}
}  // namespace

std::unique_ptr<Mesh> Minigun() { return MinigunMesh(false); }
std::unique_ptr<Mesh> MinigunFar() { return MinigunMesh(true); }
std::unique_ptr<Mesh> RocketLauncher() { return RocketLauncherMesh(false); }
std::unique_ptr<Mesh> RocketLauncherFar() { return RocketLauncherMesh(true); }
std::unique_ptr<Mesh> FlameThrower() { return FlameThrowerMesh(false); }
std::unique_ptr<Mesh> FlameThrowerFar() { return FlameThrowerMesh(true); }

std::unique_ptr<Mesh> Shuriken() {
    MeshBuilder b;
    b.SetColor(Own(look::kMetal));
    // Four blades around a hub, with a little thickness: top and bottom faces.
    const float inner = 0.06f, outer = 0.22f, t = 0.015f;
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * math::kPi / 2, side = math::kPi / 4;
        const Vector3 tip(outer * std::cos(a), 0, outer * std::sin(a));
        const Vector3 l(inner * std::cos(a - side), 0, inner * std::sin(a - side)), r(inner * std::cos(a + side), 0, inner * std::sin(a + side));
        const Vector3 up(0, t, 0);
        b.Triangle(l + up, r + up, tip + up);
        b.Triangle(r - up, l - up, tip - up);
        b.Quad(l - up, l + up, tip + up, tip - up);
        b.Quad(tip - up, tip + up, r + up, r - up);
    }
    b.SetColor(Own(look::kDark));
    b.Cylinder({0, 0, 0}, inner * 1.1f, t * 2.4f, 8);
    return b.Build("Shuriken");
}

std::unique_ptr<Mesh> Rocket() {
    MeshBuilder b;
    b.SetColor(Own({0.85f, 0.85f, 0.82f, 1}));
    Tube(b, {0, 0, -0.25f}, 0.06f, 0.4f, 8);
    b.SetColor(Own(look::kEnemyRed));
    b.SetTransform(At({0, 0, 0.15f}, {90, 0, 0}));
    b.Frustum({0, 0, 0}, 0.06f, 0.0f, 0.14f, 8);
    b.SetTransform(Matrix4(1));
    b.SetColor(Own(look::kDark));
    b.Box({0, 0, -0.22f}, {0.22f, 0.02f, 0.08f});
    b.Box({0, 0, -0.22f}, {0.02f, 0.22f, 0.08f});
    return b.Build("Rocket");
}

std::unique_ptr<Mesh> Bullet() {
    MeshBuilder b;
    b.SetColor(Own({1.0f, 0.86f, 0.35f, 1}));
    b.SetTransform(At({0, 0, 0}, {90, 0, 0}));
    b.Capsule({0, 0, 0}, 0.04f, 0.2f, 8, 6);
    b.SetTransform(Matrix4(1));
    return b.Build("Bullet");
}

std::unique_ptr<Mesh> Ring() {
    MeshBuilder b;
    constexpr int kSegments = 48;
    constexpr float kOuter = 0.5f, kInner = 0.39f;
    auto at = [](float r, int i) {
        const float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(kSegments);
        return Vector3(r * std::cos(t), 0, r * std::sin(t));
    };
    for (int i = 0; i < kSegments; ++i) b.Quad(at(kOuter, i), at(kInner, i), at(kInner, i + 1), at(kOuter, i + 1));
    return b.Build("Ring");
}

}  // namespace look
