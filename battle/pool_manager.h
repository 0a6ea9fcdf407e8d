#pragma once
// The scene singleton that owns the battle's eight pools, built before its first frame:
// one soldier and five of every other kind, whose cost in pool blocks is tallied so that
// room for many more is made then. A pool grows by one clone each time it is popped
// while empty.
#include "battle/generic_pool.h"
#include "battle/impact_control.h"
#include "battle/projectile_move.h"
#include "framework/host/singleton_behaviour.h"

class Soldier;

class PoolManager : public SingletonBehaviour<PoolManager> {
public:
    // The pools. Soldiers are stored and handed out inactive (their spawner activates
    // them); every other kind is deactivated on push and activated on pop.
    PoolRef<Soldier> Soldiers() { return PoolRef<Soldier>(*this, _soldiers); }
    PoolRef<ProjectileMove> Bullets() { return PoolRef<ProjectileMove>(*this, _bullets); }
    PoolRef<ProjectileMove> Rockets() { return PoolRef<ProjectileMove>(*this, _rockets); }
    PoolRef<ProjectileMove> Shurinkens() { return PoolRef<ProjectileMove>(*this, _shurinkens); }
    PoolRef<ProjectileMove> Flames() { return PoolRef<ProjectileMove>(*this, _flames); }
    PoolRef<ImpactControl> BulletImpacts() { return PoolRef<ImpactControl>(*this, _bulletImpacts); }
    PoolRef<ImpactControl> RokectImpacts() { return PoolRef<ImpactControl>(*this, _rocketImpacts); }
    PoolRef<ImpactControl> DeadParticules() { return PoolRef<ImpactControl>(*this, _deadParticules); }

    // Pre-sizes every pool's storage so that growing up to `perPool` entries stays off
    // the heap in the frame loop.
    void Reserve(int perPool);
    // Grows every pool but the soldiers' to at least `perPool` stored objects now (clones
    // made at load time rather than in the middle of a fight).
    void Prewarm(int perPool);
    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;

private:
    eng::Ref<Soldier> _soldierBlueprints;
    eng::Ref<ProjectileMove> _bulletBlueprints;
    eng::Ref<ProjectileMove> _rocketBlueprints;
    eng::Ref<ProjectileMove> _shurinkenBlueprint;
    eng::Ref<ProjectileMove> _flameBlueprint;
    eng::Ref<ImpactControl> _bulletImpact;
    eng::Ref<ImpactControl> _rocketImpact;
    eng::Ref<ImpactControl> _deathParticuleBlueprint;

    GenericPool<Soldier> _soldiers;
    GenericPool<ProjectileMove> _bullets;
    GenericPool<ProjectileMove> _rockets;
    GenericPool<ProjectileMove> _shurinkens;
    GenericPool<ProjectileMove> _flames;
    GenericPool<ImpactControl> _bulletImpacts;
    GenericPool<ImpactControl> _rocketImpacts;
    GenericPool<ImpactControl> _deadParticules;
};
