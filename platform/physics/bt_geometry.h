#pragma once
// Closed-form distances between Bullet's simple convex shapes (internal to the physics
// layer). Each shape is a core (a point, a segment or a box) grown by a margin, exactly as
// Bullet's support functions describe it: a sphere is a point grown by its radius, a
// capsule its segment grown by its radius, a box its shrunken box grown by its margin.
#include <btBulletDynamicsCommon.h>

namespace eng::bt {

// Squared distance between the segments p0-p1 and q0-q1 (Ericson, Real-Time Collision
// Detection 5.1.9).
btScalar SqrDistanceSegments(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1);

// A sphere, capsule or box of a collision object, in world space.
struct Primitive {
    enum Kind { kSegment, kBox } kind = kSegment;
    btVector3 a{0, 0, 0}, b{0, 0, 0};  // kSegment: the core's two ends (equal for a sphere)
    btTransform pose;                  // kBox: the box's placement
    btVector3 half{0, 0, 0};           // kBox: half extents of the core
    btScalar margin = 0;
};

// The primitive of `shape` at `pose`; false for any other shape, or a scaled one.
bool PrimitiveOf(const btCollisionShape& shape, const btTransform& pose, Primitive& out);

// Distance between the two shapes' surfaces; at most zero when they overlap (then it only
// says that they do). Two boxes are not handled: false.
bool SignedDistance(const Primitive& x, const Primitive& y, btScalar& distance);

}  // namespace eng::bt
