#pragma once
// Ballistic launch at a fixed elevation: the speed that carries a capsule from the shoot
// point (this object's position) to a target point, the predicted arc drawn by the line
// renderer of the same object, and the launch of a clone with that velocity.
//
// ProjectileThrow serves the player's launcher (ShootObject takes a screen point and
// finds the world target itself), AIProjectileThrow the AI's (world target, no aim
// circle, the clone's body is left as it is). Everything else is shared.
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"

// Shared maths and drawing of both launchers. Not registered on its own.
class BallisticThrow : public eng::Component {
public:
    enum class ArchLimit : std::int32_t { Height = 0, Time = 1 };

    // Serialized (public) fields; the subclasses list them in their own order.
    bool useDefaultSetting = false;
    bool showTrajectory = false;
    std::int32_t archLineCount = 0;
    float archCalcInterval = 0;
    float archHeightLimit = 0;
    float throwAngle = 0;
    eng::Ref<eng::SceneObject> ground;
    float startLineWidth = 0;
    float endLineWidth = 0;
    eng::Color startColor{0, 0, 0, 0};
    eng::Color endColor{0, 0, 0, 0};
    float startAlpha = 0;
    float endAlpha = 0;
    float gravity = 0;

    // Sampling stops here even when the arc never comes down (gravity up or zero).
    static constexpr int kMaxArcSamples = 4096;

    // Aims at a world point: the launch speed, and when reachable the launch velocity and
    // the arc. An unreachable point logs "impossible hit point" and keeps the last aim.
    void CheckVector(const eng::Vector3& hitPos);

    // Launch speed (0 when unreachable) and velocity, from this shoot point.
    float CalculateVectorFromAngle(const eng::Vector3& pos, float angle) const;
    eng::Vector3 ConvertVectorToVector3(float speed, float angle, const eng::Vector3& pos) const;

    float SpeedOfLastAim() const { return spdVec; }
    eng::Vector3 LaunchVelocity() const { return shootVec; }
    eng::LineDrawer* Line() const { return line.Get(); }
    const std::vector<eng::Vector3>& ArcSamples() const { return points_; }  // landing point first

public:
    void OnStart() override;

protected:
    BallisticThrow() = default;
    // Built-in drawing values of the launcher kind.
    virtual void BuiltInLook(float& startWidth, float& endWidth, eng::Color& start, eng::Color& end) const = 0;
    // Called at the end of each drawing with the arc's landing point (none: no samples).
    virtual void PlaceMarker(const eng::Vector3* /*landing*/) {}
    // The point actually aimed at for a wanted one (the player's launcher keeps its aim on
    // the floor it can reach).
    virtual eng::Vector3 Reachable(const eng::Vector3& wanted) const { return wanted; }
    // Clones `shootObj` at the shoot point and pushes it with the current launch velocity.
    eng::SceneObject* Launch(eng::SceneObject* shootObj, bool makeDynamic);

    void InitializeComponents();
    void InitializeVariables();
    void DisplayTrajectory(const eng::Vector3& hitPos);
    void ApplyLineLook();
    eng::Vector3 ShootPosition() const;

    // Runtime (not serialized).
    eng::Ref<eng::SceneObject> shootPoint;
    float spdVec = 0;
    std::vector<eng::Ref<eng::SceneObject>> archObj;
    eng::Vector3 shootVec{0};
    eng::Ref<eng::LineDrawer> line;

private:
    std::unique_ptr<eng::Material> lineMaterial_;
    std::vector<eng::Vector3> points_;  // reused by every drawing
};

class ProjectileThrow final : public BallisticThrow {
public:
    eng::Ref<eng::SceneObject> aimCircle;
    // The floor a throw can reach, as a box (min and max corners; an empty box: anywhere).
    // An aim off it goes to the nearest point on its top, so dragging into the sky or past
    // the walls still aims, at the edge of the arena.
    eng::Vector3 reachableMin{0};
    eng::Vector3 reachableMax{0};

    // `screenPos` in pixels (z ignored): the release point, moved 5 px right and 50 px up,
    // picks the world target. Returns the launched clone (none without one to throw).
    eng::SceneObject* ShootObject(eng::SceneObject* shootObj, const eng::Vector3& screenPos);

    void Fields(eng::Archive& ar) override;

protected:
    void BuiltInLook(float& startWidth, float& endWidth, eng::Color& start, eng::Color& end) const override;
    void PlaceMarker(const eng::Vector3* landing) override;
    eng::Vector3 Reachable(const eng::Vector3& wanted) const override;
};

class AIProjectileThrow final : public BallisticThrow {
public:
    // `hitPos` is the world target. The clone keeps its own body settings.
    eng::SceneObject* ShootObject(eng::SceneObject* shootObj, const eng::Vector3& hitPos);

    void Fields(eng::Archive& ar) override;

protected:
    void BuiltInLook(float& startWidth, float& endWidth, eng::Color& start, eng::Color& end) const override;
};

// The yaw that turns the x axis onto the horizontal direction from `from` to `to`
// (identity when they share x and z). Equal to the shortest rotation for every
// direction, and upright also when the direction is exactly -x.
eng::Quaternion HorizontalAim(const eng::Vector3& from, const eng::Vector3& to);
