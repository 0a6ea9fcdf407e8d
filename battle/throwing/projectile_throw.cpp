/*
 * Turns a target point into a launch velocity, a predicted arc and a thrown clone, all for a fixed
 * throw angle. Both ShootObject methods run CheckVector first: it lets Reachable move the target,
 * solves for the speed, stores shootVec and, if wanted, draws the arc. Launch then reads the
 * stored shootVec, so that order matters. The speed is solved with the gravity field while the arc
 * is sampled with the physics engine's own gravity, so the two have to agree for the line to end
 * at the target.
 */
#include "battle/throwing/projectile_throw.h"

#include <algorithm>
#include <cmath>

#include "battle/team.h"
#include "battle/game_session.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

using eng::Vector3;

// Height is left out of the direction, so the result is a pure yaw. A direction of (0, 0, -1)
// gives phi = atan2(1, 0), which is 90 degrees, and turns the x axis onto -z.
eng::Quaternion HorizontalAim(const Vector3& from, const Vector3& to) {
    Vector3 dir = eng::math::Normalize(Vector3(to.x - from.x, 0, to.z - from.z));
    if (dir == Vector3(0)) return eng::math::Identity();
    // A turn about +Y by phi takes (1,0,0) to (cos phi, 0, -sin phi).
    float phi = std::atan2(-dir.z, dir.x);
    return glm::angleAxis(phi, Vector3(0, 1, 0));
}

// ---- shared ----

void BallisticThrow::OnStart() {
    // The look is applied in here, before the built-in widths and colours are set; they still take
    // effect because DisplayTrajectory applies the look again at each drawing.
    InitializeComponents();
    if (useDefaultSetting) InitializeVariables();
}

void BallisticThrow::InitializeComponents() {
    shootPoint = eng::Ref<eng::SceneObject>(&Owner());
    archObj.clear();
    auto* lr = GetComponent<eng::LineDrawer>();
    if (!lr) lr = Owner().AddComponent<eng::LineDrawer>();  // the required companion
    line = eng::Ref<eng::LineDrawer>(lr);
    lineMaterial_ = std::make_unique<eng::Material>("Sprites/Default");
    lr->material = eng::Ref<eng::Material>(lineMaterial_.get());
    ApplyLineLook();
    points_.reserve(static_cast<std::size_t>(std::max(64, archLineCount * 2)));
}

// Leaves throwAngle and gravity at their loaded values. archHeightLimit also keeps its loaded
// value when no object is named Ground.
void BallisticThrow::InitializeVariables() {
    showTrajectory = true;
    archLineCount = 50;
    archCalcInterval = 0.2f;
    if (eng::Engine* e = eng::Engine::Current())
        if (eng::SceneObject* g = e->FindByName("Ground")) archHeightLimit = g->GetTransform().Position().y;
    BuiltInLook(startLineWidth, endLineWidth, startColor, endColor);
    startAlpha = 1;
    endAlpha = 0.1f;
    points_.reserve(static_cast<std::size_t>(archLineCount) * 2);
}

// The line's point 0 is the landing point, so the start settings sit at its end.
void BallisticThrow::ApplyLineLook() {
    eng::LineDrawer* lr = line.Get();
    if (!lr) return;
    lr->startWidth = endLineWidth;
    lr->endWidth = startLineWidth;
    lr->colorGradient.colorKeys.assign({{endColor, 0.0f}, {startColor, 1.0f}});
    lr->colorGradient.alphaKeys.assign({{endAlpha, 0.0f}, {startAlpha, 1.0f}});
}

// The fallback lets aiming work before OnStart has set shootPoint; Launch has no such fallback and
// refuses.
Vector3 BallisticThrow::ShootPosition() const {
    eng::SceneObject* sp = shootPoint.Get();
    return sp ? sp->GetTransform().Position() : GetTransform().Position();
}

// Solves dy = d * tan(theta) + g * d^2 / (2 * v^2 * cos^2(theta)) for v^2, with gravity negative
// for a downward pull. For d = 10, dy = 0, 45 degrees and g = -10 this is -1000 / (1 * -10) = 100,
// a speed of 10. A target above the straight line along the throw angle makes the last factor
// positive and v2 negative, so it is out of reach at whatever speed.
float BallisticThrow::CalculateVectorFromAngle(const Vector3& pos, float angle) const {
    Vector3 s = ShootPosition();
    float dx = s.x - pos.x, dz = s.z - pos.z;
    float d = std::sqrt(dx * dx + dz * dz);
    float theta = angle * eng::math::kDeg2Rad;
    float g = gravity;
    float dy = pos.y - s.y;
    float v2 = d * (d * g) / (std::cos(theta) * (2.0f * std::cos(theta)) * (dy - d * std::tan(theta)));
    // 0/0 (a target at the shoot point itself) is as unreachable as a negative square.
    if (!(v2 > 0)) return 0;
    return std::sqrt(v2);
}

// Builds the velocity in the x-y plane, then yaws it towards the target: speed 10 at 45 degrees is
// about (7.07, 7.07, 0) before the turn.
Vector3 BallisticThrow::ConvertVectorToVector3(float speed, float angle, const Vector3& pos) const {
    float theta = angle * eng::math::kDeg2Rad;
    return HorizontalAim(ShootPosition(), pos) * Vector3(speed * std::cos(theta), speed * std::sin(theta), 0);
}

void BallisticThrow::CheckVector(const Vector3& wanted) {
    const Vector3 hitPos = Reachable(wanted);
    spdVec = CalculateVectorFromAngle(hitPos, throwAngle);
    // spdVec is already 0 here, but shootVec and the drawn line still belong to the previous aim,
    // so a Launch that follows throws with that earlier velocity.
    if (spdVec <= 0) {
        eng::Log::Debug("impossible hit point");
        return;
    }
    shootVec = ConvertVectorToVector3(spdVec, throwAngle, hitPos);
    if (showTrajectory) DisplayTrajectory(hitPos);
    else if (eng::LineDrawer* lr = line.Get()) lr->SetPositionCount(0);
}

void BallisticThrow::DisplayTrajectory(const Vector3& hitPos) {
    eng::LineDrawer* lr = line.Get();
    if (lr) lr->SetEnabled(true);
    for (auto& o : archObj)
        if (eng::SceneObject* so = o.Get()) eng::Destroy(so);
    archObj.clear();

    Vector3 s = ShootPosition();
    float y0 = s.y;
    float gy = eng::Physics::Gravity().y;
    float theta = throwAngle * eng::math::kDeg2Rad;
    float vx = std::cos(theta) * spdVec;
    float vy = std::sin(theta) * spdVec;
    eng::Quaternion r = HorizontalAim(s, hitPos);

    points_.clear();
    // A shoot point at or below the limit yields no samples: the line is emptied and PlaceMarker
    // gets null.
    if (y0 > archHeightLimit) {
        float y = y0;
        for (int i = 0; i < kMaxArcSamples; ++i) {
            float t = archCalcInterval * static_cast<float>(i);
            y = y0 + vy * t + (t * (gy * t)) * 0.5f;
            // The yaw leaves y alone and y already includes y0, so only x and z are offset by the
            // shoot point below.
            Vector3 turned = r * Vector3(vx * t, y, 0);
            points_.push_back(Vector3(s.x + turned.x, turned.y, s.z + turned.z));
            if (i > 0) {
                eng::RaycastHit hit;
                // Tests the segment between the last two samples, so a hit ends the arc at the
                // contact itself. Without a hit the final sample may lie below archHeightLimit by
                // up to one interval's fall.
                if (eng::Physics::Linecast(points_[points_.size() - 2], points_.back(), hit)) {
                    points_.back() = hit.point;
                    break;
                }
            }
            // The negated comparison also ends the loop when y is NaN.
            if (!(y > archHeightLimit)) break;
        }
    }
    std::reverse(points_.begin(), points_.end());

    ApplyLineLook();
    if (lr) {
        // The samples are reversed by now, so a cap of 50 on 60 samples still leaves the landing
        // point at index 0. A negative archLineCount is raised to 0 in the next line.
        int count = std::min(static_cast<int>(points_.size()), archLineCount);
        lr->SetPositionCount(std::max(0, count));
        lr->useWorldSpace = true;
        lr->SetPositions(points_);
    }
    // The pointer refers into points_, which the next drawing clears, so PlaceMarker must copy the
    // value and not keep the address.
    PlaceMarker(points_.empty() ? nullptr : (lr && lr->positionCount() > 0 ? &points_[0] : nullptr));
}

eng::SceneObject* BallisticThrow::Launch(eng::SceneObject* shootObj, bool makeDynamic) {
    if (!shootObj) {
        eng::Log::Error("shootObj");
        return nullptr;
    }
    if (!shootPoint) {
        eng::Log::Error("shootPoint");
        return nullptr;
    }
    eng::SceneObject* clone = eng::Instantiate(*shootObj, shootPoint->GetTransform().Position(), eng::math::Identity());
    if (!clone) return nullptr;
    if (auto* rb = clone->GetComponent<eng::Rigidbody>()) {
        // This has to precede the impulse, because a kinematic body does not respond to one.
        if (makeDynamic) {
            rb->SetIsKinematic(false);
            rb->SetUseGravity(true);
        }
        // Scaling by mass makes the change of velocity equal shootVec for light and heavy bodies
        // alike: mass 2 at speed 10 needs an impulse of 20.
        rb->AddImpulse(shootVec * rb->Mass());
    }
    return clone;
}

namespace {
// The strings are the keys under which both launchers store these values, so renaming one cuts it
// off from existing data.
void SharedFields(eng::Archive& ar, BallisticThrow& t) {
    eng::Field(ar, "useDefaultSetting", t.useDefaultSetting);
    eng::Field(ar, "showTrajectory", t.showTrajectory);
    eng::Field(ar, "archLineCount", t.archLineCount);
    eng::Field(ar, "archCalcInterval", t.archCalcInterval);
    eng::Field(ar, "archHeightLimit", t.archHeightLimit);
    eng::Field(ar, "throwAngle", t.throwAngle);
    eng::Field(ar, "ground", t.ground);
    eng::Field(ar, "startLineWidth", t.startLineWidth);
    eng::Field(ar, "endLineWidth", t.endLineWidth);
    eng::Field(ar, "startColor", t.startColor);
    eng::Field(ar, "endColor", t.endColor);
    eng::Field(ar, "startAlpha", t.startAlpha);
    eng::Field(ar, "endAlpha", t.endAlpha);
    eng::Field(ar, "gravity", t.gravity);
}
}  // namespace

// ---- player ----

void ProjectileThrow::BuiltInLook(float& startWidth, float& endWidth, eng::Color& start, eng::Color& end) const {
    // Start means the launcher's end of the arc: the line is 0.7 wide there and narrows to 0.1 at
    // the landing point.
    startWidth = 0.7f;
    endWidth = 0.1f;
    start = end = eng::Color{0, 0, 1, 1};
}

void ProjectileThrow::PlaceMarker(const Vector3* landing) {
    eng::SceneObject* c = aimCircle.Get();
    if (!c) return;
    c->GetTransform().SetRotation(eng::math::Euler(90, 0, 0));
    // Without samples the circle stays where the last arc put it.
    if (landing) c->GetTransform().SetPosition(*landing);
}

// Only x and z decide whether a point is inside; an inside point keeps its own height. With
// corners (-5, 0, -10) and (5, 1, 0), a wanted (8, 3, -4) becomes (5, 1, -4).
Vector3 ProjectileThrow::Reachable(const Vector3& wanted) const {
    const bool any = reachableMax.x > reachableMin.x && reachableMax.z > reachableMin.z;
    if (!any) return wanted;
    const Vector3 on(std::clamp(wanted.x, reachableMin.x, reachableMax.x), wanted.y, std::clamp(wanted.z, reachableMin.z, reachableMax.z));
    if (on.x == wanted.x && on.z == wanted.z) return wanted;
    return Vector3(on.x, reachableMax.y, on.z);
}

eng::SceneObject* ProjectileThrow::ShootObject(eng::SceneObject* shootObj, const Vector3& screenPos) {
    Vector3 target(0);
    if (eng::Camera* cam = eng::Camera::Main()) {
        eng::RaycastHit hit;
        // The ray goes through the unshifted pixel and supplies only the distance; the shifted
        // pixel is then projected at that distance. With no camera or no hit within 1500, the
        // target stays the world origin and the throw still goes ahead.
        if (eng::Physics::Raycast(cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0)), hit, 1500.0f))
            target = cam->ScreenToWorldPoint(Vector3(screenPos.x + 5.0f, screenPos.y + 50.0f, hit.distance));
    }
    CheckVector(target);
    eng::SceneObject* capsule = Launch(shootObj, /*makeDynamic*/ true);
    // Counted only once a clone exists, so a refused launch leaves the statistics unchanged.
    if (capsule) ++GameSession::Current().throwing.throws[static_cast<int>(Team::Alliance)];
    return capsule;
}

void ProjectileThrow::Fields(eng::Archive& ar) {
    SharedFields(ar, *this);
    eng::Field(ar, "aimCircle", aimCircle);
    eng::Field(ar, "reachableMin", reachableMin);
    eng::Field(ar, "reachableMax", reachableMax);
}

// ---- AI ----

void AIProjectileThrow::BuiltInLook(float& startWidth, float& endWidth, eng::Color& start, eng::Color& end) const {
    // The reverse taper of the player's line: thin at the launcher and 1.0 wide at the landing
    // point.
    startWidth = 0.1f;
    endWidth = 1.0f;
    start = end = eng::Color{0, 0, 0, 1};
}

eng::SceneObject* AIProjectileThrow::ShootObject(eng::SceneObject* shootObj, const Vector3& hitPos) {
    CheckVector(hitPos);
    eng::SceneObject* capsule = Launch(shootObj, /*makeDynamic*/ false);
    if (capsule) ++GameSession::Current().throwing.throws[static_cast<int>(Team::Enemy)];
    return capsule;
}

void AIProjectileThrow::Fields(eng::Archive& ar) { SharedFields(ar, *this); }
