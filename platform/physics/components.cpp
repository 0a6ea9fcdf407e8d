// Collider, rigid body and character mover components.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/physics/bt_convert.h"
#include "platform/physics/physics_world.h"

namespace eng {

namespace {

Vector3 Abs(const Vector3& v) { return Vector3(std::abs(v.x), std::abs(v.y), std::abs(v.z)); }
float MaxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

// Projects p onto the line and clamps to the ends. A segment of zero length counts as the point a,
// which avoids dividing by zero.
float SqrDistancePointSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? math::Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
    return math::SqrMagnitude(p - (a + ab * t));
}

// Closest point on triangle abc to p (real-time collision detection, Ericson 5.1.5).
Vector3 ClosestOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    // Tests the regions around the triangle in turn, corners and edges first, and returns from the
    // first that holds p; what remains projects onto the face.
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    Vector3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // va, vb and vc are proportional to the weights of a, b and c. For a = (0,0,0), b = (4,0,0), c
    // = (0,4,0) and p = (1,1,5) they are 128, 64 and 64, so the result is a quarter of each edge:
    // (1,1,0).
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool BoxContains(const Vector3& p, const Vector3& he) {
    return std::abs(p.x) <= he.x && std::abs(p.y) <= he.y && std::abs(p.z) <= he.z;
}
bool BoxOverlapsSphere(const Vector3& c, float r, const Vector3& he) {
    // Clamping the centre to the box gives the box's nearest point, or the centre itself when it
    // is inside. Exact contact counts as overlap.
    Vector3 q = glm::clamp(c, -he, he);
    return math::SqrMagnitude(c - q) <= r * r;
}
std::unique_ptr<btCollisionShape> BoxShape(const Vector3& he) {
    // A flat or zero-sized box still gets a little thickness in Bullet.
    Vector3 h = glm::max(he, Vector3(1e-4f));
    auto box = std::make_unique<btBoxShape>(bt::V(h));
    float smallest = std::min({h.x, h.y, h.z});
    // The margin scales with the thinnest side so that a thin box keeps a core inside it: a
    // smallest half extent of 0.1 gives 0.01, while 1 gives the cap of 0.04.
    box->setMargin(std::min(0.04f, smallest * 0.1f));
    return box;
}

// May be null, so callers test it before use.
PhysicsWorld* World() { return PhysicsWorld::Current(); }
}  // namespace

// ---- Collider ----

Collider::Collider() = default;

Collider::~Collider() {
    if (PhysicsWorld* w = World()) w->Remove(*this);
}

void Collider::SetIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetCenter(const Vector3& c) {
    center_ = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    // Set even outside the world, so a change made there is still on record; the refresh is
    // requested at once just for a collider that is in the world.
    shapeDirty_ = true;
    if (!inWorld_) return;
    if (PhysicsWorld* w = World()) w->Refresh(Owner());
}

void Collider::OnActivated() {
    if (PhysicsWorld* w = World()) w->Refresh(Owner());
}

void Collider::OnDeactivated() {
    if (PhysicsWorld* w = World()) w->Refresh(Owner());
}

// What a file may hand to Bullet: lengths and offsets within 100 km (Bullet's AABBs and
// broadphase misbehave long before floats run out), masses above zero.
constexpr float kMaxLength = 1e5f;

void Collider::Fields(Archive& ar) {
    Field(ar, "isTrigger", isTrigger_);
    Field(ar, "center", center_, -kMaxLength, kMaxLength);
}

Rigidbody* Collider::AttachedRigidbody() const {
    // The linked body wins. Without a link the search covers this collider's own object and not
    // its parents, and skips a body that is inactive or being destroyed.
    if (body_) return body_;
    Rigidbody* rb = Owner().GetComponent<Rigidbody>();
    return rb && rb->IsActiveAndEnabled() && !rb->IsDestroying() ? rb : nullptr;
}

Quaternion Collider::WorldRotation() const { return upright_ ? math::Identity() : GetTransform().Rotation(); }

Vector3 Collider::WorldCenter() const {
    const Transform& t = GetTransform();
    // The offset is scaled per axis before it is rotated: center (1,0,0) at scale 2, turned 90
    // degrees about Y, lands at (0,0,-2) from the transform.
    return t.Position() + t.Rotation() * (center_ * scale_);
}

bool Collider::ContainsPoint(const Vector3& world) const {
    // Local means centred and unrotated but still at world scale, because the shapes apply scale_
    // themselves. That is why OverlapsSphere can pass its radius on unchanged.
    Vector3 local = glm::inverse(WorldRotation()) * (world - WorldCenter());
    return LocalContains(local);
}

bool Collider::OverlapsSphere(const Vector3& c, float r) const {
    Vector3 local = glm::inverse(WorldRotation()) * (c - WorldCenter());
    return LocalOverlapsSphere(local, r);
}

Bounds Collider::GetBounds() const {
    // Bounds follow the transform now, even before the world has seen a new scale.
    const Vector3 built = scale_;
    // LocalBounds and WorldCenter both read scale_, so the current scale is swapped in for this
    // call. It must be put back before returning, or the containment tests would no longer use the
    // scale they had before.
    scale_ = GetTransform().LossyScale();
    Bounds lb = LocalBounds();
    glm::mat3 r = glm::mat3_cast(WorldRotation());
    glm::mat3 ar;
    // With the absolute rotation, each world axis sums the reach of all three local extents. A
    // unit half-extent cube turned 45 degrees about Z reaches 0.707 + 0.707 = 1.414 along X.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ar[i][j] = std::abs(r[i][j]);
    Bounds b;
    b.center = WorldCenter() + r * lb.center;
    b.extents = ar * lb.extents;
    scale_ = built;
    return b;
}

// ---- shapes ----

Vector3 BoxCollider::HalfExtents() const { return Abs(size_ * scale_) * 0.5f; }
std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(bool) { return BoxShape(HalfExtents()); }
bool BoxCollider::LocalContains(const Vector3& p) const { return BoxContains(p, HalfExtents()); }
bool BoxCollider::LocalOverlapsSphere(const Vector3& c, float r) const { return BoxOverlapsSphere(c, r, HalfExtents()); }
Bounds BoxCollider::LocalBounds() const { return Bounds{Vector3(0), HalfExtents()}; }
void BoxCollider::Fields(Archive& ar) {
    Collider::Fields(ar);
    Field(ar, "size", size_, -kMaxLength, kMaxLength);
}

float SphereCollider::WorldRadius() const {
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1,2,3) becomes
    // 1.5.
    return std::abs(radius_) * std::max({std::abs(scale_.x), std::abs(scale_.y), std::abs(scale_.z)});
}
std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(bool) {
    // The lower limit applies to the Bullet shape alone; the containment and overlap tests use the
    // exact radius, even zero.
    return std::make_unique<btSphereShape>(std::max(WorldRadius(), 1e-4f));
}
bool SphereCollider::LocalContains(const Vector3& p) const { return math::SqrMagnitude(p) <= WorldRadius() * WorldRadius(); }
bool SphereCollider::LocalOverlapsSphere(const Vector3& c, float r) const {
    float s = WorldRadius() + r;
    return math::SqrMagnitude(c) <= s * s;
}
Bounds SphereCollider::LocalBounds() const { return Bounds{Vector3(0), Vector3(WorldRadius())}; }
void SphereCollider::Fields(Archive& ar) {
    Collider::Fields(ar);
    Field(ar, "radius", radius_, 0.0f, kMaxLength);
}

void CapsuleCollider::Dimensions(float& radius, float& halfSegment) const {
    const int a = direction_;
    // The two axes across the capsule; for direction 1 these are 2 and 0. The larger of their
    // scales sets the radius, while the scale along the axis affects just the height.
    const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
    radius = std::abs(radius_) * MaxAbs(scale_[o1], scale_[o2]);
    float h = std::abs(height_ * scale_[a]);
    // The height includes both caps: radius 0.5 and height 2 leave a half segment of 0.5. A height
    // below the diameter leaves zero, which makes the capsule a sphere.
    halfSegment = std::max(0.0f, h * 0.5f - radius);
}
std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(bool) {
    float r, hs;
    Dimensions(r, hs);
    r = std::max(r, 1e-4f);
    // Bullet takes the distance between the cap centres as its height, hence hs * 2 rather than
    // the full height. Direction 1 falls to the default, Bullet's Y capsule.
    switch (direction_) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, hs * 2);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, hs * 2);
        default: return std::make_unique<btCapsuleShape>(r, hs * 2);
    }
}
bool CapsuleCollider::LocalContains(const Vector3& p) const {
    float r, hs;
    Dimensions(r, hs);
    Vector3 axis(0);
    axis[direction_] = hs;
    return SqrDistancePointSegment(p, -axis, axis) <= r * r;
}
bool CapsuleCollider::LocalOverlapsSphere(const Vector3& c, float rr) const {
    float r, hs;
    Dimensions(r, hs);
    Vector3 axis(0);
    axis[direction_] = hs;
    return SqrDistancePointSegment(c, -axis, axis) <= (r + rr) * (r + rr);
}
Bounds CapsuleCollider::LocalBounds() const {
    float r, hs;
    Dimensions(r, hs);
    // The radius reaches out on every axis, and the half segment adds to it along the capsule's
    // own axis.
    Vector3 e(r);
    e[direction_] += hs;
    return Bounds{Vector3(0), e};
}
void CapsuleCollider::Fields(Archive& ar) {
    Collider::Fields(ar);
    Field(ar, "radius", radius_, 0.0f, kMaxLength);
    Field(ar, "height", height_, 0.0f, kMaxLength);
    Field(ar, "direction", direction_, 0, 2);  // an axis: it indexes the vectors
}

// ---- mesh ----

namespace {
// One reader shared by all mesh colliders. While it is null, a shared mesh stays unread.
MeshCollider::MeshReader g_meshReader = nullptr;
}

void MeshCollider::SetMeshReader(MeshReader reader) { g_meshReader = reader; }

MeshCollider::MeshCollider() = default;

void MeshCollider::SetSharedMesh(Ref<Asset> mesh) {
    sharedMesh_ = mesh;
    // Emptied before reading, because ReadSharedMesh returns early while vertices are present and
    // the old mesh would stay.
    vertices_.clear();
    indices_.clear();
    ReadSharedMesh();
    ShapeChanged();
}

void MeshCollider::ReadSharedMesh() const {
    // Vertices already present take precedence over the shared mesh. A failed read leaves the
    // arrays as they were, so the next call tries again.
    if (!vertices_.empty() || !sharedMesh_ || !g_meshReader) return;
    std::vector<Vector3> v;
    std::vector<std::int32_t> i;
    if (g_meshReader(*sharedMesh_, v, i)) {
        vertices_ = std::move(v);
        indices_ = std::move(i);
    }
}

MeshCollider::~MeshCollider() {
    // Removal happens here as well as in the base destructor, because this class's arrays are gone
    // by the time the base runs, and a triangle mesh shape points into them.
    if (PhysicsWorld* w = World()) w->Remove(*this);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<std::int32_t> indices) {
    // The shared mesh reference is kept but not read while there are vertices; an empty vertex
    // list lets the next read fill them from it again.
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> MeshCollider::MakeShape(bool forDynamicBody) {
    ReadSharedMesh();
    if (!HasMesh()) return BoxShape(Abs(size_ * scale_) * 0.5f);
    const auto nv = static_cast<std::int32_t>(vertices_.size());
    bool valid = indices_.size() % 3 == 0;
    // Bullet follows these indices through raw pointers without checking them, so a single index
    // outside [0, nv), or a count not divisible by three, rejects the whole mesh.
    for (std::int32_t i : indices_) valid = valid && i >= 0 && i < nv;
    if (!valid) {
        Log::Error("MeshCollider on '" + Name() + "': the mesh has bad triangle indices; using its box instead");
        return BoxShape(Abs(size_ * scale_) * 0.5f);
    }
    scaled_.clear();
    scaled_.reserve(vertices_.size() * 3);
    for (const Vector3& v : vertices_) {
        // Vertices are stored relative to center_ because WorldCenter adds it back. At scale 2
        // with center x = 1, a vertex at x = 3 is stored as 4; the centre adds 2, giving 6, the
        // same as 3 * 2.
        Vector3 s = (v - center_) * scale_;
        scaled_.push_back(s.x);
        scaled_.push_back(s.y);
        scaled_.push_back(s.z);
    }
    // Bullet's triangle mesh shape is meant for objects that do not move, so a dynamic body gets
    // the convex hull of the points instead, with hollows filled in. The hull copies the points
    // and does not use the indices.
    if (forDynamicBody) {
        auto hull = std::make_unique<btConvexHullShape>(scaled_.data(), nv, static_cast<int>(3 * sizeof(float)));
        hull->setMargin(0.01f);
        return hull;
    }
    // This array holds pointers into indices_ and scaled_, not copies, and the shape in turn
    // points at the array. That is why all three are members rather than locals.
    meshData_ = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices_.size() / 3), indices_.data(), static_cast<int>(3 * sizeof(std::int32_t)), nv,
        scaled_.data(), static_cast<int>(3 * sizeof(float)));
    return std::make_unique<btBvhTriangleMeshShape>(meshData_.get(), true);
}

bool MeshCollider::LocalContains(const Vector3& p) const {
    // A mesh has no inside for rays (they skip back faces); the box stand-in has one.
    return HasMesh() ? false : BoxContains(p, Abs(size_ * scale_) * 0.5f);
}

bool MeshCollider::LocalOverlapsSphere(const Vector3& c, float r) const {
    if (!HasMesh()) return BoxOverlapsSphere(c, r, Abs(size_ * scale_) * 0.5f);
    const auto nv = vertices_.size();
    // Tests the surface alone: a sphere floating inside a closed mesh without reaching a triangle
    // does not overlap. Leftover indices that do not fill a triangle are ignored.
    for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
        auto ia = static_cast<std::size_t>(indices_[i]), ib = static_cast<std::size_t>(indices_[i + 1]),
             ic = static_cast<std::size_t>(indices_[i + 2]);
        // The indices are not validated beforehand on this path, so a bad triangle is skipped by
        // itself. A negative index becomes a huge unsigned value in the cast and fails the same
        // test.
        if (ia >= nv || ib >= nv || ic >= nv) continue;
        Vector3 a = (vertices_[ia] - center_) * scale_, b = (vertices_[ib] - center_) * scale_,
                cc = (vertices_[ic] - center_) * scale_;
        if (math::SqrMagnitude(ClosestOnTriangle(c, a, b, cc) - c) <= r * r) return true;
    }
    return false;
}

Bounds MeshCollider::LocalBounds() const {
    ReadSharedMesh();
    if (!HasMesh()) return Bounds{Vector3(0), Abs(size_ * scale_) * 0.5f};
    // Starting from opposite infinities lets the first vertex set both corners.
    Vector3 mn(INFINITY), mx(-INFINITY);
    for (const Vector3& v : vertices_) {
        Vector3 s = (v - center_) * scale_;
        mn = glm::min(mn, s);
        mx = glm::max(mx, s);
    }
    // Unlike the other shapes, a mesh can have bounds that are off its centre, which is why
    // GetBounds rotates lb.center too.
    return Bounds{(mn + mx) * 0.5f, (mx - mn) * 0.5f};
}

void MeshCollider::Fields(Archive& ar) {
    Collider::Fields(ar);
    Field(ar, "vertices", vertices_, -kMaxLength, kMaxLength);
    Field(ar, "indices", indices_);
    Field(ar, "sharedMesh", sharedMesh_);
    Field(ar, "size", size_, -kMaxLength, kMaxLength);
}

// ---- character mover ----

CharacterController::CharacterController() { upright_ = true; }

void CharacterController::OnActivated() {
    // Keeps a character that is switched back on from reporting the speed it had before.
    velocity_ = Vector3(0);
    Collider::OnActivated();
}

bool CharacterController::Move(const Vector3& delta) {
    if (!IsActiveAndEnabled() || IsDestroying()) return false;
    // Starts as the full request, so the branch without a world derives its velocity from the
    // whole delta.
    Vector3 moved = delta;
    bool grounded = false, hit = false;
    PhysicsWorld* w = World();
    if (w && InWorld()) {
        hit = w->MoveCharacter(*this, delta, moved, grounded);
    } else {
        // Outside the world there is nothing to collide with: the transform moves by the full
        // delta, and the call reports no hit and no ground.
        Transform& t = GetTransform();
        t.SetPosition(t.Position() + delta);
    }
    const float dt = Time::Delta();
    // Speed comes from the distance moved, not the one requested: 0.1 in a 0.02 s frame gives 5. A
    // frame of zero length gives zero instead of a division by zero. Each call overwrites the last
    // result.
    velocity_ = dt > 0 ? moved / dt : Vector3(0);
    grounded_ = grounded;
    return hit;
}

void CharacterController::Fields(Archive& ar) {
    // Lists center itself instead of calling Collider::Fields, so isTrigger is not among a
    // character's fields.
    Field(ar, "center", center_, -kMaxLength, kMaxLength);
    Field(ar, "radius", radius_, 0.0f, kMaxLength);
    Field(ar, "height", height_, 0.0f, kMaxLength);
    Field(ar, "skinWidth", skinWidth_, 0.0f, kMaxLength);
}

// ---- rigid body ----

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    if (PhysicsWorld* w = World()) w->Remove(*this);
    // Colliders can outlive the body, so their links are cleared; otherwise AttachedRigidbody
    // would return a dangling pointer.
    for (Collider* c : children_) c->body_ = nullptr;
}

void Rigidbody::OnActivated() {
    if (PhysicsWorld* w = World()) w->Refresh(Owner());
}

void Rigidbody::OnDeactivated() {
    if (PhysicsWorld* w = World()) w->Refresh(Owner());
}

void Rigidbody::Changed() {
    if (!inWorld_) return;
    if (PhysicsWorld* w = World()) w->Refresh(Owner());
}

void Rigidbody::SetMass(float m) {
    // The lower limit also keeps the division by mass in AddForce finite.
    mass_ = std::max(m, 1e-4f);
    if (!isKinematic_) Changed();
}

void Rigidbody::SetIsKinematic(bool on) {
    if (isKinematic_ == on) return;
    isKinematic_ = on;
    if (body_) {
        // Old motion is dropped on a switch in either direction, so a body does not resume the
        // velocity it had before.
        body_->setLinearVelocity(btVector3(0, 0, 0));
        body_->setAngularVelocity(btVector3(0, 0, 0));
    }
    Changed();
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (!body_ || !inWorld_) return;
    if (on) {
        // The flag decides whether Bullet's world applies its gravity to the body when it is
        // added. The body also holds a gravity of its own, so both are updated.
        body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        if (PhysicsWorld* w = World()) body_->setGravity(bt::V(w->Gravity()));
    } else {
        body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body_->setGravity(btVector3(0, 0, 0));
    }
    // A sleeping body would otherwise hang still until something else woke it.
    body_->activate(true);
}

void Rigidbody::SetDrag(float d) {
    drag_ = std::max(0.0f, d);
    // Bullet's damping is a fraction from 0 to 1, so a drag of 3 is stored as 3 but passed as 1.
    // One call sets both values, so the angular one is sent again unchanged.
    if (body_) body_->setDamping(std::min(drag_, 1.0f), std::min(angularDrag_, 1.0f));
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    if (body_) body_->setDamping(std::min(drag_, 1.0f), std::min(angularDrag_, 1.0f));
}

bool Rigidbody::IsSleeping() const {
    return body_ && inWorld_ && !isKinematic_ && body_->getActivationState() == ISLAND_SLEEPING;
}

Vector3 Rigidbody::Velocity() const {
    // Bodies that are kinematic, asleep or outside the world report zero, whatever Bullet still
    // holds.
    if (!body_ || !inWorld_ || isKinematic_ || IsSleeping()) return Vector3(0);
    return bt::V(body_->getLinearVelocity());
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (isKinematic_) return;
    if (body_ && inWorld_) {
        body_->setLinearVelocity(bt::V(v));
        body_->activate(true);
    } else {
        // With no live body the velocity waits in pendingDv_. Assigning rather than adding
        // discards the impulses AddForce had gathered there.
        pendingDv_ = v;
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    if (!body_ || !inWorld_ || isKinematic_ || IsSleeping()) return Vector3(0);
    return bt::V(body_->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (isKinematic_) return;
    if (body_ && inWorld_) {
        body_->setAngularVelocity(bt::V(w));
        body_->activate(true);
    } else {
        pendingDw_ = w;
    }
}

void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    if (isKinematic_) return;
    // The four modes reduce to two running totals, a force and a velocity change. For mass 2, an
    // acceleration of 3 adds force 6 and an impulse of 10 adds velocity 5. The mass at the time of
    // the call is used, so a later SetMass does not alter what is already gathered.
    switch (mode) {
        case ForceMode::Force: pendingForce_ += f; break;
        case ForceMode::Acceleration: pendingForce_ += f * mass_; break;
        case ForceMode::Impulse: pendingDv_ += f / mass_; break;
        case ForceMode::VelocityChange: pendingDv_ += f; break;
    }
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    if (isKinematic_) return;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        pendingTorque_ += t;
    } else if (body_) {
        // An angular impulse through the inverse inertia.
        pendingDw_ += bt::V(body_->getInvInertiaTensorWorld() * bt::V(t));
    }
}

void Rigidbody::Sleep() {
    if (!body_ || !inWorld_ || isKinematic_) return;
    // Velocities are cleared first so that the body starts from rest when it wakes.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (body_ && inWorld_) body_->activate(true);
}

void Rigidbody::Fields(Archive& ar) {
    Field(ar, "mass", mass_, 1e-4f, 1e9f);  // zero would make Bullet take it for a static body
    Field(ar, "drag", drag_, 0.0f, 1e6f);
    Field(ar, "angularDrag", angularDrag_, 0.0f, 1e6f);
    Field(ar, "useGravity", useGravity_);
    Field(ar, "isKinematic", isKinematic_);
}

void RegisterPhysicsTypes() {
    // Collider itself is not registered, just the concrete kinds.
    RegisterComponent<Rigidbody>("Rigidbody");
    RegisterComponent<BoxCollider>("BoxCollider");
    RegisterComponent<SphereCollider>("SphereCollider");
    RegisterComponent<CapsuleCollider>("CapsuleCollider");
    RegisterComponent<MeshCollider>("MeshCollider");
    RegisterComponent<CharacterController>("CharacterController");
}

}  // namespace eng
