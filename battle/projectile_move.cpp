#include "battle/projectile_move.h"

#include <algorithm>

#include "battle/soldier.h"

void ProjectileMove::Fields(eng::Archive& ar) {
    eng::Field(ar, "_aliveTime", _aliveTime);
    eng::Field(ar, "_hitSound", _hitSound);
}

void ProjectileMove::SetupProjectile(const eng::Vector3& position, const eng::Vector3& direction, float speed, Soldier* soldier,
                                     std::function<void(ProjectileMove*)> push, PoolRef<ImpactControl> impacts) {
    _attackOwner = eng::Ref<Soldier>(soldier);
    _speed = speed;
    _direction = eng::math::Normalize(direction);
    eng::Transform& t = GetTransform();
    t.SetPosition(position);
    t.SetRotation(eng::math::LookRotation(_direction));
    _isAlive = true;
    _aliveTimer = eng::Time::Now();
    _prevPosition = t.Position();
    // The complement of the target layer's index, not of its bit: for index 9 every layer
    // but 0 and 3 is seen. Friend and foe are told apart by team in the hit test.
    const SoldierInfo* info = soldier ? soldier->SoldierInfo() : nullptr;
    const int index = info ? eng::math::Log2(info->TargetLayer) : 0;
    _layer = ~static_cast<std::uint32_t>(std::max(index, 0));
    // Soldiers stand on their side's layer, so the shooter's own layer holds only friends,
    // unless both sides share it.
    _friendLayer = info && !(info->OwnLayer & info->TargetLayer) ? info->OwnLayer & _layer : 0;
    PushHandler = std::move(push);
    _impacts = impacts;
}

void ProjectileMove::OnActivated() {
    _prevPosition = GetTransform().Position();
    _aliveTimer = eng::Time::Now();
}

void ProjectileMove::OnDeactivated() { _isAlive = false; }

void ProjectileMove::OnStart() { _prevPosition = GetTransform().Position(); }

void ProjectileMove::OnUpdate() {
    if (eng::Time::Now() - _aliveTimer >= _aliveTime) {
        _isAlive = false;
        if (PushHandler) PushHandler(this);
    }
    if (_isAlive) {
        eng::Transform& t = GetTransform();
        CheckCollision(t.Position());
        // The hit test may have sent it home; a bullet back in its pool stays put.
        if (_isAlive) t.SetPosition(t.Position() + _direction * _speed * eng::Time::Delta());
    }
}

void ProjectileMove::CheckCollision(const eng::Vector3& p) {
    const eng::Vector3 dir = eng::math::Normalize(p - _prevPosition);
    _ray = eng::Ray(_prevPosition, dir);
    _prevPosition = p;
    // A unit direction: the test covers one unit once the bullet moves, nothing before.
    // The first hit on the mask takes two casts, so that the crowd of friends the bullet
    // flies out of costs nothing: every layer but the shooter's own first, and the own
    // layer only up to an enemy found there (a friend in front still blocks the test).
    if (!eng::Physics::Raycast(_ray, _hit, eng::math::Magnitude(dir), _layer & ~_friendLayer)) return;
    eng::SceneObject* hitObject = _hit.Object();
    if (!hitObject) return;
    eng::ObjectId carrier{};
    auto* target = static_cast<ITarget*>(eng::ResolveRef<ITarget>(hitObject, &carrier));
    Soldier* shooter = _attackOwner.Get();
    if (!target || !shooter) return;
    if (target->Team() == shooter->Team()) return;
    if (eng::RaycastHit nearer; _friendLayer && eng::Physics::Raycast(_ray, nearer, _hit.distance, _friendLayer)) return;

    _isAlive = false;
    if (PushHandler) PushHandler(this);
    BattleSounds::Play(_hitSound, _hit.point);

    const eng::Ref<ITarget> targetRef(carrier, target);
    const bool stands = target->TakeDamage(shooter->Damage());
    if (stands && targetRef && targetRef->IsBase()) {
        if (ImpactControl* effect = _impacts.Pop()) {
            effect->SetupImpact(_hit.point, _hit.normal, PushBackInto(_impacts));
            effect->DoImpact();
        }
    }
    // One-for-one: a kill of a soldier costs the shooter its life too.
    if (!stands && targetRef && !targetRef->IsBase()) {
        if (Soldier* s = _attackOwner.Get()) s->SelfDemolish();
    }
}
