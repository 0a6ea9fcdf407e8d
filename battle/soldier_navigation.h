#pragma once
// The soldier's path planner, as the soldier uses it: a destination, stop and resume,
// path-pending, the desired velocity and the simulated position. The agent never moves
// or turns the transform itself: the soldier's character mover does.
//
// In an engine without the navigation subsystem (bare test engines), or on an object
// without an agent, it plans a straight line to the destination on the XZ plane.
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"

class SoldierNavigation {
public:
    // Finds the agent on `owner` and tells it to leave the transform alone.
    void Bind(eng::SceneObject& owner);
    void SetDestination(const eng::Vector3& destination);
    // A stopped soldier stands to shoot: its agent stops sidestepping (the others still
    // steer round it) until it walks again.
    void Stop();
    void Resume();
    [[nodiscard]] bool PathPending() const;
    // Direction towards the next corner times the speed; zero when stopped, arrived or
    // without a path.
    eng::Vector3 DesiredVelocity(const eng::Vector3& position, float speed) const;
    void SetSimulatedPosition(const eng::Vector3& position);
    [[nodiscard]] bool IsStopped() const;
    eng::NavigationAgent* Agent() const { return UsesAgent() ? agent_.Get() : nullptr; }

private:
    [[nodiscard]] bool UsesAgent() const { return agent_ && eng::NavigationSystem::Current(); }

    eng::Ref<eng::NavigationAgent> agent_;
    eng::Vector3 destination_{0};
    eng::Vector3 carried_{0};  // the agent's desired velocity before its latest request
    eng::Vector3 sent_{0};     // the destination of the agent's latest request
    bool hasDestination_ = false;
    bool avoids_ = true;       // the agent's own avoidance setting, used while walking
    bool stopped_ = false;
};
