#pragma once
// Soldier capsules: what the launchers throw. In flight a capsule strikes opposing
// soldiers until it first touches the floor. Once it rests it opens: its meshes hide, an
// opening pod plays, and 2 to 4 soldiers of its side appear at its first child slots,
// armed with the weapon it took (configuration by weapon, below) or the default gun.
// The capsule then removes itself.
//
// The configuration by weapon taken is the weapon table's (battle/arsenal.h); a "Spear"
// is spent and yields no squad.
#include <cstdint>
#include <string_view>
#include <typeinfo>  // before archive.h, which uses typeid
#include <vector>

#include "battle/battle_sounds.h"
#include "battle/soldier_config.h"
#include "battle/team.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

class AreaPlacer;
class Soldier;
class WeaponTrigger;

// Shared behaviour of both capsules; Projectile and AIProjectile set their side's details.
class SoldierCapsule : public eng::Component {
public:
    static constexpr float kSoldierHeight = 1.15f;
    static constexpr int kDefaultConfig = arsenal::DefaultConfig();

    // Serialized.
    std::int32_t amountOfSoldiers = 0;
    eng::pool::List<eng::Ref<SoldierTypeConfig>> _configs;
    eng::pool::List<eng::Ref<SoldierInfo>> _infos;  // [0]: the squad's side
    eng::Ref<eng::SceneObject> projectileChild;  // pod blueprint, with an animator
    eng::pool::List<eng::Ref<eng::MeshDrawer>> childMR;
    bool spawnOnce = true;
    eng::Ref<AreaPlacer> areaPlacer;

    // Sets the roster that receives the squad (arena areas call it as the capsule enters).
    void ArenaFinder(AreaPlacer* AreaPlace);

    // Index into _configs for a weapon type name (the weapon table's); -1 for "Spear" or an
    // unknown name.
    static int ConfigIndex(std::string_view weaponTypeName);

    [[nodiscard]] bool SpawnedSoldiers() const { return spawnedSoldiers; }
    bool AllowSpawningSoldiers() const { return allowSpawningSoldiers; }
    [[nodiscard]] bool CanDestroySoldier() const { return canDestroySoldier; }
    std::string_view WeaponTypeName() const { return weaponType; }
    eng::SceneObject* Pod() const { return go.Get(); }
    eng::Animator* PodAnimator() const { return anim.Get(); }
    [[nodiscard]] bool AtRest() const;

public:
    void OnStart() override;
    void OnUpdate() override;
    void OnContactEnter(const eng::Collision& c) override;
    void OnContactStay(const eng::Collision& c) override;
    void OnDestroyed() override;

protected:
    SoldierCapsule() = default;
    virtual const char* SquadTag() const = 0;     // tag given to spawned soldiers
    virtual const char* StrikeTag() const = 0;    // tag of soldiers struck in flight
    virtual ::Team StrikeTeam() const = 0;
    virtual void PlacePod(eng::SceneObject& pod) const = 0;

    void PickUpWeapon();
    void SpawnSoldiers();
    eng::Routine SpawnNewProjectile();
    eng::Routine InstantiateSoldiers(int posSold, int soldierConfig);
    eng::Routine DestroyProjectile();

    // Runtime.
    eng::Ref<eng::Rigidbody> rb;
    eng::Ref<eng::BoxCollider> bc;
    bool spawnedSoldiers = false;
    bool allowSpawningSoldiers = false;
    bool landed = false;  // the landing was heard
    std::string_view weaponType;  // a weapon type's name (static text), empty: none
    eng::Ref<WeaponTrigger> weaponTrigger;
    eng::Vector3 _scaleFactor{1};
    eng::Ref<Soldier> enemySoldier;
    bool canDestroySoldier = true;
    eng::Ref<eng::Animator> anim;
    eng::Ref<eng::SceneObject> go;
    eng::ColliderList hitCollider;
    bool warnedNoArea_ = false;
};

// The player's capsule (tag "Projectile"): squads tagged "Player", strikes "Enemy"
// soldiers, pod at height 1.25 turned to a pure yaw.
class Projectile final : public SoldierCapsule {
public:
    void Fields(eng::Archive& ar) override;

protected:
    const char* SquadTag() const override;
    const char* StrikeTag() const override;
    ::Team StrikeTeam() const override { return ::Team::Enemy; }
    void PlacePod(eng::SceneObject& pod) const override;
};

// The AI's capsule (tag "AIProjectile"): squads tagged "Enemy", strikes "Player"
// soldiers, pod at height 0.92 with the blueprint's rotation.
class AIProjectile final : public SoldierCapsule {
public:
    void Fields(eng::Archive& ar) override;

public:
    void OnTriggerEnter(eng::Collider&) override {}

protected:
    const char* SquadTag() const override;
    const char* StrikeTag() const override;
    ::Team StrikeTeam() const override { return ::Team::Alliance; }
    void PlacePod(eng::SceneObject& pod) const override;
};
