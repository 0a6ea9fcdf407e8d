/*
 * Builds the battle's object pools from blueprints when the scene starts, and lets a caller
 * enlarge them ahead of a fight. OnStart fills the pools under tallies that then size the memory
 * reserve. It assigns new pools, so Reserve and Prewarm have an effect only after it. Soldiers
 * differ from the rest: their pool has no activation function, so whoever pops one must switch it
 * on.
 */
#include "battle/pool_manager.h"

#include "battle/arsenal.h"
#include "battle/soldier.h"

namespace {
constexpr int kWarmUp = 5;
// Soldiers and shots a fight may add to its pools: room for their blocks is made at the
// start, so that the pools' growth in the middle of a fight takes none from the heap.
constexpr std::size_t kSoldierRoom = 48;
constexpr std::size_t kWarmUpRounds = 8;  // of kWarmUp shots and impacts of each kind

template <class T>
void Deactivate(T* c) { c->Owner().SetActive(false); }
template <class T>
void Activate(T* c) { c->Owner().SetActive(true); }

// A pool of clones of `blueprint`, deactivated on push and activated on pop.
template <class T>
GenericPool<T> ClonePool(const eng::Ref<T>& blueprint) {
    // The factory holds its own reference to the blueprint; with none set it returns null.
    return GenericPool<T>(
        kWarmUp, [blueprint]() -> T* { return blueprint ? eng::Instantiate(*blueprint.Get()) : nullptr; }, &Deactivate<T>,
        &Activate<T>);
}
}  // namespace

void PoolManager::Fields(eng::Archive& ar) {
    eng::Field(ar, "_soldierBlueprints", _soldierBlueprints);
    eng::Field(ar, "_bulletBlueprints", _bulletBlueprints);
    eng::Field(ar, "_rocketBlueprints", _rocketBlueprints);
    eng::Field(ar, "_shurinkenBlueprint", _shurinkenBlueprint);
    eng::Field(ar, "_flameBlueprint", _flameBlueprint);
    eng::Field(ar, "_bulletImpact", _bulletImpact);
    eng::Field(ar, "_rocketImpact", _rocketImpact);
    eng::Field(ar, "_deathParticuleBlueprint", _deathParticuleBlueprint);
}

void PoolManager::OnStart() {
    eng::Ref<Soldier> soldier = _soldierBlueprints;
    if (soldier) CheckSoldierArms(soldier->Owner());
    {
        // Scoped so that it covers the one soldier made below and ends before the projectile tally
        // begins.
        eng::pool::Tally oneSoldier;
        _soldiers = GenericPool<Soldier>(
            1,
            [soldier]() -> Soldier* {
                if (!soldier) return nullptr;
                eng::SceneObject* o = eng::Instantiate(soldier->Owner(), eng::Vector3(0, 1, 0), eng::math::Identity());
                if (!o) return nullptr;
                o->SetActive(false);
                return o->GetComponent<Soldier>();
            },
            &Deactivate<Soldier>, nullptr);
        eng::pool::Reserve(oneSoldier, kSoldierRoom);
    }
    eng::pool::Tally warmUp;
    _bullets = ClonePool(_bulletBlueprints);
    _rockets = ClonePool(_rocketBlueprints);
    _shurinkens = ClonePool(_shurinkenBlueprint);
    _flames = ClonePool(_flameBlueprint);
    _bulletImpacts = ClonePool(_bulletImpact);
    _rocketImpacts = ClonePool(_rocketImpact);
    _deadParticules = ClonePool(_deathParticuleBlueprint);
    eng::pool::Reserve(warmUp, kWarmUpRounds);
}

void PoolManager::Reserve(int perPool) {
    // A negative count would turn into a huge size_t, so it is raised to 0 first.
    const auto n = static_cast<std::size_t>(perPool > 0 ? perPool : 0);
    _soldiers.Reserve(n);
    _bullets.Reserve(n);
    _rockets.Reserve(n);
    _shurinkens.Reserve(n);
    _flames.Reserve(n);
    _bulletImpacts.Reserve(n);
    _rocketImpacts.Reserve(n);
    _deadParticules.Reserve(n);
}

namespace {
// Pops until the idle and held objects together reach count, then pushes all back. Holding them
// matters: an object returned at once would be popped again and the pool would not grow. With 5
// idle and count 8, five pops empty the pool and three more make clones.
template <class T>
void GrowTo(GenericPool<T>& pool, int count, std::vector<T*>& scratch) {
    scratch.clear();
    while (pool.Count() + static_cast<int>(scratch.size()) < count) {
        T* obj = pool.Pop();
        // A pool without a blueprint yields null; going on would loop for ever.
        if (!obj) break;
        scratch.push_back(obj);
    }
    for (T* obj : scratch) pool.Push(obj);
}
}  // namespace

void PoolManager::Prewarm(int perPool) {
    // Room comes first, so the pushes below need not grow the storage. Soldiers get room only, no
    // extra clones.
    Reserve(perPool);
    std::vector<ProjectileMove*> bullets;
    for (auto* pool : {&_bullets, &_rockets, &_shurinkens, &_flames}) GrowTo(*pool, perPool, bullets);
    std::vector<ImpactControl*> impacts;
    for (auto* pool : {&_bulletImpacts, &_rocketImpacts, &_deadParticules}) GrowTo(*pool, perPool, impacts);
}
