#pragma once
// Weapons lying in the arena: a spinning pick-up that a resting capsule takes after half
// a second (its squad gets the weapon's gun), or that disappears after its lifetime.
// DeployWeapons places them at random free spots on either side.
#include <cstdint>
#include <string_view>
#include <vector>

#include "battle/arsenal.h"
#include "framework/host/singleton_behaviour.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/tween/tween.h"

class Weapon : public eng::Component {
public:
    using WeaponType = ::WeaponType;  // battle/arsenal.h
    static std::string_view TypeName(WeaponType t);  // "Gun" ... "NinjaStar"; "" outside the enum

    WeaponType type = WeaponType::Gun;
    float timeToDestroyWeapon = 0;
    float weaponTimer = 0;

    WeaponType Type() const { return type; }
    void Fields(eng::Archive& ar) override;
};

// The rocket launcher's head: hidden and without collision once the weapon is gone.
class RocketLauncherDisabler : public eng::Component {
public:
    void DisableRocketHead();

public:
    void OnStart() override;

private:
    eng::Ref<eng::MeshCollider> mc;
    eng::Ref<eng::MeshDrawer> mr;
};

// Spin, lifetime, pick-up and removal. Runs before the capsules every frame (a lower
// execution order), so a capsule sees `hasBeenPickedUp` in the frame the pick-up completes.
class WeaponTrigger : public eng::Component {
public:
    static constexpr int kExecutionOrder = -100;

    bool hasBeenPickedUp = false;
    float rotationSpeed = 8;
    eng::ColliderList hitCollider;

    // Removes the weapon (once: later calls in the same frame do nothing).
    void DestroyWeapon();
    // The stay-time step: every resting capsule within reach shortens it.
    void SphereAroundWeapon();

    float StayTimeLeft() const { return stayInWeaponTimer; }
    // True when some weapon stood picked up during its step this frame. Weapons step
    // before capsules, so a capsule that sees false can skip its pick-up test: no
    // collider could match it.
    [[nodiscard]] static bool AnyPickedUpThisFrame();
    Weapon* ParentWeapon() const { return parent.Get(); }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    eng::Ref<Weapon> parent;
    eng::Ref<RocketLauncherDisabler> rlDisabler;
    eng::TweenHandle _tween;
    float stayInWeaponTimer = 0.5f;
};

class DeployWeapons : public SingletonBehaviour<DeployWeapons> {
public:
    std::vector<eng::Ref<eng::SceneObject>> weaponList;
    std::int32_t maxAmountOfWeaponsInArena = 0;
    std::int32_t currentAmountOfWeapons = 0;
    float playerSideMinX = 0, playerSideMaxX = 0, playerSideMinZ = 0, playerSideMaxZ = 0;
    float AISideMinX = 0, AISideMaxX = 0, AISideMinZ = 0, AISideMaxZ = 0;
    float cooldown = 0;
    float timeToSpawn = 0;
    eng::ColliderList hitCollider;

    // One placement: a random blueprint at a free random spot (at most 10 tries).
    void WeaponSpawn();
    // WeaponSpawn when fewer than the maximum lie in the arena.
    void PickPosition();

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    eng::Routine WaitUntilSpawnWeapon();
    void SpawnWeapon();
    float randomX = 0, randomZ = 0;
    bool afterFirstSpawn = false;
    std::int32_t maxSpawnAttempts = 10;
};

// The overlap test both weapons and capsules make: radius 2 around (x, 1.5, z).
void OverlapPickUpSphere(const eng::Vector3& at, eng::ColliderList& out);
// A rigid body at rest as the game compares it (squared speed below 1e-10).
bool BodyAtRest(const eng::Rigidbody& rb);
