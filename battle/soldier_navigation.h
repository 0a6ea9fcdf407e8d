#pragma once
// The soldier's path planner, as the soldier uses it: a destination, stop and resume,
// path-pending, the desired velocity and the simulated position. The agent never moves
// or turns the transform itself: the soldier's character mover does.
//
// Without a navigation agent on the object (or before the navigation layer is present)
// it plans a straight line to the destination on the XZ plane.
#include "platform/core/math.h"
#include "platform/core/scene.h"

class SoldierNavigation {
public:
    // Finds the agent on `owner` and tells it to leave the transform alone.
    void Bind(eng::SceneObject& owner);
    void SetDestination(const eng::Vector3& destination);
    void Stop();
    void Resume();
    bool PathPending() const;
    // Direction towards the next corner times the speed; zero when stopped, arrived or
    // without a path.
    eng::Vector3 DesiredVelocity(const eng::Vector3& position, float speed) const;
    void SetSimulatedPosition(const eng::Vector3& position);
    bool IsStopped() const { return stopped_; }
    bool HasDestination() const { return hasDestination_; }
    eng::Vector3 Destination() const { return destination_; }

private:
    eng::Vector3 destination_{0};
    eng::Vector3 simulated_{0};
    bool hasDestination_ = false;
    bool stopped_ = false;
};
