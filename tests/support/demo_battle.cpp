/*
 * Fills the active scene with a fixed arena and two armies, mirrored about z = 5, the middle of
 * the water. Every object with a mesh goes through Place, which hands back its drawer so that the
 * caller can adjust shadows or keep a pointer. One random generator runs by reference through both
 * armies and then the bullets, so the same seed and count give the same picture. An added, dropped
 * or reordered draw shifts everything random after it.
 */
#include "tests/support/demo_battle.h"

#include <cmath>

namespace sftest::demo {

using namespace eng;

namespace {

// The state wraps modulo 2^32, as unsigned arithmetic does, so a seed gives the same sequence on
// every platform.
struct Lcg {
    std::uint32_t s;
    float Next() {
        // The low 8 bits are dropped, since they repeat soonest in a generator like this. The 24
        // bits left fit a float exactly, so the result is at least 0 and below 1.
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// With a parent, position, angles and scale are in the parent's space; without one they are world
// values. The mesh and material are looked up by name, so both must be registered before the call.
MeshDrawer* Place(const char* name, const char* mesh, const char* material, Vector3 pos, Vector3 scale = Vector3(1), Vector3 euler = Vector3(0), Transform* parent = nullptr) {
    SceneObject* o = CreateObject(name);
    if (parent) o->GetTransform().SetParent(parent, false);
    o->GetTransform().SetLocalPosition(pos);
    o->GetTransform().SetLocalEulerAngles(euler);
    o->GetTransform().SetLocalScale(scale);
    auto* r = o->AddComponent<MeshDrawer>();
    r->mesh = Resources::Load<Mesh>(mesh);
    r->SetSharedMaterial(Resources::Load<Material>(material));
    return r;
}

// Each soldier takes four draws in a fixed order: x, depth, yaw, gun. Up to 128 a side (8 rows of
// 16) stand in front of their own shield; the ninth row starts at depth 8.4 and lands behind it,
// at z = -5.2 for the player.
void Army(int count, bool player, Lcg& rng) {
    // Rows across the arena, the front row towards the middle.
    const int perRow = std::max(1, std::min(count, 16));
    // Rows share a width of 11 centred on x = 0: 4 soldiers stand 2.75 apart, at -4.125, -1.375,
    // 1.375 and 4.125 before jitter. A last row that is not full keeps this spacing and fills from
    // the left. The minimum of 1 above avoids dividing by zero for an empty army.
    const float spacingX = 11.0f / static_cast<float>(perRow);
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow, col = i % perRow;
        float x = -5.5f + spacingX * (static_cast<float>(col) + 0.5f) + rng.Range(-0.12f, 0.12f);
        float depth = 1.2f + static_cast<float>(row) * 0.9f + rng.Range(-0.15f, 0.15f);
        // Depth grows away from the middle on both sides: at 1.2 the front rows stand at z = 2 and
        // z = 8.
        float z = player ? 3.2f - depth : 6.8f + depth;
        float yaw = (player ? 0.0f : 180.0f) + rng.Range(-20.0f, 20.0f);
        MeshDrawer* s = Place(player ? "Soldier (Alliance)" : "Soldier (Enemy)", "Soldier", player ? "Blue" : "Red", {x, 0, z}, Vector3(1), {0, yaw, 0});
        s->shadowRadius = 0.42f;
        // Guns by type, most of them pistols, as squads usually are.
        static const char* const kGuns[] = {"Pistol", "Pistol", "Minigun", "RocketLauncher", "FlameThrower", "Shuriken"};
        // A draw of 0.5 gives index 3, the rocket launcher. The remainder keeps the index in the
        // table even if the product rounded up to its size.
        const char* gun = kGuns[static_cast<std::size_t>(rng.Next() * std::size(kGuns)) % std::size(kGuns)];
        Place("Gun", gun, player ? "Blue" : "Red", {0, 0.98f, 0.4f}, Vector3(1), Vector3(0), &s->GetTransform());
    }
}

// The enemy's half turn carries the child parts with it, so one set of local offsets serves both
// sides: the waiting capsule ends up at z = -8.75 or 18.75, on the side away from the arena.
void Catapult(bool player) {
    const float z = player ? -7.2f : 17.2f;
    MeshDrawer* base = Place(player ? "Catapult (Alliance)" : "Catapult (Enemy)", "Catapult", player ? "Blue" : "Red", {0, 0, z}, Vector3(1), {0, player ? 0.0f : 180.0f, 0});
    base->shadowRadius = 1.5f;
    Place("CatapultArm", "CatapultArm", player ? "Blue" : "Red", {0, 1.38f, 0.1f}, Vector3(1), {-25, 0, 0}, &base->GetTransform());
    // The next capsule waits in the bucket.
    Place("Capsule", "Capsule", player ? "Blue" : "Red", {0, 1.85f, -1.55f}, Vector3(0.32f), {90, 0, 0}, &base->GetTransform());
}

}  // namespace

DemoBattle BuildBattle(int perSide, std::uint32_t seed) {
    DemoBattle out;
    Lcg rng{seed};

    SceneObject* camObj = CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->GetTransform().SetPosition({0, 21.0f, -17.0f});
    // Aimed after the position is set, because the direction depends on where the camera stands.
    camObj->GetTransform().LookAt({0, 0, 5.0f});
    out.camera = camObj->AddComponent<Camera>();
    out.camera->fieldOfView = 58;
    out.camera->farClipPlane = 120;

    SceneObject* sun = CreateObject("Directional Light");
    sun->GetTransform().SetEulerAngles({52, -35, 0});
    sun->AddComponent<Light>();

    // Arena: grass, a darker rim, the water strip across the middle, the back wall.
    Place("Ground", "Box", "Ground", {0, -0.25f, 5}, {13, 0.5f, 34});
    // Land around the arena, a shade darker, out to the horizon.
    MeshDrawer* land = Place("Land", "Plane", "Ground", {0, -0.3f, 40}, {30, 1, 20});
    // Replaces the Ground material that Place has just given this drawer.
    land->SetMaterial(Resources::Load<Material>("Land"));
    Place("Rim L", "Box", "Wood", {-6.8f, 0.1f, 5}, {0.6f, 0.5f, 34});
    Place("Rim R", "Box", "Wood", {6.8f, 0.1f, 5}, {0.6f, 0.5f, 34});
    Place("Water", "Box", "Water", {0, 0.02f, 5}, {13, 0.06f, 1.6f});
    Place("Bridge", "Box", "Wood", {0, 0.08f, 5}, {2.2f, 0.12f, 1.9f});

    out.playerShield = Place("PlayerShield", "Box", "ShieldBlue", {0, 1.6f, -4.6f}, {12.6f, 3.2f, 0.12f});
    out.enemyShield = Place("EnemyShield", "Box", "ShieldRed", {0, 1.6f, 14.6f}, {12.6f, 3.2f, 0.12f});
    // Emitter posts at both ends of each shield.
    for (float z : {-4.6f, 14.6f})
        for (float x : {-6.6f, 6.6f}) {
            Place("Shield post", "Box", "Dark", {x, 1.7f, z}, {0.35f, 3.4f, 0.35f});
            Place("Shield post cap", "Sphere", z < 0 ? "Blue" : "Red", {x, 3.55f, z}, Vector3(0.45f));
        }
    Catapult(true);
    Catapult(false);

    // Weapons lying in the arena.
    Place("Weapon crate", "Box", "Wood", {-3.5f, 0.3f, 4.3f}, {0.7f, 0.6f, 0.7f}, {0, 20, 0})->shadowRadius = 0.6f;
    Place("Weapon crate", "Box", "Wood", {3.8f, 0.3f, 5.8f}, {0.7f, 0.6f, 0.7f}, {0, -15, 0})->shadowRadius = 0.6f;

    Army(perSide, true, rng);
    Army(perSide, false, rng);
    out.soldiers = perSide * 2;

    // The player's aiming arc from the catapult bucket to a landing point.
    SceneObject* arcObj = CreateObject("Arc");
    out.arc = arcObj->AddComponent<LineDrawer>();
    out.arc->startWidth = 0.28f;
    out.arc->endWidth = 0.12f;
    // Colour keys come first, then alpha keys, each with its place along the line from 0 to 1.
    out.arc->colorGradient.SetKeys({{Color::White(), 0}, {{1, 0.95f, 0.6f, 1}, 1}}, {{0.95f, 0}, {0.35f, 1}});
    constexpr int kPoints = 32;
    Vector3 pts[kPoints];
    const Vector3 from{0, 2.3f, -6.0f}, to{2.5f, 0.1f, 9.5f};
    for (int i = 0; i < kPoints; ++i) {
        float t = static_cast<float>(i) / (kPoints - 1);
        // The added height is 0 at both ends and peaks at 7 halfway, which makes a parabola over
        // the straight line. Dividing by 31, not 32, puts the last point exactly on the target.
        // Point 12, where the thrown capsule is drawn, is about (0.97, 8.09, 0).
        pts[i] = math::Lerp(from, to, t) + Vector3(0, 7.0f * 4 * t * (1 - t), 0);
    }
    out.arc->SetPositionCount(kPoints);
    out.arc->SetPositions(pts);
    // Repeats the arc's end point; move both together.
    Place("Aim circle", "Cylinder", "Sprites-Default", {2.5f, 0.1f, 9.5f}, {1.2f, 0.02f, 1.2f});
    // A capsule on its way, and rockets and bullets in the air between the armies.
    Place("Thrown capsule", "Capsule", "Blue", pts[12], Vector3(0.32f), {70, 0, 0});
    // Each pass adds one bullet flying each way, the second shifted 0.7 sideways so that the pair
    // does not overlap.
    for (int i = 0; i < 6; ++i) {
        const float x = -4.5f + 1.8f * static_cast<float>(i);
        Place("Bullet", "Bullet", "Dark", {x, 1.0f, 4.2f + rng.Range(0, 1.2f)}, Vector3(1.4f));
        Place("Bullet", "Bullet", "Dark", {x + 0.7f, 1.0f, 6.0f - rng.Range(0, 1.2f)}, Vector3(1.4f), {0, 180, 0});
    }
    Place("Rocket", "Rocket", "Dark", {-1.5f, 1.6f, 5.6f}, Vector3(1.3f), {-8, 180, 0});
    return out;
}

}  // namespace sftest::demo
