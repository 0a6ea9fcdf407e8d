#pragma once
// A pooled bullet, rocket, shuriken star or flame: flies straight, tests hits with a short
// ray between frames, damages the first enemy target it meets, and returns to its pool on
// a hit or after its lifetime. A kill of a soldier costs the shooter its life too.
#include <cstdint>
#include <functional>

#include "battle/battle_sounds.h"
#include "battle/generic_pool.h"
#include "battle/impact_control.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"

class Soldier;

class ProjectileMove : public eng::Component {
public:
    float _aliveTime = 1;  // lifetime in seconds
    BattleSound _hitSound = BattleSound::None;  // heard where it hits

    void SetupProjectile(const eng::Vector3& position, const eng::Vector3& direction, float speed, Soldier* soldier,
                         std::function<void(ProjectileMove*)> push, PoolRef<ImpactControl> impacts);

    [[nodiscard]] bool IsAlive() const { return _isAlive; }
    std::uint32_t LayerMask() const { return _layer; }
    Soldier* AttackOwner() const { return _attackOwner.Get(); }
    void Fields(eng::Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    void CheckCollision(const eng::Vector3& p);

    eng::Ref<Soldier> _attackOwner;
    eng::Vector3 _direction{0};
    double _aliveTimer = 0;
    float _speed = 0;
    bool _isAlive = false;
    eng::Vector3 _prevPosition{0};
    eng::Ray _ray;
    eng::RaycastHit _hit;
    std::uint32_t _layer = 0;
    std::uint32_t _friendLayer = 0;  // the shooter's own layer, cast apart from the rest (0: one cast)
    std::function<void(ProjectileMove*)> PushHandler;
    PoolRef<ImpactControl> _impacts;
};
