#pragma once
// The physics subsystem: one Bullet world, stepped once per fixed step.
//
//     engine.AddSubsystem(std::make_unique<eng::PhysicsWorld>());
//
// Each fixed step: push moved Transforms and pending forces to Bullet, step Bullet once
// by exactly the fixed step, write dynamic bodies back to their Transforms, then collect
// contacts and triggers and dispatch them (never from inside the Bullet step).
// Event order is deterministic: pairs sorted by the ids of their two colliders.
// Events go to every component of an active object, enabled or not; a handler may
// deactivate or destroy objects (later events for them are skipped).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace eng {

class StateHasher;

struct PhysicsSettings {
    Vector3 gravity{0, -9.81f, 0};
    float sleepLinear = 0.12f;      // m/s below which a body may sleep
    float sleepAngular = 0.25f;     // rad/s below which a body may sleep
    float sleepTime = 0.3f;         // seconds of quiet before a body sleeps
    float contactSlop = 0.01f;      // manifold points closer than this count as touching
    int expectedObjects = 2048;     // pools are sized for this many colliders
};

class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld() override;
    static PhysicsWorld* Current();  // the live world (null when none)

    FrameOrder Order() const override { return FrameOrder::Physics; }
    void OnFixedStep(float dt) override;
    // Reads the scene's settings: {"physics": {"gravity": [x, y, z]}} (optional).
    void OnSceneLoaded(Scene& scene) override;

    Vector3 Gravity() const;
    void SetGravity(const Vector3& g);
    const PhysicsSettings& Settings() const { return settings_; }
    std::uint64_t StepCount() const { return steps_; }
    int ColliderCount() const;
    // Folds every body in the world into `h`, in the world's order: pose, then linear and
    // angular velocity.
    void HashBodies(StateHasher& h) const;

    // Queries (see Physics in physics.h).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t mask);
    int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance, std::uint32_t mask);
    bool RayMayReachTagged(const Ray& ray, float maxDistance, std::string_view tag);
    int OverlapSphere(const Vector3& c, float r, ColliderList& out, std::uint32_t mask);
    void SyncTransforms();

    // Triangles of every active, enabled, static non-trigger collider whose layer is in the
    // mask (world space; counter-clockwise). Used to bake navigation meshes.
    void CollectStaticGeometry(std::vector<float>& vertices, std::vector<int>& triangles,
                               std::uint32_t layerMask) const;
    // Active, enabled, static non-trigger colliders in the mask (obstacle tests of bakes).
    void CollectStaticColliders(std::vector<const Collider*>& out, std::uint32_t layerMask) const;

    // Internal: component plumbing.
    void Refresh(SceneObject& object);     // re-enters the object's colliders and body
    void Remove(Collider& c);
    void Remove(Rigidbody& b);
    bool MoveCharacter(CharacterController& cc, const Vector3& delta, Vector3& moved, bool& grounded);

private:
    friend struct detail::WorldImpl;
    PhysicsSettings settings_;
    std::unique_ptr<detail::WorldImpl> impl_;
    std::uint64_t steps_ = 0;
};

}  // namespace eng
