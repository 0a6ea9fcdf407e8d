#include "battle/soldier_navigation.h"

namespace {
constexpr float kArrived = 1e-3f;  // squared horizontal distance that counts as arrived
}

void SoldierNavigation::Bind(eng::SceneObject& /*owner*/) {}

void SoldierNavigation::SetDestination(const eng::Vector3& destination) {
    destination_ = destination;
    hasDestination_ = true;
}

void SoldierNavigation::Stop() { stopped_ = true; }
void SoldierNavigation::Resume() { stopped_ = false; }
bool SoldierNavigation::PathPending() const { return false; }

eng::Vector3 SoldierNavigation::DesiredVelocity(const eng::Vector3& position, float speed) const {
    if (stopped_ || !hasDestination_) return eng::Vector3(0);
    eng::Vector3 d(destination_.x - position.x, 0, destination_.z - position.z);
    if (eng::math::SqrMagnitude(d) < kArrived) return eng::Vector3(0);
    return eng::math::Normalize(d) * speed;
}

void SoldierNavigation::SetSimulatedPosition(const eng::Vector3& position) { simulated_ = position; }
