/*
 * Keeps a shield's health, tells whether it still stands after damage, and finds where something
 * should meet it. Both shield kinds share the fields and the box taken in OnCreated, and differ in
 * what a fall sets off.
 */
#include "battle/force_shield.h"

#include "platform/core/log.h"
#include "platform/physics/physics.h"

void ShieldCommon::Fields(eng::Archive& ar) {
    eng::Field(ar, "_isBase", _isBase);
    eng::Field(ar, "_team", _team);
    eng::Field(ar, "_yOffset", _yOffset);
    eng::Field(ar, "_health", _health);
}

void ShieldCommon::OnCreated() {
    // Every soldier of an area without opponents takes its shield: room for a crowd.
    _unBindHandler.Reserve(256);
    // Taken once: a shield that moves keeps its starting box.
    if (auto* mesh = GetComponent<eng::MeshCollider>()) _bounds = mesh->GetBounds();
}

// Follows a level line at height _yOffset towards the shield's centre and returns where it enters
// the box; a miss gives the starting point at that height.
eng::Vector3 ShieldCommon::GetClosestPosition(const eng::Vector3& position) {
    const eng::Vector3 c = Position();
    const eng::Vector3 o(position.x, _yOffset, position.z);
    const eng::Ray ray(o, eng::Vector3(c.x, _yOffset, c.z) - o);
    float distance = 0;
    if (_bounds.IntersectRay(ray, distance)) return ray.GetPoint(distance);
    return o;
}

void ShieldCommon::LogFall() const { eng::Log::Debug("Losed Team : " + eng::EnumToString(_team)); }

bool ForceShield::TakeDamage(float value) {
    _health -= value;
    if (_health > 0) return true;
    _canTargeted = false;
    if (_isDestoried) return false;
    // _isDestoried lets the handlers run for the first fall only. Health of exactly 0 already
    // counts as fallen.
    _unBindHandler.Invoke(this);
    _isDestoried = true;
    LogFall();
    return false;
}

bool BaseShield::TakeDamage(float value) {
    _health -= value;
    if (_health > 0) return true;
    _canTargeted = false;
    LogFall();
    return false;
}
