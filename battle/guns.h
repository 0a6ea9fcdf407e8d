#pragma once
// A soldier's guns. Every soldier blueprint carries one gun object per gun a squad can
// carry, the weapon table's classes in GunType order (battle/arsenal.h); the soldier's
// type switches exactly one on. The active gun fires while its soldier stands in range:
// every AttackTimeSc seconds it pops a bullet and launches it from the muzzle.
#include "battle/battle_sounds.h"
#include "battle/generic_pool.h"
#include "battle/team.h"
#include "platform/core/engine.h"
#include "platform/particles/particle_system.h"

class Soldier;
class SoldierTypeConfig;
class ProjectileMove;
class ImpactControl;

class IGunController {
public:
    virtual ~IGunController() = default;
    virtual float AttackTimeSc() const = 0;    // seconds between shots
    virtual float Speed() const = 0;           // bullet speed
    virtual Soldier* AttackOwner() const = 0;  // the soldier carrying the gun
    virtual void SetAttackOwner(Soldier* owner) = 0;
    virtual ::GunType GunType() const = 0;
    virtual void PerformAttack() = 0;          // every frame the soldier stands in range
    virtual void SetActive(bool value) = 0;    // the gun's scene object
    virtual void Setup(const SoldierTypeConfig& config) = 0;
};

// What the guns share: the countdown, the muzzle and its flash, the pools they use.
class GunControllerBase : public eng::Component, public IGunController {
public:
    float AttackTimeSc() const override { return _attackTimeSc; }
    float Speed() const override { return _speed; }
    Soldier* AttackOwner() const override;
    void SetAttackOwner(Soldier* owner) override;
    ::GunType GunType() const override { return _gunType; }
    void PerformAttack() override;  // the plain countdown
    void SetActive(bool value) override { Owner().SetActive(value); }
    void Setup(const SoldierTypeConfig& config) override;
    float AttackTimeCounter() const { return _attackTimeCounter; }
    void Fields(eng::Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;

protected:
    GunControllerBase(float attackTimeSc, float speed, ::GunType gunType)
        : _attackTimeSc(attackTimeSc), _speed(speed), _gunType(gunType) {}
    // Pops a bullet from this gun's pool and launches it along the muzzle's forward axis.
    void Attack();
    virtual PoolRef<ProjectileMove> BulletPool() const = 0;
    virtual PoolRef<ImpactControl> ImpactPool() const = 0;
    [[nodiscard]] virtual bool HasMuzzleFlash() const { return true; }

    float _attackTimeCounter = 0;
    float _attackTimeSc;
    float _speed;
    eng::Ref<eng::Transform> _projectilePosition;     // muzzle anchor; forward = firing direction
    eng::Ref<eng::ParticleSystem> _muzzleParticule;   // muzzle flash
    ::GunType _gunType;
    BattleSound _fireSound = BattleSound::None;       // heard at the muzzle on every shot
    eng::Ref<Soldier> _attackOwner;
};

class MiniGunController final : public GunControllerBase {
public:
    MiniGunController() : GunControllerBase(0.1f, 30, ::GunType::Minigun) {}
protected:
    PoolRef<ProjectileMove> BulletPool() const override;
    PoolRef<ImpactControl> ImpactPool() const override;
};

class PistolController final : public GunControllerBase {
public:
    PistolController() : GunControllerBase(0.7f, 20, ::GunType::Minigun) {}
protected:
    PoolRef<ProjectileMove> BulletPool() const override;
    PoolRef<ImpactControl> ImpactPool() const override;
};

class FlameThrowController final : public GunControllerBase {
public:
    FlameThrowController() : GunControllerBase(0.1f, 15, ::GunType::FlameThrower) {}
protected:
    PoolRef<ProjectileMove> BulletPool() const override;
    PoolRef<ImpactControl> ImpactPool() const override;
};

class ShurikenThrowController final : public GunControllerBase {
public:
    ShurikenThrowController() : GunControllerBase(0.1f, 30, ::GunType::Shuriken) {}
protected:
    PoolRef<ProjectileMove> BulletPool() const override;
    PoolRef<ImpactControl> ImpactPool() const override;
    [[nodiscard]] bool HasMuzzleFlash() const override { return false; }
};

// The rocket launcher: its loaded rocket disappears when fired and shows again half an
// interval later.
class BazookaController final : public GunControllerBase {
public:
    BazookaController() : GunControllerBase(5, 30, ::GunType::Minigun) { _attackTimeCounter = 0.01f; }
    void PerformAttack() override;
    float RocketShowTime() const { return _rocketShowTime; }
    void Fields(eng::Archive& ar) override;

public:
    void OnActivated() override;

protected:
    PoolRef<ProjectileMove> BulletPool() const override;
    PoolRef<ImpactControl> ImpactPool() const override;

private:
    eng::Ref<eng::SceneObject> _rocket;  // the rocket shown loaded in the launcher
    float _rocketShowTime = 0;
};

// Registers every gun class by the name the weapon table and the soldier blueprint use.
void RegisterGunTypes();
