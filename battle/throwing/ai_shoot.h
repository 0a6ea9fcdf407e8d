#pragma once
// The AI's catapult: every `timer` seconds once the battle runs it throws a capsule at a
// point of its own side, of the player's side, or at a weapon lying in the arena.
#include <cstdint>
#include <vector>

#include "battle/throwing/projectile_throw.h"
#include "battle/throwing/weapon.h"
#include "platform/animation/animator.h"

class AreaPlacer;

class AIShoot : public eng::Component {
public:
    float AISideMinX = 0, AISideMaxX = 0, AISideMinZ = 0, AISideMaxZ = 0;
    float playerSideMinX = 0, playerSideMaxX = 0, playerSideMinZ = 0, playerSideMaxZ = 0;
    eng::Ref<eng::SceneObject> projectile;   // AI capsule blueprint (dynamic, with gravity)
    float coolddown = 3;                     // seconds to the next throw
    eng::Ref<eng::SceneObject> shootMgr;     // carries the AIProjectileThrow and its line
    bool ShootProjectile = false;            // throw at the next frame
    float timer = 0;                         // period between throws
    eng::Ref<eng::Animator> catapultAnim;    // bool "Shoot"
    eng::Ref<AreaPlacer> _playerSideArea;
    std::int32_t amountOfSoldiersInPlayerSide = 0;
    std::vector<eng::Ref<Weapon>> AvailableWeapons;
    // How far a throw may land from its aim, in metres (level data). At 0 the aim is
    // exact and no random number is drawn for it.
    float aimSpread = 0;

    // What the last decision was (tests, autoplay statistics).
    enum class Choice { None, Weapon, PlayerSide, Skipped, Selection };
    Choice LastChoice() const { return lastChoice_; }
    eng::Vector3 LastTarget() const { return lastTarget_; }
    [[nodiscard]] bool AimAtWeapon() const { return aimAtWeapon; }
    bool AimAtPlayerSide() const { return aimAtPlayerSide; }
    [[nodiscard]] bool FirstThrow() const { return firstThrow; }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    friend struct AIShootTestAccess;  // tests set the rolled flags to check the rule order
    void CheckIfThereAreWeaponsAvailable();
    void CheckIfWeaponIsGone();
    void PrioritizePlayerSize();
    void AIShooting();
    void TargetSelection();
    void RandomPoint(bool playerSide);
    eng::Routine ShowLine();

    float randomX = 0, randomZ = 0;
    eng::Ref<AIProjectileThrow> projectileThrow;
    bool firstThrow = true;
    std::int32_t random = 0;
    bool aimAtWeapon = false;
    bool aimAtPlayerSide = false;
    Choice lastChoice_ = Choice::None;
    eng::Vector3 lastTarget_{0};
    std::vector<eng::SceneObject*> tagged_;  // scratch of the weapon search
};
