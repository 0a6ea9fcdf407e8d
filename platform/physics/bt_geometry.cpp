/*
 * Computes the gap between two simple Bullet shapes in closed form, with no iterative solver.
 * PrimitiveOf reduces a shape and its pose to a core plus a margin; SignedDistance takes two of
 * these, measures between the cores and subtracts both margins. When one is a box, the segment is
 * first moved into the box's frame, so the box helpers can assume a box centred on the origin and
 * aligned with the axes. No state is kept between calls, and a false return leaves the output
 * argument unwritten.
 */
#include "platform/physics/bt_geometry.h"

#include <algorithm>

namespace eng::bt {

btScalar SqrDistanceSegments(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (a <= SIMD_EPSILON && e <= SIMD_EPSILON) return r.length2();
    if (a <= SIMD_EPSILON) {
        t = btClamped(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (e <= SIMD_EPSILON) {
            s = btClamped(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2), denom = a * e - b * b;
            // A zero denominator means parallel segments, where many pairs are equally near, so s
            // = 0 is picked and t is solved from it.
            s = denom != 0 ? btClamped((b * f - c * e) / denom, btScalar(0), btScalar(1)) : btScalar(0);
            t = (b * s + f) / e;
            // When t leaves [0, 1] it is pinned to that end and s is solved again for it. With p
            // from (0,0,0) to (4,0,0) and q from (1,2,0) to (1,1,0), s = 0.25 and t = 2; t becomes
            // 1, s stays 0.25 and the squared distance is 1.
            if (t < 0) {
                t = 0;
                s = btClamped(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = btClamped((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
}

namespace {

btScalar SqrDistancePointBox(const btVector3& p, const btVector3& h) {
    btScalar d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar v = p[i];
        if (v < -h[i]) d2 += (v + h[i]) * (v + h[i]);
        else if (v > h[i]) d2 += (v - h[i]) * (v - h[i]);
    }
    return d2;
}

// Clips the segment against the three slabs of the box; [t0, t1] is the part still inside. For
// half extent 1 and x running from -3 to 3, the x slab leaves [1/3, 2/3].
bool SegmentCrossesBox(const btVector3& a, const btVector3& b, const btVector3& h) {
    const btVector3 d = b - a;
    btScalar t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        if (btFabs(d[i]) < SIMD_EPSILON) {
            if (a[i] < -h[i] || a[i] > h[i]) return false;
            continue;
        }
        btScalar u0 = (-h[i] - a[i]) / d[i], u1 = (h[i] - a[i]) / d[i];
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        if (t0 > t1) return false;
    }
    return true;
}

// A segment clear of a box is nearest to it at one of its ends or along one of the box's
// twelve edges (a segment parallel to a face is as near at an edge or an end).
btScalar SqrDistanceSegmentBox(const btVector3& a, const btVector3& b, const btVector3& h) {
    if (SegmentCrossesBox(a, b, h)) return 0;
    btScalar best = std::min(SqrDistancePointBox(a, h), SqrDistancePointBox(b, h));
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        // The two bits of k pick the sides on the other two axes, giving the four edges parallel
        // to this one.
        for (int k = 0; k < 4; ++k) {
            btVector3 e0, e1;
            e0[axis] = -h[axis];
            e1[axis] = h[axis];
            e0[u] = e1[u] = (k & 1) ? h[u] : -h[u];
            e0[v] = e1[v] = (k & 2) ? h[v] : -h[v];
            best = std::min(best, SqrDistanceSegments(a, b, e0, e1));
        }
    }
    return best;
}

}  // namespace

bool PrimitiveOf(const btCollisionShape& shape, const btTransform& pose, Primitive& out) {
    if (!(shape.getLocalScaling() - btVector3(1, 1, 1)).fuzzyZero()) return false;
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            out.kind = Primitive::kSegment;
            out.a = out.b = pose.getOrigin();
            out.margin = static_cast<const btSphereShape&>(shape).getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            // Bullet's half height leaves out the round caps, so the ends are the cap centres.
            const btVector3 axis = pose.getBasis().getColumn(capsule.getUpAxis()) * capsule.getHalfHeight();
            out.kind = Primitive::kSegment;
            out.a = pose.getOrigin() - axis;
            out.b = pose.getOrigin() + axis;
            out.margin = capsule.getRadius();
            return true;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            out.kind = Primitive::kBox;
            out.pose = pose;
            out.half = box.getHalfExtentsWithoutMargin();
            out.margin = box.getMargin();
            return true;
        }
        default: return false;
    }
}

bool SignedDistance(const Primitive& x, const Primitive& y, btScalar& distance) {
    if (x.kind == Primitive::kBox && y.kind == Primitive::kBox) return false;
    btScalar core2;
    if (x.kind == Primitive::kSegment && y.kind == Primitive::kSegment) {
        core2 = SqrDistanceSegments(x.a, x.b, y.a, y.b);
    } else {
        const Primitive& box = x.kind == Primitive::kBox ? x : y;
        const Primitive& seg = x.kind == Primitive::kBox ? y : x;
        const btTransform inv = box.pose.inverse();
        core2 = SqrDistanceSegmentBox(inv * seg.a, inv * seg.b, box.half);
    }
    // Spheres of radius 1 and 2 with centres 5 apart give 5 - 1 - 2 = 2. Touching cores give minus
    // the sum of the margins, which is not a penetration depth.
    distance = btSqrt(core2) - x.margin - y.margin;
    return true;
}

}  // namespace eng::bt
