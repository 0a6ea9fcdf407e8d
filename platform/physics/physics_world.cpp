/*
 * Simulates a scene's colliders and bodies with Bullet, and answers rays, sphere overlaps and
 * character moves against the same world. A fixed step pushes changed transforms into Bullet,
 * advances it, writes awake dynamic bodies back, then compares the touching pairs with those of
 * the step before to raise enter, stay and exit events. Queries run the same transform sync first,
 * once per frame and step. When an object changes, its body and colliders are taken out and the
 * live ones put back together. Slot numbers and transform versions stored on the components tie
 * them to the tables these paths share.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/state_hash.h"
#include "platform/physics/bt_convert.h"
#include "platform/physics/bt_geometry.h"

namespace eng {

namespace {
// The world the static facade forwards to: the one constructed last. It becomes null when that one
// is destroyed, even if an older world still exists.
PhysicsWorld* g_world = nullptr;
// The longest ray handed to Bullet. An infinite maxDistance is cut to this, since an infinite
// length gives no usable end point.
constexpr float kFarRay = 1.0e5f;

// Takes null, so the result of a lookup or cast can be passed straight in. A component being
// destroyed counts as gone even while it is still enabled.
bool Live(const Component* c) { return c && c->IsActiveAndEnabled() && !c->IsDestroying(); }
}  // namespace

// ---- the Bullet world and the event tables ----

namespace detail {

// Broadphase pairs: the groups and masks, and never a body with a collider on one of
// its own child objects (that collider follows the body; they would fight).
struct PairFilter : btOverlapFilterCallback {
    // The user index says which type the user pointer holds, so it has to be tested before the
    // cast. AddStandalone and AddBody set both when they make the Bullet object.
    static const SceneObject* OwnerOf(const btCollisionObject* o) {
        if (o->getUserIndex() == bt::kCollider) return &static_cast<const Collider*>(o->getUserPointer())->Owner();
        if (o->getUserIndex() == bt::kBody) return &static_cast<const Rigidbody*>(o->getUserPointer())->Owner();
        return nullptr;
    }
    // With this callback installed Bullet no longer runs its own group and mask test, so both
    // directions are tested here. A kinematic body and a static collider, for example, have masks
    // that leave each other out and so never become a pair.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
        if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const bool b0 = o0->getUserIndex() == bt::kBody, b1 = o1->getUserIndex() == bt::kBody;
        // The ancestry rule concerns one body against one lone collider. Two bodies, even parent
        // and child, pass on their masks alone.
        if (b0 == b1) return true;
        const SceneObject* body = OwnerOf(b0 ? o0 : o1);
        const SceneObject* other = OwnerOf(b0 ? o1 : o0);
        // A refused pair gets no manifold, so Collect finds no contact in it: a trigger on a child
        // object raises no events with the body that carries it.
        return !(body && other && other->GetTransform().IsChildOf(body->GetTransform()));
    }
};

// The narrowphase of a trigger pair: a trigger only needs to know whether the two shapes
// touch, not how deep they are. For spheres and capsules against each other or a box the
// answer comes in closed form where Bullet would run GJK and EPA every step for a character
// standing inside a trigger volume. The manifold is made and released when Bullet's own
// algorithm would make and release it, so the dispatcher's manifold order, and with it
// the solver's, stays the same.
class TriggerAlgorithm : public btCollisionAlgorithm {
public:
    explicit TriggerAlgorithm(const btCollisionAlgorithmConstructionInfo& ci) : btCollisionAlgorithm(ci) {}
    ~TriggerAlgorithm() override {
        // The dispatcher owns the memory, so the manifold is handed back and not deleted. Left in
        // the dispatcher's list, it would still point at two objects that may be gone.
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }
    // A pair with a trigger on one side, of shapes this answers for.
    static bool Handles(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
        // When both sides respond, the solver needs real contact points and normals, which the
        // rough single point made here cannot give.
        if (a->getCollisionObject()->hasContactResponse() && b->getCollisionObject()->hasContactResponse()) return false;
        bt::Primitive x, y;
        btScalar d;
        // The distance is thrown away: the call only tells whether this pair of shapes has a
        // closed form. processCollision computes it again from the poses of each step.
        return bt::PrimitiveOf(*a->getCollisionShape(), a->getWorldTransform(), x) &&
               bt::PrimitiveOf(*b->getCollisionShape(), b->getWorldTransform(), y) && bt::SignedDistance(x, y, d);
    }
    // Rebuilds the manifold from nothing each step, with at most one point whose distance says how
    // far apart or how deep the shapes are.
    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* result) override {
        if (!manifold_) manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
        result->setPersistentManifold(manifold_);
        // Old points must go first: the returns below then leave an empty manifold, which Collect
        // reads as not touching.
        manifold_->clearManifold();
        bt::Primitive x, y;
        btScalar d;
        if (!bt::PrimitiveOf(*a->getCollisionShape(), a->getWorldTransform(), x) ||
            !bt::PrimitiveOf(*b->getCollisionShape(), b->getWorldTransform(), y) || !bt::SignedDistance(x, y, d))
            return;
        // Bullet's sphere pair reports only an overlap; every other pair reports any
        // distance within the manifold's reach.
        if (d > 0 && a->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
            b->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
            return;
        // One point says how far apart they are; where it lies matters to no one.
        const btVector3 between = a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin();
        // Shapes with the same centre have no direction between them, and normalizing a zero
        // vector would divide by zero, so up stands in.
        const btVector3 normal = between.fuzzyZero() ? btVector3(0, 1, 0) : between.normalized();
        // The distance may be positive here. Collect later compares it with contactSlop to decide
        // whether the pair counts as touching.
        result->addContactPoint(normal, b->getWorldTransform().getOrigin(), d);
    }
    // A result of 1 means the whole motion is free of impact, so a trigger does not cut a move
    // short.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold_) out.push_back(manifold_);
    }

private:
    btPersistentManifold* manifold_ = nullptr;
};

// Sends trigger pairs of simple shapes to TriggerAlgorithm and leaves the rest to Bullet's own
// table.
struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                        btPersistentManifold* shared, ebtDispatcherQueryType type) override {
        // Closest-point queries want true points and normals, so only the contact query of the
        // step is diverted.
        if (type == BT_CONTACT_POINT_ALGORITHMS && TriggerAlgorithm::Handles(a, b)) {
            btCollisionAlgorithmConstructionInfo ci;
            ci.m_dispatcher1 = this;
            ci.m_manifold = shared;
            // Built in the dispatcher's own storage, because Bullet ends an algorithm by calling
            // its destructor and giving the memory back to the dispatcher. Plain new would not
            // match that.
            return new (allocateCollisionAlgorithm(sizeof(TriggerAlgorithm))) TriggerAlgorithm(ci);
        }
        return btCollisionDispatcher::findAlgorithm(a, b, shared, type);
    }
};

// The state and the work behind PhysicsWorld: the Bullet objects, the tables of what is in the
// world, and the pairs and events of the latest step.
struct WorldImpl {
    // The values start at 1 so that Collect can use 0 for a pair that raises no events.
    enum Kind : std::uint8_t { kContact = 1, kTrigger = 2 };
    // Triggers have no stay event: Collect sends nothing while a trigger pair simply goes on
    // touching.
    enum EventType : std::uint8_t { kEnter, kStay, kExit, kTriggerEnter, kTriggerExit };

    // One touching pair. Side a is the collider with the lower id index, so the same two colliders
    // give the same key in whichever order Bullet lists them.
    struct Pair {
        std::uint64_t key = 0;
        Ref<Collider> a, b;
        std::uint8_t kind = 0;
        // A range in points, good only for the step that made it, since the next Collect clears
        // that buffer.
        int first = 0, count = 0;  // contact points, normals towards a
        Vector3 relVel{0};          // a's velocity minus b's
    };
    // What one side of a pair is told. Each change makes two of these, with self and other
    // exchanged.
    struct Event {
        EventType type;
        Ref<Collider> self, other;
        int first, count;
        bool flip;  // the receiver is the pair's b side
        Vector3 relVel;
    };

    explicit WorldImpl(PhysicsWorld& w)
        : owner(w), config(SharedCollisionConfiguration()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        // Bullet now refreshes the bounds of active objects only, so code that moves a sleeping
        // object has to call updateSingleAabb itself.
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&pairFilter);
        world.getDispatchInfo().m_allowedCcdPenetration = 0.0f;
        // Counts below 64 are raised to 64. With expectedObjects at 200 this reserves room for 200
        // colliders, 400 pairs and 1600 contact points; the tables can still grow past that.
        const auto n = static_cast<std::size_t>(std::max(64, w.Settings().expectedObjects));
        colliders.reserve(n);
        bodies.reserve(n);
        current.reserve(n * 2);
        previous.reserve(n * 2);
        points.reserve(n * 8);
        flipped.reserve(64);
        scratch.reserve(8);
        events.reserve(n * 4);
    }

    // Bullet's collision configuration holds the pools of contact manifolds and pair
    // algorithms, several MiB that Bullet clears when it makes them: one per thread serves
    // every world made there, in turn or side by side (the pools take back what a world
    // gives up). Never freed, so a world that outlives others at exit still has it.
    static btDefaultCollisionConfiguration& SharedCollisionConfiguration() {
        thread_local btDefaultCollisionConfiguration* shared = new btDefaultCollisionConfiguration();
        return *shared;
    }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration& config;
    Dispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Built from the addresses of the dispatcher, broadphase and solver, so those are declared
    // above it: they are constructed before it and destroyed after it.
    btDiscreteDynamicsWorld world;
    PairFilter pairFilter;

    // The pointers do not own: a component has to leave through Remove or Refresh before it is
    // freed. For an entry at index i, slot_ is i.
    std::vector<Collider*> colliders;  // every collider in the world (standalone or body child)
    std::vector<Collider*> scratch;    // a body's colliders while it is rebuilt
    std::vector<Rigidbody*> bodies;    // every body in the world
    // previous holds the pairs of the last step, sorted by key and without duplicates, which the
    // merge in Collect relies on.
    std::vector<Pair> current, previous;
    std::vector<ContactPoint> points, flipped;
    std::vector<Event> events;
    // The highest value stands for no sync yet, so the first query runs one.
    std::uint64_t lastQueryFrame = ~0ull;
    std::uint64_t lastSyncStep = ~0ull;

    // Static colliders also sit in a tree of their own: character sweeps hit nothing else,
    // so they need not walk the crowd of moving objects in the broadphase.
    btDbvt statics;
    // Kept between sweeps so that the walk through the tree can reuse its memory.
    btAlignedObjectArray<const btDbvtNode*> staticStack;
    // Starts at 1 because a controller's groundProbeStatics_ of 0 has to mean that no ground probe
    // is remembered.
    std::uint64_t staticVersion = 1;  // bumped when a static collider enters, leaves or moves
    std::uint64_t membership = 0;     // bumped when any collider enters or leaves

    // Colliders by their object's tag, rebuilt when membership or any tag has changed.
    struct TaggedSet {
        std::string tag;
        // Both counters start at a value that differs from the live ones, so a new set is filled
        // on its first use.
        std::uint64_t membership = ~0ull, tags = ~0ull;
        std::vector<Collider*> list;
    };
    std::vector<TaggedSet> tagged;

    // Maps a Bullet object and a child index to the collider behind it. The index counts only for
    // a body, whose children_ and compound children are in the same order.
    static Collider* Resolve(const btCollisionObject* o, int child) {
        if (!o) return nullptr;
        if (o->getUserIndex() == bt::kCollider) return static_cast<Collider*>(o->getUserPointer());
        if (o->getUserIndex() == bt::kBody) {
            auto* rb = static_cast<Rigidbody*>(o->getUserPointer());
            if (rb->children_.empty()) return nullptr;
            // A body with one collider carries a plain shape, so the index may be -1 or a triangle
            // number. Anything out of range falls back to the first child.
            if (child < 0 || child >= static_cast<int>(rb->children_.size())) child = 0;
            return rb->children_[static_cast<std::size_t>(child)];
        }
        return nullptr;
    }

    static const pool::List<Collider*>& Children(const Rigidbody* b) { return b->children_; }

    // For a body this is the layer of its own object. The mask with 31 keeps the shift in range:
    // layer 33 would use bit 1.
    static std::uint32_t LayerBitOf(const btCollisionObject* o) {
        if (o->getUserIndex() == bt::kCollider) return static_cast<Collider*>(o->getUserPointer())->LayerBit();
        if (o->getUserIndex() == bt::kBody) return 1u << (static_cast<Rigidbody*>(o->getUserPointer())->Owner().Layer() & 31);
        return 0;
    }

    // 0 static, 1 kinematic body, 2 dynamic body, 3 character.
    static int BodyKind(const Collider* c) {
        // Tested first, so a character stays kind 3 even with a body attached. Collect needs a 2
        // on one side for a contact and something other than 0 for a trigger, which is how
        // characters set off triggers.
        if (ComponentCast<CharacterController>(c)) return 3;
        const Rigidbody* rb = c->AttachedRigidbody();
        if (!rb) return 0;
        return rb->IsKinematic() ? 1 : 2;
    }

    // ---- membership ----

    void AddCollider(Collider* c) {
        // Taken before the push, so it is the index the new entry will get: with seven colliders
        // in the table, slot 7.
        c->slot_ = static_cast<int>(colliders.size());
        colliders.push_back(c);
        c->inWorld_ = true;
        ++membership;
    }
    void DropCollider(Collider* c) {
        // A negative slot means the collider is not in the table, so dropping it twice does
        // nothing.
        if (c->slot_ < 0) return;
        ++membership;
        auto i = static_cast<std::size_t>(c->slot_);
        // Keep the table in insertion order: deterministic sync and bake order.
        colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(i));
        // Everything behind the gap moved down by one. Dropping B from A, B, C, D leaves C at slot
        // 1 and D at slot 2.
        for (std::size_t k = i; k < colliders.size(); ++k) colliders[k]->slot_ = static_cast<int>(k);
        c->slot_ = -1;
        c->inWorld_ = false;
    }
    // Keeps insertion order as DropCollider does. The order of this table decides the order in
    // which bodies are synced, written back and hashed.
    void DropBody(Rigidbody* b) {
        if (b->slot_ < 0) return;
        auto i = static_cast<std::size_t>(b->slot_);
        bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
        for (std::size_t k = i; k < bodies.size(); ++k) bodies[k]->slot_ = static_cast<int>(k);
        b->slot_ = -1;
        b->inWorld_ = false;
    }

    // Bodies resting on a collider that leaves must not stay asleep in the air.
    void WakeTouching(const Collider* c) {
        // previous holds what touched at the end of the latest step, so this has to run while the
        // collider's handle is still in there.
        for (const Pair& p : previous) {
            Collider* other = p.a.Raw() == c ? p.b.Get() : (p.b.Raw() == c ? p.a.Get() : nullptr);
            if (!other) continue;
            Rigidbody* rb = other->body_;
            // Kinematic bodies are skipped because AddBody has already set them never to sleep.
            if (rb && rb->inWorld_ && rb->body_ && !rb->IsKinematic()) rb->body_->activate(true);
        }
    }

    // Out of the world; the Bullet object and shape stay for the next activation (pooled
    // objects come back without rebuilding anything).
    void RemoveStandalone(Collider* c) {
        // Does nothing for a collider that is already out, so callers need not check first.
        if (!c->inWorld_) return;
        WakeTouching(c);
        RemoveStatic(c);
        // An object without a broadphase handle is not in Bullet's world and must not be removed
        // from it.
        if (c->object_ && c->object_->getBroadphaseHandle()) world.removeCollisionObject(c->object_.get());
        DropCollider(c);
    }

    // Builds the shape unless the one from last time still fits.
    static bool EnsureShape(Collider* c, bool dynamic) {
        const Vector3 scale = c->GetTransform().LossyScale();
        // scale_ is the scale in use, read for centre offsets and by the sync, while builtScale_
        // is the scale the kept shape was made at.
        c->scale_ = scale;
        // The old shape fits only if nothing marked it dirty, it was built for the same dynamic
        // flag and the scale is unchanged. Switching a body between kinematic and dynamic
        // therefore makes a new one.
        if (c->shape_ && !c->shapeDirty_ && c->shapeDynamic_ == dynamic && math::Equal(scale, c->builtScale_)) return true;
        auto shape = c->MakeShape(dynamic);
        // The old shape stays when no new one can be made. The callers then leave this collider
        // out of the world.
        if (!shape) return false;
        c->shape_ = std::move(shape);
        c->shapeDirty_ = false;
        c->shapeDynamic_ = dynamic;
        c->builtScale_ = scale;
        // Bullet holds a plain pointer to the shape, and the assignment above has just freed the
        // one it pointed to.
        if (c->object_) c->object_->setCollisionShape(c->shape_.get());
        return true;
    }

    // Takes the body and its colliders out together, waking what rested on them. The Bullet body
    // and compound are kept for the next AddBody.
    void RemoveBody(Rigidbody* b) {
        if (b->inWorld_)
            for (Collider* c : b->children_) WakeTouching(c);
        if (b->inWorld_ && b->body_) world.removeRigidBody(b->body_.get());
        for (Collider* c : b->children_) {
            DropCollider(c);
            c->body_ = nullptr;
        }
        b->children_.clear();
        // The compound holds plain pointers to shapes the colliders own and may replace. Emptying
        // it from the end avoids moving the remaining children about.
        if (b->compound_) {
            while (b->compound_->getNumChildShapes() > 0) b->compound_->removeChildShapeByIndex(b->compound_->getNumChildShapes() - 1);
        }
        DropBody(b);
    }

    // Enters a collider that is not part of a body's solid shape: a static one, a trigger or a
    // character. The choice of group, mask and flags below decides which pairs it can form.
    void AddStandalone(Collider* c) {
        const bool character = ComponentCast<CharacterController>(c) != nullptr;
        if (!EnsureShape(c, false)) return;
        if (!c->object_) {
            c->object_ = std::make_unique<btCollisionObject>();
            // Pair filter, queries and event code get from a Bullet object back to its collider
            // through these two values. They are set once, since the object is reused for the
            // collider's whole life.
            c->object_->setUserPointer(c);
            c->object_->setUserIndex(bt::kCollider);
        }
        btCollisionObject* o = c->object_.get();
        o->setCollisionShape(c->shape_.get());
        o->setWorldTransform(bt::T(c->WorldCenter(), c->WorldRotation()));
        // The default is a static collider, which meets only dynamic bodies and triggers carried
        // by bodies.
        int group = bt::kStatic, mask = bt::kDynamic | bt::kBodyTrigger;
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        // Static objects never need their bounds refreshed by the step: they move only
        // through our sync, which updates them itself.
        o->forceActivationState(ISLAND_SLEEPING);
        if (c->IsTrigger()) {
            if (c->AttachedRigidbody()) {
                group = bt::kBodyTrigger;  // a trigger carried by a body also meets static colliders
                mask = bt::kAll;
            } else {
                // Static colliders are left out of this mask: Collect gives no event to a trigger
                // pair when neither side can move.
                group = bt::kTrigger;
                mask = bt::kDynamic | bt::kKinematic | bt::kCharacter | bt::kBodyTrigger;
            }
            // Keeps the solver from pushing things out of the trigger, and is the flag
            // TriggerAlgorithm::Handles looks for.
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        } else if (character) {
            group = bt::kCharacter;
            // Static colliders are absent because MoveCharacter stops at them with its own sweep.
            mask = bt::kDynamic | bt::kTrigger | bt::kBodyTrigger;
            // Replaces the static flag instead of adding to it. WakeCharacter and SettleCharacters
            // tell a character from other lone colliders by this flag.
            flags = btCollisionObject::CF_KINEMATIC_OBJECT;
            o->forceActivationState(ACTIVE_TAG);  // seen by triggers and bodies in its first step
        }
        o->setCollisionFlags(flags);
        // Makes the broadphase proxy whose bounds InsertStatic copies, so the tree insertion has
        // to come after it.
        world.addCollisionObject(o, group, mask);
        // Marks the pose just set as known, so that the next sync does not take it for a move.
        c->syncedVersion_ = c->GetTransform().Version();
        AddCollider(c);
        if (group == bt::kStatic) InsertStatic(c);
        // The shape may be new, so the remembered ground probe is dropped. staticVersion starts at
        // 1 and counts up, so 0 does not match it.
        if (character) static_cast<CharacterController*>(c)->groundProbeStatics_ = 0;
    }

    // ---- the static tree ----

    static btDbvtVolume ProxyVolume(const btCollisionObject* o) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        return btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
    }
    void InsertStatic(Collider* c) {
        c->staticLeaf_ = statics.insert(ProxyVolume(c->object_.get()), c->object_.get());
        ++staticVersion;
    }
    void RemoveStatic(Collider* c) {
        // Triggers, characters and a body's colliders have no leaf, and for them staticVersion
        // must not change.
        if (!c->staticLeaf_) return;
        statics.remove(c->staticLeaf_);
        c->staticLeaf_ = nullptr;
        ++staticVersion;
    }

    // Receives the leaves whose boxes the sweep meets and runs the exact cast on each, with the
    // closest hit gathered in cb.
    struct StaticSweepPolicy : btDbvt::ICollide {
        const btConvexShape* shape;
        const btTransform* from;
        const btTransform* to;
        btCollisionWorld::ConvexResultCallback* cb;
        void Process(const btDbvtNode* leaf) override {
            if (cb->m_closestHitFraction == btScalar(0)) return;  // nothing comes closer
            auto* o = static_cast<btCollisionObject*>(leaf->data);
            // The callback decides what counts, which is how the sweeping object itself is kept
            // out.
            if (!cb->needsCollision(o->getBroadphaseHandle())) return;
            btCollisionWorld::objectQuerySingle(shape, *from, *to, o, o->getCollisionShape(), o->getWorldTransform(), *cb, 0.0f);
        }
    };

    // What btCollisionWorld::convexSweepTest does, with the same bounds test and the same
    // cast per object, over the static tree alone.
    void SweepStatic(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                     btCollisionWorld::ConvexResultCallback& cb) {
        btVector3 aabbMin, aabbMax, linVel, angVel;
        btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
        btTransform r;
        r.setIdentity();
        r.setRotation(from.getRotation());
        // The bounds of the shape at the origin. The tree test widens each node by them and then
        // treats the sweep as a ray: a shape 0.4 wide on either side, moving along x, meets a wall
        // at 5 once its centre reaches 4.6.
        shape->calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, aabbMin, aabbMax);
        const btVector3 path = to.getOrigin() - from.getOrigin();
        const btVector3 dir = path.fuzzyZero() ? btVector3(0, 0, 0) : path.normalized();
        btVector3 inverse;
        unsigned int signs[3];
        for (int i = 0; i < 3; ++i) {
            // An axis without motion gets a huge value in place of a division by zero. Straight
            // down, (0, -1, 0), gives -1 for y and the large constant for x and z, with only the y
            // sign set.
            inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            signs[i] = inverse[i] < btScalar(0);
        }
        StaticSweepPolicy policy;
        policy.shape = shape;
        policy.from = &from;
        policy.to = &to;
        policy.cb = &cb;
        // dir.dot(path) is the length of the path, the farthest distance at which a node is still
        // of interest.
        statics.rayTestInternal(statics.m_root, from.getOrigin(), to.getOrigin(), inverse, signs, dir.dot(path), aabbMin,
                                aabbMax, staticStack, policy);
    }

    // Returns the colliders whose object has the tag, from a list kept per tag. The reference
    // holds only until the next call, which may refill the list or grow the table it lives in.
    const std::vector<Collider*>& Tagged(std::string_view tag) {
        TaggedSet* set = nullptr;
        for (TaggedSet& t : tagged)
            if (t.tag == tag) set = &t;
        if (!set) {
            tagged.push_back(TaggedSet{std::string(tag)});
            set = &tagged.back();
        }
        // Either counter moving makes the list stale: one tells of colliders entering or leaving,
        // the other of tags changing on objects.
        if (set->membership != membership || set->tags != SceneObject::TagVersion()) {
            set->list.clear();
            for (Collider* c : colliders)
                if (c->Owner().CompareTag(tag)) set->list.push_back(c);
            set->membership = membership;
            set->tags = SceneObject::TagVersion();
        }
        return set->list;
    }

    // Expects the body as RemoveBody leaves it, out of the world with children_ empty, because the
    // colliders are appended. shapes holds the live colliders of the body's own object that form
    // its solid shape.
    void AddBody(Rigidbody* b, std::vector<Collider*>& shapes) {
        // Made on first use and kept. The compound exists even for a body with one collider, since
        // a later refresh may find more.
        if (!b->body_) {
            b->compound_ = std::make_unique<btCompoundShape>(/*enableDynamicAabbTree*/ false, 4);
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b->compound_.get());
            b->body_ = std::make_unique<btRigidBody>(info);
            b->body_->setUserPointer(b);
            b->body_->setUserIndex(bt::kBody);
        }
        btRigidBody* body = b->body_.get();
        btCompoundShape* compound = b->compound_.get();
        const bool dynamic = !b->IsKinematic();
        for (Collider* c : shapes) {
            // A collider that yields no shape is left out, and the body goes in with the others.
            if (!EnsureShape(c, dynamic)) continue;
            c->body_ = b;
            b->children_.push_back(c);
            AddCollider(c);
        }
        if (b->children_.empty()) return;  // a body without colliders does not simulate
        // One collider is the body's shape itself, the body placed at its centre: Bullet's
        // compound algorithm allocates on every contact, a plain shape does not.
        b->offset_ = Vector3(0);
        if (b->children_.size() == 1) {
            Collider* c = b->children_[0];
            // With centre (0, 1, 0) and scale 2 the offset is (0, 2, 0): Bullet's body sits two
            // units above the transform. BodyPose adds the offset and WriteBack takes it off
            // again.
            b->offset_ = c->center_ * c->scale_;
            body->setCollisionShape(c->shape_.get());
        } else {
            // Children go in the order of children_, which Resolve needs to turn a child index
            // into a collider. They need no rotation of their own because they sit on the body's
            // own object.
            for (Collider* c : b->children_)
                compound->addChildShape(btTransform(btQuaternion::getIdentity(), bt::V(c->center_ * c->scale_)), c->shape_.get());
            compound->recalculateLocalAabb();
            body->setCollisionShape(compound);
        }
        btCollisionShape* shape = body->getCollisionShape();
        const Transform& t = b->GetTransform();
        btTransform pose = BodyPose(b, t);
        body->setWorldTransform(pose);
        // Bullet derives a kinematic body's velocity from the gap between these two poses. Making
        // them equal lets a body that returns elsewhere enter without a sudden push.
        body->setInterpolationWorldTransform(pose);
        int group, mask;
        if (dynamic) {
            btVector3 inertia(0, 0, 0);
            // Bullet takes a mass of zero for a body that cannot move, so a dynamic body gets at
            // least a tiny one.
            const float m = std::max(b->mass_, 1e-4f);
            shape->calculateLocalInertia(m, inertia);
            body->setMassProps(m, inertia);
            // A body can change between dynamic and kinematic while keeping its Bullet object, so
            // both branches set the flag explicitly. This branch leaves the velocity alone, so a
            // refresh does not stop a moving body.
            body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body->forceActivationState(ACTIVE_TAG);
            body->setDeactivationTime(0);
            group = bt::kDynamic;
            mask = bt::kAll;
        } else {
            body->setMassProps(0, btVector3(0, 0, 0));
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            // A kinematic body is moved by code at times Bullet cannot foresee, so it stays awake.
            body->forceActivationState(DISABLE_DEACTIVATION);
            // Clears what is left from a time as a dynamic body.
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            group = bt::kKinematic;
            // Static colliders, characters and other kinematic bodies are left out: the solver
            // could move neither side of such a pair.
            mask = bt::kDynamic | bt::kTrigger | bt::kBodyTrigger;
        }
        // The world-space inertia depends on both mass and rotation, so this comes after both are
        // set.
        body->updateInertiaTensor();
        body->setDamping(std::clamp(b->drag_, 0.0f, 1.0f), std::clamp(b->angularDrag_, 0.0f, 1.0f));
        const PhysicsSettings& s = owner.Settings();
        body->setSleepingThresholds(s.sleepLinear, s.sleepAngular);
        world.addRigidBody(body, group, mask);
        // addRigidBody applies the world gravity; a body that ignores gravity opts out.
        if (b->useGravity_) {
            body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(world.getGravity());
        } else {
            body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body->setGravity(btVector3(0, 0, 0));
        }
        // The pose was read at this version, so the next SyncBody does not take it for a teleport.
        b->syncedVersion_ = t.Version();
        b->slot_ = static_cast<int>(bodies.size());
        bodies.push_back(b);
        b->inWorld_ = true;
    }

    // ---- transforms ----

    static btTransform BodyPose(const Rigidbody* b, const Transform& t) {
        // The offset turns with the body: under a quarter turn about z, (0, 2, 0) becomes (-2, 0,
        // 0) before it is added to the position.
        const Quaternion rot = t.Rotation();
        return bt::T(t.Position() + rot * b->offset_, rot);
    }

    // Carries a changed transform over to Bullet for a collider with an object of its own. An
    // unchanged version ends the call at once, which keeps syncing many still colliders cheap.
    void SyncStandalone(Collider* c) {
        const Transform& t = c->GetTransform();
        const std::uint32_t v = t.Version();
        if (v == c->syncedVersion_) return;
        c->syncedVersion_ = v;
        Vector3 scale = t.LossyScale();
        if (!math::Equal(scale, c->scale_)) {
            // Takes the collider out and enters it anew, so nothing read before this call may be
            // used after it.
            owner.Refresh(c->Owner());  // rebuilds the shape at the new scale
            return;
        }
        btCollisionObject* o = c->object_.get();
        if (!o) return;
        const btTransform before = o->getWorldTransform();
        o->setWorldTransform(bt::T(c->WorldCenter(), c->WorldRotation()));
        // Static and sleeping objects are passed over when the step refreshes bounds. It also has
        // to come before ProxyVolume, which reads the new bounds.
        world.updateSingleAabb(o);
        if (c->staticLeaf_) {
            btDbvtVolume v = ProxyVolume(o);
            statics.update(c->staticLeaf_, v);
            // Makes characters forget their remembered ground, since what they stood on may have
            // moved.
            ++staticVersion;
        }
        // A mover's upright capsule turned about its own axis fills the same space as before:
        // a character turning on the spot leaves what it touches asleep.
        if (!SameUprightPlace(before, o->getWorldTransform())) WakeCharacter(o);
    }

    // Compares the position and the up axis only, so a turn about the vertical counts as the same
    // place. The limit is a squared length: 1e-12 stands for a difference of 1e-6.
    static bool SameUprightPlace(const btTransform& a, const btTransform& b) {
        return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f && (a.getBasis().getColumn(1) - b.getBasis().getColumn(1)).length2() < 1e-12f;
    }

    // A character mover is a kinematic object, and an awake kinematic object wakes every
    // body it touches in every step: a body resting against an idle character would
    // never sleep. So a character is awake only for the step after it moved, and asleep otherwise.
    static void WakeCharacter(btCollisionObject* o) {
        if (o->isKinematicObject() && o->getActivationState() == ISLAND_SLEEPING) o->setActivationState(ACTIVE_TAG);
    }
    void SettleCharacters() {
        for (Collider* c : colliders) {
            // A collider inside a body is not in the world through an object of its own, so there
            // is nothing to settle.
            btCollisionObject* o = c->body_ ? nullptr : c->object_.get();
            if (o && o->isKinematicObject() && o->getActivationState() == ACTIVE_TAG) o->setActivationState(ISLAND_SLEEPING);
        }
    }

    // Carries a moved transform and the pushes gathered since the last sync over to Bullet.
    void SyncBody(Rigidbody* b) {
        btRigidBody* body = b->body_.get();
        const Transform& t = b->GetTransform();
        const std::uint32_t v = t.Version();
        if (v != b->syncedVersion_) {
            b->syncedVersion_ = v;
            for (Collider* c : b->children_) {
                if (!math::Equal(t.LossyScale(), c->scale_)) {
                    // Refresh rebuilds children_, the list being walked here, so the loop has to
                    // end with it.
                    owner.Refresh(b->Owner());
                    return;
                }
            }
            btTransform pose = BodyPose(b, t);
            body->setWorldTransform(pose);
            // A kinematic body keeps its old interpolation pose, and Bullet takes its velocity
            // from the difference: 0.1 units in a step of 0.02 seconds gives 5 units per second,
            // with which it pushes what it meets.
            if (!b->IsKinematic()) {
                // Moved by code: a teleport.
                body->setInterpolationWorldTransform(pose);
                body->activate(true);
            }
            world.updateSingleAabb(body);
        }
        if (b->IsKinematic()) return;
        if (b->pendingDv_ != Vector3(0) || b->pendingDw_ != Vector3(0)) {
            body->setLinearVelocity(body->getLinearVelocity() + bt::V(b->pendingDv_));
            body->setAngularVelocity(body->getAngularVelocity() + bt::V(b->pendingDw_));
            body->activate(true);
        }
        // Forces add up inside Bullet until the step has used them, so they count once even when a
        // query brought the sync forward.
        if (b->pendingForce_ != Vector3(0) || b->pendingTorque_ != Vector3(0)) {
            body->applyCentralForce(bt::V(b->pendingForce_));
            body->applyTorque(bt::V(b->pendingTorque_));
            body->activate(true);
        }
        // Queries sync too. Left in place, the same push would be added again at the next sync.
        b->pendingDv_ = b->pendingDw_ = b->pendingForce_ = b->pendingTorque_ = Vector3(0);
    }

    void SyncAll() {
        // Refresh may reorder the tables: walk by index and re-check.
        for (std::size_t i = 0; i < bodies.size(); ++i) SyncBody(bodies[i]);
        for (std::size_t i = 0; i < colliders.size(); ++i) {
            Collider* c = colliders[i];
            // Colliders inside a body were already moved with it by SyncBody.
            if (!c->body_) SyncStandalone(c);
        }
    }

    // Copies the poses Bullet computed to the transforms. It runs right after the step, before
    // handlers or queries read them.
    void WriteBack() {
        for (Rigidbody* b : bodies) {
            // For a kinematic body the transform leads and Bullet follows.
            if (b->IsKinematic()) continue;
            btRigidBody* body = b->body_.get();
            // A sleeping body has not moved, and skipping it keeps its transform version
            // unchanged.
            if (!body->isActive()) continue;
            const btTransform& pose = body->getWorldTransform();
            Transform& t = b->GetTransform();
            const Quaternion rot = bt::Q(pose.getRotation());
            t.SetPositionAndRotation(bt::V(pose.getOrigin()) - rot * b->offset_, rot);
            // Setting the transform may change its version. Without this line the next SyncBody
            // would take the write for a teleport and wake the body.
            b->syncedVersion_ = t.Version();
        }
    }

    // ---- events ----

    static Vector3 VelocityOf(const Collider* c) {
        // A collider without a body counts as at rest, a walking character included.
        const Rigidbody* rb = c->AttachedRigidbody();
        return rb ? rb->Velocity() : Vector3(0);
    }

    // Turns Bullet's manifolds into a sorted list of touching pairs and merges it with the list of
    // the step before to find what began, went on and ended. It must run once per step: a second
    // run would report fresh contacts as staying.
    void Collect() {
        current.clear();
        points.clear();
        // Bullet also keeps points of shapes that are merely close. With a slop of 0.01 a gap of
        // 0.005 counts as touching and one of 0.02 does not.
        const float slop = owner.Settings().contactSlop;
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int np = m->getNumContacts();
            if (np == 0) continue;
            int touching = -1;
            for (int k = 0; k < np; ++k)
                if (m->getContactPoint(k).getDistance() < slop) { touching = k; break; }
            if (touching < 0) continue;
            // The first touching point names the colliders for the whole manifold through its
            // child indices.
            const btManifoldPoint& p0 = m->getContactPoint(touching);
            Collider* c0 = Resolve(m->getBody0(), p0.m_index0);
            Collider* c1 = Resolve(m->getBody1(), p0.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const int k0 = BodyKind(c0), k1 = BodyKind(c1);
            std::uint8_t kind = 0;
            if (c0->IsTrigger() || c1->IsTrigger()) {
                // A trigger pair needs something other than a plain static collider on one side at
                // least.
                if (k0 != 0 || k1 != 0) kind = kTrigger;
            } else if (k0 == 2 || k1 == 2) {
                // A contact needs a dynamic body: two things moved by code raise nothing against
                // each other.
                kind = kContact;
            }
            if (!kind) continue;
            const bool swap = c1->Id().index < c0->Id().index;
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            Pair pair;
            // The lower index goes in the upper half, so indices 3 and 7 give 3 * 2^32 + 7
            // whichever of the two Bullet names first.
            pair.key = (std::uint64_t(a->Id().index) << 32) | b->Id().index;
            pair.a = Ref<Collider>(a);
            pair.b = Ref<Collider>(b);
            pair.kind = kind;
            pair.first = static_cast<int>(points.size());
            // Trigger pairs carry no points and keep a relative velocity of zero.
            if (kind == kContact) {
                for (int k = 0; k < np; ++k) {
                    const btManifoldPoint& p = m->getContactPoint(k);
                    if (p.getDistance() >= slop) continue;
                    ContactPoint cp;
                    cp.point = bt::V((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                    // Bullet's normal points from body 1 towards body 0.
                    Vector3 nrm = bt::V(p.m_normalWorldOnB);
                    // Side a is body 1 after a swap, so the normal is turned round to keep
                    // pointing towards a.
                    cp.normal = swap ? -nrm : nrm;
                    cp.separation = p.getDistance();
                    points.push_back(cp);
                }
                pair.relVel = VelocityOf(a) - VelocityOf(b);
            }
            pair.count = static_cast<int>(points.size()) - pair.first;
            current.push_back(pair);
        }
        // Ties go by the first point, so the duplicate that stays is the one from the earlier
        // manifold.
        std::sort(current.begin(), current.end(), [](const Pair& x, const Pair& y) {
            return x.key < y.key || (x.key == y.key && x.first < y.first);
        });
        // One pair may show up in several manifolds (compound children): keep the first.
        current.erase(std::unique(current.begin(), current.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                      current.end());

        events.clear();
        std::size_t i = 0, j = 0;
        auto both = [&](EventType t, const Pair& p) {
            // The b side gets the same range of points with flip set, and Dispatch turns the
            // normals when it delivers. Its relative velocity is negated here.
            events.push_back(Event{t, p.a, p.b, p.first, p.count, false, p.relVel});
            events.push_back(Event{t, p.b, p.a, p.first, p.count, true, -p.relVel});
        };
        auto enter = [&](const Pair& p) { both(p.kind == kContact ? kEnter : kTriggerEnter, p); };
        auto exit = [&](const Pair& p) {
            Pair q = p;
            // The points of the last touch went when the buffer was cleared, so an exit carries
            // none. Its relative velocity is the one from the last step of touching.
            q.count = 0;
            both(p.kind == kContact ? kExit : kTriggerExit, q);
        };
        // Walks two lists sorted by key. With 5 and 8 before and 8 and 9 now, 5 exits, 8 stays and
        // 9 enters.
        while (i < current.size() || j < previous.size()) {
            if (j >= previous.size() || (i < current.size() && current[i].key < previous[j].key)) {
                enter(current[i++]);
            } else if (i >= current.size() || previous[j].key < current[i].key) {
                exit(previous[j++]);
            } else {
                const Pair& c = current[i];
                const Pair& p = previous[j];
                // The same two colliders changed between solid and trigger while touching, so one
                // kind ends and the other begins.
                if (c.kind != p.kind) {
                    exit(p);
                    enter(c);
                } else if (c.kind == kContact) {
                    both(kStay, c);
                }
                ++i;
                ++j;
            }
        }
        // This step's pairs become the ones to compare with next time, and the old storage is
        // reused.
        previous.swap(current);
    }

    // Delivers the events to the components on the receiver's object. Handlers may deactivate or
    // destroy things, so each condition is tested again right before it matters.
    void Dispatch() {
        for (std::size_t e = 0; e < events.size(); ++e) {
            const Event ev = events[e];
            Collider* self = ev.self.Get();
            Collider* other = ev.other.Get();
            // When either collider is gone by now the event is dropped, exits included.
            if (!self || !other) continue;
            SceneObject& obj = self->Owner();
            if (!obj.ActiveInTree() || obj.IsDestroying()) continue;
            Collision col;
            col.collider = ev.other;
            col.thisCollider = ev.self;
            col.rigidbody = Ref<Rigidbody>(other->AttachedRigidbody());
            col.relativeVelocity = ev.relVel;
            if (ev.count > 0) {
                if (ev.flip) {
                    // This buffer is refilled for each flipped event, so a handler must copy the
                    // contacts it wants to keep.
                    flipped.clear();
                    for (int k = 0; k < ev.count; ++k) {
                        ContactPoint cp = points[static_cast<std::size_t>(ev.first + k)];
                        cp.normal = -cp.normal;
                        flipped.push_back(cp);
                    }
                    col.contacts = flipped.data();
                } else {
                    col.contacts = points.data() + ev.first;
                }
                col.contactCount = ev.count;
            }
            // Handlers may add components: walk by index.
            for (std::size_t k = 0; k < obj.ComponentCount(); ++k) {
                // The handler of an earlier component may have switched the object off.
                if (!obj.ActiveInTree()) break;
                Component* comp = obj.ComponentAt(k);
                if (comp->IsDestroying()) continue;
                // An earlier handler may also have destroyed the other collider, which the trigger
                // callbacks take by reference.
                Collider* again = ev.other.Get();
                if (!again) break;
                switch (ev.type) {
                    case kEnter: comp->OnContactEnter(col); break;
                    case kStay: comp->OnContactStay(col); break;
                    case kExit: comp->OnContactExit(col); break;
                    case kTriggerEnter: comp->OnTriggerEnter(*again); break;
                    case kTriggerExit: comp->OnTriggerExit(*again); break;
                }
            }
        }
        events.clear();
    }

    // Syncs for the first query of a frame and for the first after a step. A transform changed
    // later in that frame goes unseen by queries until the next step or frame, or until
    // SyncTransforms is called.
    void QuerySync() {
        const std::uint64_t frame = Time::Frame();
        if (frame != lastQueryFrame || owner.StepCount() != lastSyncStep) {
            lastQueryFrame = frame;
            lastSyncStep = owner.StepCount();
            SyncAll();
        }
    }
};

}  // namespace detail

using detail::WorldImpl;

// ---- ray and overlap callbacks ----

namespace {

// False when the segment a-b passes clear of the object's sphere, capsule or box by more
// than the narrowphase's tolerance: Bullet's convex ray cast stops within 0.01 of a
// surface, and the slack here is five times that. Other shapes always may.
bool SegmentMayTouch(const btCollisionObject& o, const btVector3& a, const btVector3& b) {
    constexpr btScalar kSlack = 0.05f;
    bt::Primitive shape, ray;
    if (!bt::PrimitiveOf(*o.getCollisionShape(), o.getWorldTransform(), shape)) return true;
    ray.a = a;
    ray.b = b;
    btScalar d;
    // A pair without a closed form counts as a possible touch. Otherwise a gap of 0.03 keeps the
    // object for the exact cast, and one of 0.2 drops it.
    return !bt::SignedDistance(shape, ray, d) || d <= kSlack;
}

// Works in two stages: Accepts drops whole objects before the exact cast, and Hit judges each
// result, when the child collider is known.
struct RayFilter {
    std::uint32_t mask;
    Vector3 origin;
    Vector3 end;
    bool Accepts(const btBroadphaseProxy* proxy) const {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if ((WorldImpl::LayerBitOf(o) & mask) == 0) return false;
        // A body may hold several shapes, so it goes on to the exact cast and Hit sorts out its
        // children.
        if (o->getUserIndex() != bt::kCollider) return true;
        // A lone collider the ray cannot touch, or one it starts in, cannot be hit: skip
        // the narrowphase (Hit below would refuse the second anyway).
        if (!SegmentMayTouch(*o, bt::V(origin), bt::V(end))) return false;
        return !static_cast<const Collider*>(o->getUserPointer())->ContainsPoint(origin);
    }
    // The collider hit, or none when the ray started inside it.
    Collider* Hit(const btCollisionWorld::LocalRayResult& r) const {
        // For a compound shape Bullet puts the child's index in this field. For a lone mesh it is
        // a triangle number, which Resolve ignores.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        Collider* c = WorldImpl::Resolve(r.m_collisionObject, child);
        if (!c || (c->LayerBit() & mask) == 0) return nullptr;
        if (c->ContainsPoint(origin)) return nullptr;
        return c;
    }
};

Vector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return math::Normalize(bt::V(n));
}

// Keeps the nearest accepted hit and shortens the ray to it, so that Bullet can skip what lies
// farther away.
struct ClosestRay : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    Collider* hit = nullptr;
    Vector3 normal{0};
    // Triangles of a mesh are hit only from the front.
    explicit ClosestRay(RayFilter f) : filter(f) { m_flags = btTriangleRaycastCallback::kF_FilterBackfaces; }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        Collider* c = filter.Hit(r);
        // Returning the old fraction leaves the ray at its length, so a refused collider does not
        // hide one behind it.
        if (!c) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = c;
        normal = WorldNormal(r, normalInWorldSpace);
        return r.m_hitFraction;
    }
};

// Gathers one hit per collider along the whole ray.
struct AllRay : btCollisionWorld::RayResultCallback {
    RayFilter filter;
    std::vector<RaycastHit>* out;
    Vector3 dir;
    float length;
    AllRay(RayFilter f, std::vector<RaycastHit>* o, Vector3 d, float len) : filter(f), out(o), dir(d), length(len) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = filter.Hit(r);
        if (!c) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        RaycastHit h;
        // The fraction is a share of the ray's length: 0.25 of 40 units is a distance of 10.
        h.distance = r.m_hitFraction * length;
        h.point = filter.origin + dir * h.distance;
        h.normal = WorldNormal(r, normalInWorldSpace);
        h.collider = Ref<Collider>(c);
        // A body's compound may report several children: keep the nearest per collider.
        for (auto& e : *out) {
            if (e.collider.Raw() == c) {
                if (h.distance < e.distance) e = h;
                return m_closestHitFraction;
            }
        }
        out->push_back(h);
        // Unlike ClosestRay this never lowers the fraction, so Bullet goes on to the end of the
        // ray.
        return m_closestHitFraction;
    }
};

// The broadphase offers objects whose boxes meet the sphere's box, and Test then asks each
// collider for the exact answer.
struct SphereQuery : btBroadphaseAabbCallback {
    Vector3 center;
    float radius;
    std::uint32_t mask;
    ColliderList* out;
    void Test(Collider* c) {
        if ((c->LayerBit() & mask) == 0) return;
        if (c->OverlapsSphere(center, radius)) out->push_back(Ref<Collider>(c));
    }
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == bt::kCollider) {
            Test(static_cast<Collider*>(o->getUserPointer()));
        } else if (o->getUserIndex() == bt::kBody) {
            // A body's colliders are tested one by one, so a body can add several entries or none.
            for (Collider* c : WorldImpl::Children(static_cast<Rigidbody*>(o->getUserPointer()))) Test(c);
        }
        return true;
    }
};

// Twelve outward-facing (counter-clockwise) triangles of the box [mn, mx].
template <class F>
void BoxTriangles(const btVector3& mn, const btVector3& mx, F&& emit) {
    // The bits of the corner number choose the high side: 1 for x, 2 for y and 4 for z. Corner 5
    // has high x, low y and high z.
    btVector3 p[8];
    for (int k = 0; k < 8; ++k) p[k] = btVector3((k & 1) ? mx.x() : mn.x(), (k & 2) ? mx.y() : mn.y(), (k & 4) ? mx.z() : mn.z());
    // The winding faces outwards: triangle 0, 4, 6 lies on the low x side, and its edges cross to
    // a normal along -x.
    static const int faces[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                     {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (auto& f : faces) {
        btVector3 tri[3] = {p[f[0]], p[f[1]], p[f[2]]};
        emit(tri);
    }
}

// Finds the first static surface that stands against a character's motion.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const btCollisionObject* self;
    btVector3 dir;
    // The two ends must differ, because the direction between them is normalized.
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* me)
        : ClosestConvexResultCallback(from, to), self(me), dir((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Triggers, bodies and other characters are in other groups and do not stop the sweep.
        return o != self && (proxy->m_collisionFilterGroup & bt::kStatic) != 0;
    }
    // Moving along (1, 0, 0), a floor normal of (0, 1, 0) gives a product of 0 and is ignored,
    // while a wall normal of (-1, 0, 0) gives -1 and stops the sweep.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Surfaces we slide along or move away from do not stop the sweep.
        if (n.dot(dir) > -1e-3f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, true);
    }
};

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : settings_(settings) {
    // This is a global of Bullet, so the world constructed last sets it for the others as well.
    gDeactivationTime = settings_.sleepTime;
    // The constructor of WorldImpl reads Settings(), so settings_ has to be filled before this.
    impl_ = std::make_unique<WorldImpl>(*this);
    impl_->world.setGravity(bt::V(settings_.gravity));
    g_world = this;
}

// Goes through the bodies in table order, so two runs give the same hash only if the bodies also
// entered in the same order.
void PhysicsWorld::HashBodies(StateHasher& h) const {
    for (const Rigidbody* b : impl_->bodies) {
        const btRigidBody& body = *b->body_;
        const btTransform& pose = body.getWorldTransform();
        h.Add(bt::V(pose.getOrigin()));
        h.Add(bt::Q(pose.getRotation()));
        h.Add(bt::V(body.getLinearVelocity()));
        h.Add(bt::V(body.getAngularVelocity()));
    }
}

PhysicsWorld::~PhysicsWorld() {
    // Components outlive us only at shutdown: unhook them so they do not call back.
    auto bodies = impl_->bodies;
    // Walks a copy, because removal edits the table. Bodies go first and drop their colliders with
    // them, which leaves only the standalone ones for the next loop.
    for (Rigidbody* b : bodies) impl_->RemoveBody(b);
    auto colliders = impl_->colliders;
    for (Collider* c : colliders) impl_->RemoveStandalone(c);
    impl_->previous.clear();
    if (g_world == this) g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return g_world; }

int PhysicsWorld::ColliderCount() const { return static_cast<int>(impl_->colliders.size()); }

Vector3 PhysicsWorld::Gravity() const { return bt::V(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& g) {
    impl_->world.setGravity(bt::V(g));  // bodies that opt out keep their zero gravity
    settings_.gravity = g;
}

// The order matters: transforms go in before the step, results come out before the events, and
// handlers run last, when transforms and Bullet agree.
void PhysicsWorld::OnFixedStep(float dt) {
    WorldImpl& w = *impl_;
    w.SyncAll();
    // With zero substeps Bullet advances once by exactly dt and keeps no leftover time.
    w.world.stepSimulation(dt, 0, dt);
    w.WriteBack();
    ++steps_;
    // Marks the world as synced, so queries made from event handlers do not walk the tables again.
    w.lastSyncStep = steps_;
    w.lastQueryFrame = Time::Frame();
    w.Collect();
    // Comes before Dispatch: a handler that moves a character wakes it for the next step, and
    // settling afterwards would undo that.
    w.SettleCharacters();
    w.Dispatch();
}

// Takes the gravity from the scene's settings. If a level on the way to it is missing or of the
// wrong type, the current gravity stays.
void PhysicsWorld::OnSceneLoaded(Scene& scene) {
    if (scene.SettingsJson().empty()) return;
    // Without exceptions a text that does not parse gives a discarded value, which the object test
    // below turns away.
    auto j = nlohmann::json::parse(scene.SettingsJson(), nullptr, /*allow_exceptions*/ false);
    if (!j.is_object()) return;
    auto p = j.find("physics");
    if (p == j.end() || !p->is_object()) return;
    auto g = p->find("gravity");
    if (g == p->end()) return;
    // Bullet integrates whatever it is given: a NaN or a huge value would wreck every body.
    constexpr double kMaxGravity = 1000;
    bool ok = g->is_array() && g->size() == 3;
    // The test for ok comes first, so the array is not indexed unless it has three entries, and a
    // value is read only once it is known to be a number. A y of -20 passes, while -2000 is logged
    // and refused.
    for (std::size_t i = 0; ok && i < 3; ++i) ok = (*g)[i].is_number() && std::abs((*g)[i].get<double>()) <= kMaxGravity;
    if (!ok) {
        Log::ErrorOnce((scene.File().empty() ? std::string("scene") : scene.File()) + ": object 'settings': field 'physics.gravity': " +
                   g->dump() + " is not three numbers in [-1000, 1000]");
        return;
    }
    SetGravity(Vector3((*g)[0].get<float>(), (*g)[1].get<float>(), (*g)[2].get<float>()));
}

// Syncs regardless of frame and step, for code that moved things and wants the next query to see
// it.
void PhysicsWorld::SyncTransforms() {
    impl_->SyncAll();
    impl_->lastQueryFrame = Time::Frame();
    impl_->lastSyncStep = steps_;
}

// Brings the world in line with an object's components after a change. Everything is taken out
// before anything goes back, because a change to one component can move a collider between
// standing alone and being part of the body.
void PhysicsWorld::Refresh(SceneObject& o) {
    WorldImpl& w = *impl_;
    Rigidbody* body = o.GetComponent<Rigidbody>();
    // Take everything of this object out of the world ...
    if (body && (body->inWorld_ || !body->children_.empty())) w.RemoveBody(body);
    for (std::size_t i = 0; i < o.ComponentCount(); ++i) {
        auto* c = ComponentCast<Collider>(o.ComponentAt(i));
        if (c && c->inWorld_) {
            if (c->body_) c->body_ = nullptr;
            w.RemoveStandalone(c);
        }
    }
    // ... and put back what is live, in component order.
    const bool bodyLive = Live(body);
    // Shared storage that saves an allocation per call. Refresh must not be entered again while it
    // is in use.
    std::vector<Collider*>& shapes = w.scratch;
    shapes.clear();
    for (std::size_t i = 0; i < o.ComponentCount(); ++i) {
        auto* c = ComponentCast<Collider>(o.ComponentAt(i));
        if (!Live(c)) continue;
        // Triggers and characters stay on their own even beside a live body, since neither belongs
        // in its solid shape.
        if (bodyLive && !c->IsTrigger() && !ComponentCast<CharacterController>(c)) shapes.push_back(c);
        else w.AddStandalone(c);
    }
    // Waits until all the colliders are gathered, because their number decides between a plain
    // shape and a compound.
    if (bodyLive) w.AddBody(body, shapes);
    shapes.clear();
}

void PhysicsWorld::Remove(Collider& c) {
    // The body leaves with all of its children; it comes back at its object's next refresh.
    if (Rigidbody* b = c.body_) impl_->RemoveBody(b);
    // For a collider that was part of a body this does nothing, since RemoveBody has already taken
    // it out.
    impl_->RemoveStandalone(&c);
}

// The body's colliders leave with it and stay out until their object is refreshed.
void PhysicsWorld::Remove(Rigidbody& b) { impl_->RemoveBody(&b); }

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t mask) {
    impl_->QuerySync();
    const float len = std::min(maxDistance, kFarRay);
    // Written as a negation so that a NaN length is refused too. The direction is expected to have
    // length 1, since distances are fractions of len; a zero vector is refused here.
    if (!(len > 0) || math::SqrMagnitude(ray.direction) < 0.5f) return false;
    btVector3 from = bt::V(ray.origin), to = bt::V(ray.origin + ray.direction * len);
    ClosestRay cb(RayFilter{mask, ray.origin, ray.origin + ray.direction * len});
    impl_->world.rayTest(from, to, cb);
    if (!cb.hit) return false;
    hit.distance = cb.m_closestHitFraction * len;
    hit.point = ray.origin + ray.direction * hit.distance;
    hit.normal = cb.normal;
    hit.collider = Ref<Collider>(cb.hit);
    return true;
}

// A cheap test before an exact cast. True may still turn out to be a miss, because only boxes are
// compared; false means the ray met none of the tagged colliders' boxes.
bool PhysicsWorld::RayMayReachTagged(const Ray& ray, float maxDistance, std::string_view tag) {
    impl_->QuerySync();
    const float len = std::min(maxDistance, kFarRay);
    if (!(len > 0)) return false;
    for (const Collider* c : impl_->Tagged(tag)) {
        // A collider inside a body has no box of its own in the broadphase, so the body's box,
        // which covers it, is used.
        const btCollisionObject* o = c->body_ ? c->body_->body_.get() : c->object_.get();
        const btBroadphaseProxy* p = o ? o->getBroadphaseHandle() : nullptr;
        if (!p) continue;
        // The broadphase box a query tests first, grown a little against rounding.
        Bounds b;
        b.center = bt::V((p->m_aabbMin + p->m_aabbMax) * 0.5f);
        b.extents = bt::V((p->m_aabbMax - p->m_aabbMin) * 0.5f) + Vector3(1e-3f);
        float d;
        if (b.IntersectRay(ray, d) && d <= len) return true;
    }
    return false;
}

int PhysicsWorld::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance, std::uint32_t mask) {
    // Cleared before the checks, so that a refused ray does not leave old hits behind.
    out.clear();
    impl_->QuerySync();
    const float len = std::min(maxDistance, kFarRay);
    if (!(len > 0) || math::SqrMagnitude(ray.direction) < 0.5f) return 0;
    AllRay cb(RayFilter{mask, ray.origin, ray.origin + ray.direction * len}, &out, ray.direction, len);
    impl_->world.rayTest(bt::V(ray.origin), bt::V(ray.origin + ray.direction * len), cb);
    // Bullet reports hits in the order of its tree, not by distance.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(out.size());
}

int PhysicsWorld::OverlapSphere(const Vector3& c, float r, ColliderList& out, std::uint32_t mask) {
    out.clear();
    impl_->QuerySync();
    // Refuses a negative or NaN radius. Zero is allowed and asks which colliders hold the point.
    if (!(r >= 0)) return 0;
    SphereQuery q;
    q.center = c;
    q.radius = r;
    q.mask = mask;
    q.out = &out;
    // The box around the sphere: centre (1, 2, 3) with radius 2 gives (-1, 0, 1) to (3, 4, 5).
    impl_->broadphase.aabbTest(bt::V(c - Vector3(r)), bt::V(c + Vector3(r)), q);
    return static_cast<int>(out.size());
}

// Moves a character by sweeping its shape through the static colliders and sliding along what it
// meets. Bodies do not stop it. moved gets the distance really covered, grounded tells whether it
// stands on something, and the result says whether a sweep hit.
bool PhysicsWorld::MoveCharacter(CharacterController& cc, const Vector3& delta, Vector3& moved, bool& grounded) {
    moved = Vector3(0);
    grounded = false;
    btCollisionObject* self = cc.object_.get();
    auto* shape = dynamic_cast<btConvexShape*>(cc.shape_.get());
    if (!self || !shape) {
        moved = delta;
        return false;
    }
    impl_->QuerySync();
    const float skin = std::max(cc.SkinWidth(), 1e-4f);
    // The capsule stays upright, however its object is turned.
    const btQuaternion rot = btQuaternion::getIdentity();
    Vector3 pos = cc.WorldCenter();
    Vector3 remaining = delta;
    bool hitAny = false;
    // Each pass uses up one surface, so a corner of two walls and a floor takes three. Motion
    // still left after the fourth pass is dropped.
    for (int iter = 0; iter < 4; ++iter) {
        const float len = math::Magnitude(remaining);
        if (len < 1e-6f) break;
        Vector3 target = pos + remaining;
        SweepCallback cb(bt::V(pos), bt::V(target), self);
        impl_->SweepStatic(shape, btTransform(rot, bt::V(pos)), btTransform(rot, bt::V(target)), cb);
        if (!cb.hasHit()) {
            pos = target;
            break;
        }
        hitAny = true;
        Vector3 n = math::Normalize(bt::V(cb.m_hitNormalWorld));
        // 0.7 is the cosine of about 45.6 degrees, so steeper slopes do not count as ground.
        if (n.y > 0.7f) grounded = true;
        // Stop at the surface and stand off it by the skin along its normal, so no
        // travel along the surface is lost.
        pos += remaining * cb.m_closestHitFraction + n * skin;
        // Say (2, -1, 0) meets a floor at fraction 0.5: (1, -0.5, 0) is left, and taking off the
        // part along the normal (0, 1, 0) gives (1, 0, 0) for the next pass.
        remaining = remaining * (1.0f - cb.m_closestHitFraction);
        remaining -= n * glm::dot(remaining, n);  // slide along the surface
    }
    if (!grounded) {
        // Standing on something just below counts as grounded. A character that stands
        // where it stood last time, over the same static geometry, gets the same answer.
        Vector3 down = pos - Vector3(0, skin * 2.0f + 0.02f, 0);
        // The position is compared exactly, so the slightest move probes again. With a skin of
        // 0.02 the probe reaches 0.06 down.
        if (cc.groundProbeStatics_ == impl_->staticVersion && cc.groundProbeAt_ == pos && cc.groundProbeSkin_ == skin) {
            grounded = cc.groundProbeHit_;
        } else {
            SweepCallback cb(bt::V(pos), bt::V(down), self);
            impl_->SweepStatic(shape, btTransform(rot, bt::V(pos)), btTransform(rot, bt::V(down)), cb);
            grounded = cb.hasHit() && cb.m_hitNormalWorld.y() > 0.7f;
            cc.groundProbeAt_ = pos;
            cc.groundProbeSkin_ = skin;
            cc.groundProbeStatics_ = impl_->staticVersion;
            cc.groundProbeHit_ = grounded;
        }
    }
    // The transform has not moved yet, so WorldCenter still gives the start. This has to come
    // before SetPosition.
    moved = pos - cc.WorldCenter();
    Transform& t = cc.GetTransform();
    t.SetPosition(t.Position() + moved);
    self->setWorldTransform(btTransform(rot, bt::V(cc.WorldCenter())));
    // The character may be asleep, and the step would then leave its bounds where they were.
    impl_->world.updateSingleAabb(self);
    if (math::SqrMagnitude(moved) > 0) WorldImpl::WakeCharacter(self);
    // The Bullet object is already in place, so the next sync need not move it again.
    cc.syncedVersion_ = t.Version();
    return hitAny;
}

// Appends the solid colliders that stay put, in table order, without clearing out first.
void PhysicsWorld::CollectStaticColliders(std::vector<const Collider*>& out, std::uint32_t layerMask) const {
    for (const Collider* c : impl_->colliders) {
        if (c->IsTrigger() || c->body_ || ComponentCast<CharacterController>(c)) continue;
        // A collider that stands alone but is carried by a body moves with it, so it is not
        // static.
        if (c->AttachedRigidbody()) continue;
        if ((c->LayerBit() & layerMask) == 0) continue;
        out.push_back(c);
    }
}

// Appends the static colliders as world-space triangles, three coordinates to a vertex and three
// indices to a triangle. What the vectors already hold stays valid, because new indices start
// behind it.
void PhysicsWorld::CollectStaticGeometry(std::vector<float>& vertices, std::vector<int>& triangles,
                                         std::uint32_t layerMask) const {
    std::vector<const Collider*> list;
    CollectStaticColliders(list, layerMask);
    struct Collector : btTriangleCallback {
        std::vector<float>* v;
        std::vector<int>* t;
        btTransform pose;
        void processTriangle(btVector3* tri, int, int) override {
            // With 12 floats stored there are four vertices, so this triangle gets indices 4, 5
            // and 6. Vertices are not shared between triangles.
            const int base = static_cast<int>(v->size() / 3);
            for (int k = 0; k < 3; ++k) {
                btVector3 w = pose * tri[k];
                v->push_back(w.x());
                v->push_back(w.y());
                v->push_back(w.z());
            }
            t->push_back(base);
            t->push_back(base + 1);
            t->push_back(base + 2);
        }
    };
    for (const Collider* c : list) {
        const btCollisionObject* o = c->object_.get();
        if (!o) continue;
        const btCollisionShape* s = o->getCollisionShape();
        Collector col;
        col.v = &vertices;
        col.t = &triangles;
        col.pose = o->getWorldTransform();
        if (s->isConcave()) {
            // A box large enough to take in every triangle of the mesh.
            btVector3 big(1e30f, 1e30f, 1e30f);
            static_cast<const btConcaveShape*>(s)->processAllTriangles(&col, -big, big);
        } else if (auto* box = dynamic_cast<const btBoxShape*>(s)) {
            // Bullet keeps a box smaller by its margin, so the size with the margin is the real
            // outer one.
            btVector3 h = box->getHalfExtentsWithMargin();
            BoxTriangles(-h, h, [&](btVector3* tri) { col.processTriangle(tri, 0, 0); });
        } else {
            // Spheres and capsules: the box around them is enough for a walkable-surface bake.
            btVector3 mn, mx;
            // Taken without the pose, which the collector applies to each corner, so the box turns
            // with the object. A sphere of radius 0.5 becomes a cube with sides of 1.
            s->getAabb(btTransform::getIdentity(), mn, mx);
            BoxTriangles(mn, mx, [&](btVector3* tri) { col.processTriangle(tri, 0, 0); });
        }
    }
}

// ---- facade ----

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
    // Without a world nothing is hit, and hit is left as it was.
    return g_world && g_world->Raycast(ray, hit, maxDistance, layerMask);
}
bool Physics::RayMayReachTagged(const Ray& ray, float maxDistance, std::string_view tag) {
    return g_world && g_world->RayMayReachTagged(ray, maxDistance, tag);
}
int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance, std::uint32_t layerMask) {
    if (!g_world) {
        // Cleared even without a world, so the caller does not read hits from an earlier call.
        out.clear();
        return 0;
    }
    return g_world->RaycastAll(ray, out, maxDistance, layerMask);
}
bool Physics::Linecast(const Vector3& a, const Vector3& b, RaycastHit& hit, std::uint32_t layerMask) {
    Vector3 d = b - a;
    float len = math::Magnitude(d);
    // Points this close give no usable direction, and dividing by their distance could divide by
    // zero.
    if (len < 1e-6f) return false;
    // From (0, 0, 0) to (0, 0, 5) this casts along (0, 0, 1) for 5 units, so hit.distance is
    // measured from a.
    return Raycast(Ray(a, d / len), hit, len, layerMask);
}
int Physics::OverlapSphere(const Vector3& center, float radius, ColliderList& out, std::uint32_t layerMask) {
    if (!g_world) {
        out.clear();
        return 0;
    }
    return g_world->OverlapSphere(center, radius, out, layerMask);
}
// Without a world callers get ordinary earth gravity.
Vector3 Physics::Gravity() { return g_world ? g_world->Gravity() : Vector3(0, -9.81f, 0); }
// Without a world the value is dropped and not kept for a later one.
void Physics::SetGravity(const Vector3& g) { if (g_world) g_world->SetGravity(g); }
void Physics::SyncTransforms() { if (g_world) g_world->SyncTransforms(); }

// Gives null once the other collider no longer exists, so handlers that keep a Collision have to
// check.
SceneObject* Collision::OtherObject() const {
    Collider* c = collider.Get();
    return c ? &c->Owner() : nullptr;
}

SceneObject* RaycastHit::Object() const {
    Collider* c = collider.Get();
    return c ? &c->Owner() : nullptr;
}

}  // namespace eng
