#include "battle/soldier_navigation.h"

namespace {
constexpr float kArrived = 1e-3f;  // squared horizontal distance that counts as arrived
// A target that moved less than this since the last request keeps the running path:
// soldiers chase soldiers, and re-planning for every step of the target would keep a
// crowd's path queue full (agents wait for their path and stand still meanwhile).
constexpr float kRepathSqr = 0.5f * 0.5f;
}

void SoldierNavigation::Bind(eng::SceneObject& owner) {
    agent_ = eng::Ref<eng::NavigationAgent>(owner.GetComponent<eng::NavigationAgent>());
    if (agent_) {
        agent_->SetUpdatePosition(false);
        agent_->SetUpdateRotation(false);
        avoids_ = agent_->Avoidance();
    }
}

void SoldierNavigation::SetDestination(const eng::Vector3& destination) {
    destination_ = destination;
    hasDestination_ = true;
    if (UsesAgent()) {
        const bool planned = agent_->HasPath() || agent_->PathPending();
        if (planned && eng::math::SqrMagnitude(destination - sent_) < kRepathSqr) return;
        // A new destination restarts the agent's request, and the crowd answers zero
        // until its next update; keep walking the old path meanwhile, as the agent does.
        carried_ = agent_->DesiredVelocity();
        agent_->SetDestination(destination);
        sent_ = destination;
    }
}

void SoldierNavigation::Stop() {
    stopped_ = true;
    if (!UsesAgent()) return;
    agent_->Stop();
    // Standing, its sampled velocity would only be thrown away: the mover does not move it.
    if (agent_->Avoidance()) agent_->SetAvoidance(false);
}

void SoldierNavigation::Resume() {
    stopped_ = false;
    if (!UsesAgent()) return;
    if (agent_->Avoidance() != avoids_) agent_->SetAvoidance(avoids_);
    agent_->Resume();
}

bool SoldierNavigation::IsStopped() const { return UsesAgent() ? agent_->IsStopped() : stopped_; }

bool SoldierNavigation::PathPending() const { return UsesAgent() && agent_->PathPending(); }

eng::Vector3 SoldierNavigation::DesiredVelocity(const eng::Vector3& position, float speed) const {
    if (UsesAgent()) {
        const eng::Vector3 v = agent_->DesiredVelocity();
        if (eng::math::SqrMagnitude(v) > 0 || !agent_->PathPending() || agent_->IsStopped()) return v;
        return carried_;
    }
    if (stopped_ || !hasDestination_) return eng::Vector3(0);
    eng::Vector3 d(destination_.x - position.x, 0, destination_.z - position.z);
    if (eng::math::SqrMagnitude(d) < kArrived) return eng::Vector3(0);
    return eng::math::Normalize(d) * speed;
}

void SoldierNavigation::SetSimulatedPosition(const eng::Vector3& position) {
    if (UsesAgent()) agent_->SetNextPosition(position);
}
