#include "battle/soldier.h"

#include <algorithm>

#include "battle/area_placer.h"
#include "battle/game_manager.h"
#include "battle/player_outfit.h"
#include "battle/pool_manager.h"
#include "platform/core/log.h"

namespace {
constexpr float kWaterProbe = 5;      // how far down the water probe looks
constexpr float kBleed = 10;          // health lost per frame over water or on the losing side
constexpr float kTurnRate = 8;        // slerp factor per second towards the target
constexpr std::size_t kUnBindRoom = 16;
}  // namespace

// ---- AnimController ----

void AnimController::Fields(eng::Archive& ar) {
    eng::Field(ar, "_animator", _animator);
    eng::Field(ar, "_smoothTime", _smoothTime);
}

void AnimController::OnCreated() {
    _forwardId = eng::Animator::StringToHash("Forward");
    _attackTypeId = eng::Animator::StringToHash("AttackType");
    _victoryId = eng::Animator::StringToHash("Victory");
}

void AnimController::Win(bool value) {
    if (value == _winValue) return;
    _winValue = value;
    if (!_animator) return;
    if (value) {
        _animator->SetInteger(_attackTypeId, -1);
        _animator->SetFloat(_forwardId, 0);
        _animator->SetTrigger(_victoryId);
    } else {
        _animator->ResetTrigger(_victoryId);
    }
}

void AnimController::Attack(int value) {
    if (_animator) _animator->SetInteger(_attackTypeId, value);
}

void AnimController::Run(float value) {
    if (_animator) _animator->SetFloat(_forwardId, eng::math::Clamp01(value), _smoothTime, eng::Time::Delta());
}

// ---- Soldier ----

Soldier::Soldier() = default;
Soldier::~Soldier() = default;

void Soldier::Fields(eng::Archive& ar) {
    eng::Field(ar, "_gunSceneObjects", _gunSceneObjects);
    eng::Field(ar, "_renderer", _renderer);
    eng::Field(ar, "_isBase", _isBase);
}

::Team Soldier::Team() const { return _soldierInfo ? _soldierInfo->Team : ::Team::Alliance; }
float Soldier::Health() const { return _soldierConfig ? _soldierConfig->Health : 0.0f; }
float Soldier::Damage() const { return _soldierConfig ? _soldierConfig->Damage : 0.0f; }
float Soldier::AttackRange() const {
    const float r = _soldierConfig ? _soldierConfig->AttackRange : 0.0f;
    return r * r;
}

void Soldier::OnCreated() {
    // Room for its roster and the soldiers hunting it, so taking a target stays off the
    // heap in the frame loop (the list only grows past this in a crowd).
    _unBindHandler.Reserve(kUnBindRoom);
    _agent.Bind(Owner());
    _animController = eng::Ref<AnimController>(GetComponent<AnimController>());
    _controller = eng::Ref<eng::CharacterController>(GetComponent<eng::CharacterController>());
    _yOffset = _controller ? _controller->Center().y : 0.0f;
    _guncontrollers.clear();
    _guncontrollers.reserve(_gunSceneObjects.size());
    for (const auto& gun : _gunSceneObjects) {
        eng::ObjectId carrier{};
        auto* controller = static_cast<IGunController*>(eng::ResolveRef<IGunController>(gun.Get(), &carrier));
        eng::Ref<IGunController> ref = controller ? eng::Ref<IGunController>(carrier, controller) : eng::Ref<IGunController>();
        if (controller) controller->SetAttackOwner(this);
        _guncontrollers.push_back(ref);
    }
}

void Soldier::Setup(const eng::Vector3& position, const eng::Quaternion& rotation, const eng::Vector3& /*scale*/,
                    ::SoldierInfo* info, SoldierTypeConfig* config, PoolRef<ImpactControl> impacts) {
    eng::Transform& t = GetTransform();
    t.SetPosition(position);
    // A soldier on the ground stands, whatever turn its spawner hands it: only the heading
    // counts (its agent and its facing turn it about the vertical alone).
    t.SetLocalRotation(eng::math::YawOnly(rotation));
    _agent.SetSimulatedPosition(t.Position());

    _soldierConfig = eng::Ref<SoldierTypeConfig>(config);
    _soldierInfo = eng::Ref<::SoldierInfo>(info);
    _health = config ? config->Health : 0.0f;
    if (_renderer && info) _renderer->SetSharedMaterial(info->Material);
    if (info) Owner().SetLayer(std::max(0, eng::math::Log2(info->OwnLayer)));
    if (config) SetGunController(*config);
    if (info) Owner().SetName(eng::EnumToString(info->Team));
    _impacts = impacts;
    if (_animController) {
        _animController->Win(false);
        _animController->Attack(-1);
    }
    PlayerOutfit::Dress(*this);
}

void Soldier::SetGunController(const SoldierTypeConfig& config) {
    for (const auto& gun : _guncontrollers)
        if (gun) gun->SetActive(false);
    const auto index = static_cast<std::size_t>(config.GunType);
    if (static_cast<int>(config.GunType) < 0 || index >= _guncontrollers.size() || !_guncontrollers[index]) {
        // The blueprint must carry one gun object per type the configs use.
        eng::Log::Error("Soldier " + Owner().Name() + ": no gun controller for GunType " + eng::EnumToString(config.GunType));
        _currentGunController.Reset();
        return;
    }
    _currentGunController = _guncontrollers[index];
    _currentGunController->Setup(config);
    _currentGunController->SetActive(true);
}

void Soldier::OnUpdate() {
    // 1. Water probe; only a soldier above a water volume pays for the ray.
    const eng::Ray down(GetTransform().Position(), eng::Vector3(0, -1, 0));
    if (eng::Physics::RayMayReachTagged(down, kWaterProbe, TagControl::Water) &&
        eng::Physics::Raycast(down, hit, kWaterProbe, eng::kDefaultRaycastLayers)) {
        eng::SceneObject* o = hit.Object();
        if (o && o->CompareTag(TagControl::Water)) {
            TakeDamage(kBleed);
            if (eng::Log::DebugWanted()) eng::Log::Debug("This SceneObject: " + Owner().Name() + " Has Killed the enemy.");
        }
    }
    // 2. End of the battle: losers bleed out, winners celebrate with their gun put away.
    if (GameManager* gm = GameManager::Instance(); gm && gm->isGameOver) {
        const auto loser = gm->LoserTeam();
        if (loser && *loser == Team()) {
            TakeDamage(kBleed);
        } else {
            if (_animController) _animController->Win(true);
            if (_currentGunController) _currentGunController->SetActive(false);
        }
    }
    // 3. Chase the target and fight it once in range; stand still while a path is being
    //    worked out, without a target, or while the target cannot be aimed at yet.
    if (_agent.PathPending()) {
        if (_animController) _animController->Run(0);
        return;
    }
    ITarget* target = _target.Get();
    if (!target) {
        if (_animController) _animController->Run(0);
        return;
    }
    if (target->CanTargeted()) {
        CheckDestiantionReach();
        LookAt();
    } else {
        if (_animController) {
            _animController->Run(0);
            _animController->Attack(-1);
        }
    }
}

void Soldier::CheckDestiantionReach() {
    ITarget* target = _target.Get();
    if (!target) return;
    eng::Transform& t = GetTransform();
    const eng::Vector3 own = t.Position();
    const eng::Vector3 p = target->GetClosestPosition(own);
    _targetPos = p;
    const float speed = _soldierConfig ? _soldierConfig->Speed : 0.0f;
    if (!eng::math::Equal(p, own)) {
        _targetPos.y = 0;
        const eng::Vector3 d(_targetPos.x - own.x, 0, _targetPos.z - own.z);
        if (eng::math::SqrMagnitude(d) >= AttackRange()) {
            SetDestination(_targetPos);
            const eng::Vector3 step = eng::math::Normalize(_agent.DesiredVelocity(own, speed)) * speed * eng::Time::Delta();
            if (_controller) _controller->Move(step);
            if (_animController) _animController->Attack(-1);
        } else {
            if (_currentGunController) {
                _currentGunController->PerformAttack();
                if (_animController) _animController->Attack(static_cast<int>(_currentGunController->GunType()));
            }
            _agent.Stop();
            if (_controller) _controller->Move(eng::Vector3(0));
        }
        eng::Vector3 pos = t.Position();
        pos.y = _yOffset;
        t.SetPosition(pos);
    }
    if (_animController && speed > 0 && _controller)
        _animController->Run(eng::math::Magnitude(_controller->Velocity()) / speed);
    else if (_animController)
        _animController->Run(0);
}

void Soldier::SetDestination(const eng::Vector3& v) {
    _agent.SetDestination(eng::Vector3(v.x, 0, v.z));
    _agent.Resume();
}

void Soldier::LookAt() {
    eng::Transform& t = GetTransform();
    const eng::Vector3 dir = eng::math::Normalize(_targetPos - t.Position());
    if (dir.x == 0 && dir.z == 0) return;
    const eng::Quaternion look = eng::math::LookRotation(eng::Vector3(dir.x, 0, dir.z));
    t.SetRotation(eng::math::Slerp(t.Rotation(), look, eng::Time::Delta() * kTurnRate));
}

void Soldier::OnAfterUpdate() {
    // The character mover moves the soldier, so the planner follows the transform.
    if (_agent.PathPending()) return;
    ITarget* target = _target.Get();
    if (target && target->CanTargeted()) _agent.SetSimulatedPosition(GetTransform().Position());
}

void Soldier::OnDestroyed() {
    // Destroyed outright (not demolished): leave the list of the target it was aiming at,
    // so no entry of a freed soldier stays behind there. Rosters and hunters hold this
    // soldier by handle and simply see it gone.
    if (ITarget* t = _target.Get()) t->UnBindHandler().Remove(UnBindTargetCallback());
}

void Soldier::SetTarget(ITarget* target) {
    _target = TargetRef(target);
    if (target) target->UnBindHandler().Add(UnBindTargetCallback());
}

void Soldier::UnBindTarget(ITarget* t) {
    if (t) t->UnBindHandler().Remove(UnBindTargetCallback());
    _target.Reset();
}

eng::Vector3 Soldier::GetClosestPosition(const eng::Vector3& /*position*/) { return GetTransform().Position(); }

bool Soldier::TakeDamage(float value) {
    _health -= value;
    if (_health > 0) return true;
    if (!_isBase) SelfDemolish();
    return false;
}

void Soldier::SelfDemolish() {
    if (_canTargeted) {
        // Removes it from its roster and clears the target of every soldier aiming at it.
        _unBindHandler.Invoke(this);
        if (PoolManager* pm = PoolManager::Instance()) pm->Soldiers().Push(this);
        if (ImpactControl* effect = _impacts.Pop()) {
            eng::Transform& t = GetTransform();
            effect->SetupImpact(t.Position(), t.Forward(), PushBackInto(_impacts));
            effect->DoImpact();
        }
    }
    _canTargeted = false;
    _target.Reset();
}
