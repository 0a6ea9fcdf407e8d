#pragma once
// The player's catapult: touch down to aim, drag to move the aim, lift to throw. A
// cooldown then blocks it and fills the cooldown image. The first throw starts the battle.
//
// SpawnProjectile, SpawnFakeProjectile, FollowCatapultArm and DeactivateFakeProjectile are
// called from the catapult animator's events (see the Battle scene).
#include <cstdint>

#include "battle/throwing/projectile_throw.h"
#include "battle/throwing/touch_control.h"
#include "platform/animation/animator.h"
#include "platform/ui/image.h"

class PlayerShoot : public eng::Component {
public:
    eng::Ref<eng::SceneObject> projectile;       // capsule blueprint loaded into the catapult
    float timer = 0;                             // cooldown left; touches are read at 0 or less
    std::int32_t coolDown = 0;                   // whole seconds
    eng::Ref<eng::SceneObject> shootMgr;         // carries the ProjectileThrow and its line
    float rotSpeed = 0;
    eng::Ref<eng::SceneObject> projectileSpawn;
    eng::Ref<eng::SceneObject> projectileClone;  // the capsule now loaded
    eng::Ref<eng::Transform> catapult;
    eng::Ref<eng::Animator> catapultAnim;        // bool "Shoot"
    eng::Ref<eng::ui::Image> cooldownImage;      // filled
    eng::Ref<eng::SceneObject> aimer;

    // Loads the next capsule (once per throw; later calls before the next throw do nothing).
    void SpawnProjectile();

    TouchState LastState() const { return info; }
    eng::Vector3 MarkPosition() const { return markPos; }
    ProjectileThrow* Thrower() const { return projectileThrow.Get(); }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    void PlayerShootProjectile();
    void CheckHitPosition(const eng::Vector3& pos);
    void TimerDecrement();
    void HideLine();
    eng::Routine ShootObject(eng::Vector3 touchPos);

    eng::Ref<ProjectileThrow> projectileThrow;
    TouchState info = TouchState::Start;
    eng::Vector3 markPos{0};
    bool shouldSpawnProjectile = true;
};

// A capsule model on the catapult arm, shown only during the throw animation.
class FakeProjectileSpawner : public eng::Component {
public:
    eng::Ref<eng::SceneObject> fakeProjectile;
    eng::Ref<eng::Transform> fakeProjectileSpawn;
    eng::Ref<eng::Transform> catapultArm;

    void SpawnFakeProjectile();
    void FollowCatapultArm();
    void DeactivateFakeProjectile();

    void Fields(eng::Archive& ar) override;
};

// The animator bool both catapults drive.
inline constexpr int kShootParameter = eng::StringHash("Shoot");
// Both catapults: wait 0.8 s, then set "Shoot" back to false.
eng::Routine AnimatorBoolSetter(eng::Ref<eng::Animator> catapultAnim);
