#pragma once
// 3D physics on Bullet: bodies, colliders, the character mover, events and queries.
//
// Colliders and bodies are components. They enter the world when they become active
// and enabled, and leave it when deactivated, disabled or destroyed. Their Transforms
// are read before every physics step and before the first query of each frame (call
// Physics::SyncTransforms() to see a transform moved between two queries of one frame).
//
// Events arrive after each fixed step, to every component of the objects involved:
//   OnContactEnter / Stay / Exit(const Collision&)  at least one side is a dynamic body
//   OnTriggerEnter / Exit(Collider& other)          one side is a trigger, the other a
//                                                   rigid body (any kind) or a character
// Kinematic or static pairs give no contact events.
//
// Layers: a collider's layer is its object's. Queries take a 32-bit layer mask; the
// default sees every layer except layer 2 (kIgnoreRaycastLayer). Rays and line casts hit
// triggers on visible layers, never the collider that holds their origin, and never the
// back faces of mesh colliders (counter-clockwise triangles face outwards).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

class btCollisionShape;
class btCollisionObject;
struct btDbvtNode;
class btRigidBody;
class btCompoundShape;
class btTriangleIndexVertexArray;

namespace eng {

class Asset;
class Rigidbody;
class PhysicsWorld;
class Collider;
// What an overlap query fills: kept by its caller across frames, its storage from the pool.
using ColliderList = pool::List<Ref<Collider>>;
namespace detail { struct WorldImpl; }

constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

struct ContactPoint {
    Vector3 point{0};      // world position of the contact
    Vector3 normal{0, 1, 0};  // world normal, pointing from the other collider towards this one
    float separation = 0;  // negative when penetrating
};

// What a contact event tells the receiving object. Valid for the duration of the callback.
struct Collision {
    Ref<Collider> collider;       // the other collider
    Ref<Collider> thisCollider;   // the receiver's own collider in the pair
    Ref<Rigidbody> rigidbody;     // the other collider's body, none when static
    Vector3 relativeVelocity{0};  // the receiver's velocity minus the other's
    const ContactPoint* contacts = nullptr;
    int contactCount = 0;

    Collider* Other() const { return collider.Get(); }
    SceneObject* OtherObject() const;  // the other collider's object (none if destroyed)
    const ContactPoint& GetContact(int i) const { return contacts[i]; }
};

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
    Ref<Collider> collider;
    Collider* GetCollider() const { return collider.Get(); }
    SceneObject* Object() const;
};

// Base of every collider. The shape is centred at `center` in the object's local space
// and scaled by the object's world scale.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    [[nodiscard]] bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    Vector3 Center() const { return center_; }
    void SetCenter(const Vector3& c);
    Bounds GetBounds() const;            // world axis-aligned bounds, now
    Rigidbody* AttachedRigidbody() const;
    [[nodiscard]] bool InWorld() const { return inWorld_; }
    // True when the world point lies inside the shape (mesh colliders: never).
    [[nodiscard]] bool ContainsPoint(const Vector3& world) const;
    // True when the shape and the world sphere overlap.
    [[nodiscard]] bool OverlapsSphere(const Vector3& center, float radius) const;
    // The object's layer bit.
    std::uint32_t LayerBit() const { return 1u << (Owner().Layer() & 31); }

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void Fields(Archive& ar) override;

protected:
    // Builds the Bullet shape for the current fields and world scale `scale_`.
    virtual std::unique_ptr<btCollisionShape> MakeShape(bool forDynamicBody) = 0;
    // Tests in the collider's own frame (origin at the centre, scale applied).
    [[nodiscard]] virtual bool LocalContains(const Vector3& p) const = 0;
    virtual bool LocalOverlapsSphere(const Vector3& c, float r) const = 0;
    virtual Bounds LocalBounds() const = 0;  // unrotated bounds around the centre
    void ShapeChanged();                      // rebuilds the shape if in the world

    bool isTrigger_ = false;
    bool upright_ = false;    // the shape ignores the object's rotation (character movers)
    Vector3 center_{0};
    mutable Vector3 scale_{1};  // world scale the shape was built for

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    friend class Rigidbody;
    Vector3 WorldCenter() const;
    Quaternion WorldRotation() const;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_;  // standalone object (kept while out of the world)
    Rigidbody* body_ = nullptr;                  // the body whose compound holds the shape
    int slot_ = -1;                              // index in the world's collider table
    btDbvtNode* staticLeaf_ = nullptr;           // leaf in the world's tree of static colliders
    std::uint32_t syncedVersion_ = 0;
    Vector3 builtScale_{0};
    bool inWorld_ = false;
    bool shapeDirty_ = true;    // fields changed since the shape was built
    bool shapeDynamic_ = false; // built for a dynamic body (mesh colliders differ)
};

class BoxCollider : public Collider {
public:
    Vector3 Size() const { return size_; }
    void SetSize(const Vector3& s) { size_ = s; ShapeChanged(); }
    void Fields(Archive& ar) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(bool forDynamicBody) override;
    [[nodiscard]] bool LocalContains(const Vector3& p) const override;
    bool LocalOverlapsSphere(const Vector3& c, float r) const override;
    Bounds LocalBounds() const override;
    Vector3 HalfExtents() const;
    Vector3 size_{1};
};

class SphereCollider : public Collider {
public:
    float Radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; ShapeChanged(); }
    void Fields(Archive& ar) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(bool forDynamicBody) override;
    [[nodiscard]] bool LocalContains(const Vector3& p) const override;
    bool LocalOverlapsSphere(const Vector3& c, float r) const override;
    Bounds LocalBounds() const override;
    float WorldRadius() const;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float Radius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; ShapeChanged(); }
    float Height() const { return height_; }  // total height, caps included
    void SetHeight(float h) { height_ = h; ShapeChanged(); }
    int Direction() const { return direction_; }  // axis: 0 = X, 1 = Y, 2 = Z
    void SetDirection(int d) { direction_ = d < 0 || d > 2 ? 1 : d; ShapeChanged(); }
    void Fields(Archive& ar) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(bool forDynamicBody) override;
    [[nodiscard]] bool LocalContains(const Vector3& p) const override;
    bool LocalOverlapsSphere(const Vector3& c, float r) const override;
    Bounds LocalBounds() const override;
    // World radius and half length of the inner segment along `direction_`.
    void Dimensions(float& radius, float& halfSegment) const;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh (static or kinematic use; a dynamic body takes its convex hull). The
// triangles come from SetMesh, from the data fields "vertices" and "indices", or from a
// mesh asset ("sharedMesh") read through the registered mesh reader. Without any it
// stands in as a box of `size`.
class MeshCollider : public Collider {
public:
    // Turns a mesh asset into triangles; the layer that owns mesh assets registers it.
    using MeshReader = bool (*)(const Asset& mesh, std::vector<Vector3>& vertices, std::vector<std::int32_t>& indices);
    static void SetMeshReader(MeshReader reader);

    MeshCollider();
    ~MeshCollider() override;
    void SetMesh(std::vector<Vector3> vertices, std::vector<std::int32_t> indices);
    void SetSharedMesh(Ref<Asset> mesh);
    Ref<Asset> SharedMesh() const { return sharedMesh_; }
    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<std::int32_t>& Indices() const { return indices_; }
    Vector3 Size() const { return size_; }
    void SetSize(const Vector3& s) { size_ = s; ShapeChanged(); }
    [[nodiscard]] bool HasMesh() const { return !vertices_.empty() && indices_.size() >= 3; }
    void Fields(Archive& ar) override;

protected:
    std::unique_ptr<btCollisionShape> MakeShape(bool forDynamicBody) override;
    [[nodiscard]] bool LocalContains(const Vector3& p) const override;
    bool LocalOverlapsSphere(const Vector3& c, float r) const override;
    Bounds LocalBounds() const override;
    // Filled lazily from sharedMesh_ on first use (hence mutable).
    mutable std::vector<Vector3> vertices_;
    mutable std::vector<std::int32_t> indices_;
    Ref<Asset> sharedMesh_;
    Vector3 size_{1};

private:
    void ReadSharedMesh() const;
    std::vector<float> scaled_;  // vertices scaled for the Bullet mesh
    std::unique_ptr<btTriangleIndexVertexArray> meshData_;
};

// Kinematic capsule that moves only through Move: collides and slides against static
// colliders, applies no gravity. Dynamic bodies collide with it; it raises trigger
// events on volumes it moves into. Ray casts and overlaps see it.
class CharacterController : public CapsuleCollider {
public:
    CharacterController();
    // Moves by `delta` (world units), sliding along static geometry. Returns true when
    // something was hit.
    bool Move(const Vector3& delta);
    Vector3 Velocity() const { return velocity_; }  // actual displacement of the last Move / frame time
    [[nodiscard]] bool IsGrounded() const { return grounded_; }
    float SkinWidth() const { return skinWidth_; }
    void SetSkinWidth(float s) { skinWidth_ = s; }
    void Fields(Archive& ar) override;

public:
    void OnActivated() override;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    Vector3 velocity_{0};
    float skinWidth_ = 0.01f;
    bool grounded_ = false;
    // The last ground probe: where it ran, against which static geometry, and its answer.
    Vector3 groundProbeAt_{0};
    float groundProbeSkin_ = 0;
    std::uint64_t groundProbeStatics_ = 0;  // 0: never probed
    bool groundProbeHit_ = false;
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A simulated body. Its colliders are the non-trigger colliders on its own object
// (colliders on child objects stay separate static colliders that follow their
// transforms: give a moving part its own kinematic body). Forces and impulses are
// applied at the next step. A body without colliders does not simulate.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float Mass() const { return mass_; }
    void SetMass(float m);
    [[nodiscard]] bool IsKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    [[nodiscard]] bool UseGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    float Drag() const { return drag_; }
    void SetDrag(float d);
    float AngularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);

    Vector3 Velocity() const;  // exactly zero while sleeping or kinematic
    void SetVelocity(const Vector3& v);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    void AddForce(const Vector3& f, ForceMode mode = ForceMode::Force);
    void AddImpulse(const Vector3& impulse) { AddForce(impulse, ForceMode::Impulse); }
    void AddTorque(const Vector3& t, ForceMode mode = ForceMode::Force);

    [[nodiscard]] bool IsSleeping() const;
    void Sleep();
    void WakeUp();
    [[nodiscard]] bool InWorld() const { return inWorld_; }

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void Fields(Archive& ar) override;

private:
    friend class PhysicsWorld;
    friend struct detail::WorldImpl;
    friend class Collider;
    void Changed();  // body settings changed: re-enter the world
    float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f;
    bool isKinematic_ = false, useGravity_ = true;
    Vector3 pendingDv_{0}, pendingForce_{0}, pendingDw_{0}, pendingTorque_{0};
    std::unique_ptr<btRigidBody> body_;
    std::unique_ptr<btCompoundShape> compound_;
    pool::List<Collider*> children_;  // compound child i = children_[i]
    Vector3 offset_{0};                // a single collider's centre: the Bullet body sits there
    int slot_ = -1;
    std::uint32_t syncedVersion_ = 0;
    bool inWorld_ = false;
};

// Static query facade over the running PhysicsWorld. Every call is safe without a world
// (it answers nothing).
class Physics {
public:
    // First hit along the ray within maxDistance.
    [[nodiscard]] static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITY,
                        std::uint32_t layerMask = kDefaultRaycastLayers);
    [[nodiscard]] static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = INFINITY, std::uint32_t layerMask = kDefaultRaycastLayers) {
        return Raycast(Ray(origin, direction), hit, maxDistance, layerMask);
    }
    // Every hit along the ray, nearest first; fills `out` (cleared first). Returns the count.
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance = INFINITY,
                          std::uint32_t layerMask = kDefaultRaycastLayers);
    // First hit on the segment from a to b.
    [[nodiscard]] static bool Linecast(const Vector3& a, const Vector3& b, RaycastHit& hit,
                         std::uint32_t layerMask = kDefaultRaycastLayers);
    // Whether the ray, within maxDistance, crosses the bounds that queries test first for
    // any collider whose object carries `tag` (layers aside). A cheap test before a
    // Raycast whose hit matters only when it is such a collider: false means it cannot be.
    static bool RayMayReachTagged(const Ray& ray, float maxDistance, std::string_view tag);
    // Every collider (triggers included) overlapping the sphere; fills `out` (cleared first).
    static int OverlapSphere(const Vector3& center, float radius, ColliderList& out,
                             std::uint32_t layerMask = kAllLayers);
    static Vector3 Gravity();
    static void SetGravity(const Vector3& g);
    static void SyncTransforms();  // pushes every moved Transform to the world now
};

// Registers the physics component types by their class names.
void RegisterPhysicsTypes();

}  // namespace eng
