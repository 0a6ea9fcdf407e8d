#pragma once
// Conversions between our glm value types and Bullet's (internal to the physics layer).
#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

namespace eng::bt {

inline btVector3 V(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 V(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline btQuaternion Q(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion Q(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform T(const Vector3& p, const Quaternion& q) { return btTransform(Q(q), V(p)); }

// Collision filter groups: who may pair with whom in the broadphase.
enum Group : int {
    kStatic = 1,
    kDynamic = 2,
    kKinematic = 4,
    kCharacter = 8,
    kTrigger = 16,      // a trigger on a static object
    kBodyTrigger = 32,  // a trigger on an object with a rigid body
    kAll = 63,
};

// What a Bullet object's user index says its user pointer is.
enum Owner : int { kNone = 0, kCollider = 1, kBody = 2 };

}  // namespace eng::bt
