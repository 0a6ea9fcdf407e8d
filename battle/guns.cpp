/*
 * Counts down between shots and launches pooled projectiles for the soldier carrying the gun.
 * Setup loads interval and speed from the soldier's type, PerformAttack runs the countdown, and
 * Attack fires using the pools that the concrete gun class picks. Time passes only inside
 * PerformAttack, so a gun whose soldier is out of range keeps the wait it had left. The bazooka
 * replaces the countdown with its own, which also hides and shows its loaded rocket.
 */
#include "battle/guns.h"

#include "battle/pool_manager.h"
#include "battle/projectile_move.h"
#include "battle/soldier.h"
#include "battle/soldier_config.h"
#include "platform/core/registry.h"

namespace {
// Rewinding before Play makes a flash still running from the previous shot start over.
void Replay(const eng::Ref<eng::ParticleSystem>& ps) {
    if (!ps) return;
    ps->Simulate(0, true, true);
    ps->Play();
}

void ShowObject(const eng::Ref<eng::ParticleSystem>& ps, bool on) {
    if (ps) ps->Owner().SetActive(on);
}
}  // namespace

void GunControllerBase::Fields(eng::Archive& ar) {
    eng::Field(ar, "_projectilePosition", _projectilePosition);
    eng::Field(ar, "_muzzleParticule", _muzzleParticule);
    eng::Field(ar, "_gunType", _gunType);
    eng::Field(ar, "_fireSound", _fireSound);
}

Soldier* GunControllerBase::AttackOwner() const { return _attackOwner.Get(); }
void GunControllerBase::SetAttackOwner(Soldier* owner) { _attackOwner = eng::Ref<Soldier>(owner); }

// Replaces the constructor's interval and speed. The bazooka derives its rocket delay from the
// interval on activation, so Setup has to come first for that delay to match the new type.
void GunControllerBase::Setup(const SoldierTypeConfig& config) {
    _speed = config.MissileSpeed;
    _attackTimeSc = config.AttackTimeSc;
    _attackTimeCounter = config.AttackTimeSc;  // starts full: the first shot is one interval away
}

void GunControllerBase::OnActivated() {
    if (HasMuzzleFlash()) ShowObject(_muzzleParticule, true);
}

void GunControllerBase::OnDeactivated() {
    if (HasMuzzleFlash()) ShowObject(_muzzleParticule, false);
}

// Fires at most once a call, and the overshoot is dropped: with an interval of 0.1 and frames of
// 0.03 the counter reaches -0.02 on the fourth frame, so shots come 0.12 seconds apart.
void GunControllerBase::PerformAttack() {
    _attackTimeCounter -= eng::Time::Delta();
    if (_attackTimeCounter <= 0) {
        Attack();
        _attackTimeCounter = _attackTimeSc;
    }
}

void GunControllerBase::Attack() {
    PoolRef<ProjectileMove> pool = BulletPool();
    ProjectileMove* bullet = pool.Pop();
    // With no bullet to be had the shot is skipped, yet the caller still restarts the countdown,
    // so the next try comes a full interval later.
    if (!bullet) return;
    eng::Transform& muzzle = _projectilePosition ? *_projectilePosition.Get() : GetTransform();
    // The bullet carries the way back to the pool it was popped from; if that pool's owner is gone
    // by then, the push does nothing.
    bullet->SetupProjectile(muzzle.Position(), muzzle.Forward(), _speed, _attackOwner.Get(), PushBackInto(pool), ImpactPool());
    if (HasMuzzleFlash()) Replay(_muzzleParticule);
    BattleSounds::Play(_fireSound, muzzle.Position());
}

namespace {
PoolManager* Pools() { return PoolManager::Instance(); }
// The getter is a template argument, so each gun names its pool in one line. Without a PoolManager
// the result is an empty PoolRef, whose Pop gives null and ends Attack early.
template <class T, PoolRef<T> (PoolManager::*Get)()>
PoolRef<T> From() {
    PoolManager* pm = Pools();
    return pm ? (pm->*Get)() : PoolRef<T>();
}
}  // namespace

PoolRef<ProjectileMove> MiniGunController::BulletPool() const { return From<ProjectileMove, &PoolManager::Bullets>(); }
PoolRef<ImpactControl> MiniGunController::ImpactPool() const { return From<ImpactControl, &PoolManager::BulletImpacts>(); }
PoolRef<ProjectileMove> PistolController::BulletPool() const { return From<ProjectileMove, &PoolManager::Bullets>(); }
PoolRef<ImpactControl> PistolController::ImpactPool() const { return From<ImpactControl, &PoolManager::BulletImpacts>(); }
PoolRef<ProjectileMove> FlameThrowController::BulletPool() const { return From<ProjectileMove, &PoolManager::Flames>(); }
PoolRef<ImpactControl> FlameThrowController::ImpactPool() const { return From<ImpactControl, &PoolManager::BulletImpacts>(); }
PoolRef<ProjectileMove> ShurikenThrowController::BulletPool() const { return From<ProjectileMove, &PoolManager::Shurinkens>(); }
PoolRef<ImpactControl> ShurikenThrowController::ImpactPool() const { return From<ImpactControl, &PoolManager::BulletImpacts>(); }
PoolRef<ProjectileMove> BazookaController::BulletPool() const { return From<ProjectileMove, &PoolManager::Rockets>(); }
PoolRef<ImpactControl> BazookaController::ImpactPool() const { return From<ImpactControl, &PoolManager::RokectImpacts>(); }

void BazookaController::Fields(eng::Archive& ar) {
    GunControllerBase::Fields(ar);
    eng::Field(ar, "_rocket", _rocket);
}

void BazookaController::OnActivated() {
    GunControllerBase::OnActivated();
    _rocketShowTime = _attackTimeSc * 0.5f;
}

// Tests the counter before subtracting, so the shot falls on the call after it runs out. With an
// interval of 5 the rocket vanishes at the shot, returns after about 2.5 seconds and is fired
// about 2.5 seconds later.
void BazookaController::PerformAttack() {
    if (_attackTimeCounter <= 0) {
        Attack();
        if (_rocket) _rocket->SetActive(false);
        _attackTimeCounter = _attackTimeSc;
        _rocketShowTime = _attackTimeSc * 0.5f;
    }
    if (_rocketShowTime <= 0) {
        if (_rocket && !_rocket->ActiveSelf()) _rocket->SetActive(true);
        // Held at zero so the timer does not sink further with every call while the rocket waits,
        // loaded, for the next shot.
        _rocketShowTime = 0;
    }
    const float dt = eng::Time::Delta();
    _attackTimeCounter -= dt;
    _rocketShowTime -= dt;
}

void RegisterGunTypes() {
    eng::RegisterComponent<MiniGunController>("MiniGunController");
    eng::RegisterComponent<BazookaController>("BazookaController");
    eng::RegisterComponent<FlameThrowController>("FlameThrowController");
    eng::RegisterComponent<ShurikenThrowController>("ShurikenThrowController");
    eng::RegisterComponent<PistolController>("PistolController");
}
