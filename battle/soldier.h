#pragma once
// One fighting unit of either side. Soldiers come out of the soldier pool when a capsule
// lands, get their side and type from two data assets, then act alone every frame: take
// the target their area's roster hands them, walk to it, stop within range, face it and
// fire. A soldier is itself a target; when its health runs out it is demolished: it tells
// its subscribers, returns to the pool and leaves a death effect.
#include <vector>

#include "battle/generic_pool.h"
#include "battle/guns.h"
#include "battle/impact_control.h"
#include "battle/soldier_config.h"
#include "battle/soldier_navigation.h"
#include "battle/team.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

class AreaPlacer;

// Drives the soldier's animator: "Forward" (running speed), "AttackType" (-1 or the gun
// being fired) and the "Victory" trigger.
class AnimController : public eng::Component {
public:
    eng::Ref<eng::Animator> _animator;
    float _smoothTime = 0.1f;  // damping time of the running parameter

    void Win(bool value);
    void Attack(int value);
    void Run(float value);
    [[nodiscard]] bool WinValue() const { return _winValue; }
    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;

private:
    bool _winValue = false;
    int _forwardId = 0, _attackTypeId = 0, _victoryId = 0;
};

class Soldier : public eng::Component, public ITarget {
public:
    // Serialized (blueprint data).
    eng::pool::List<eng::Ref<eng::SceneObject>> _gunSceneObjects;  // gun objects in GunType order
    eng::Ref<eng::MeshDrawer> _renderer;                     // takes the side's material
    bool _isBase = false;                                      // a base is never demolished by damage

    // The roster it was registered in (written by its spawner).
    eng::Ref<AreaPlacer> Area;

    Soldier();
    ~Soldier() override;

    // Makes a pooled soldier ready (still inactive). `scale` is not used.
    void Setup(const eng::Vector3& position, const eng::Quaternion& rotation, const eng::Vector3& scale,
               ::SoldierInfo* info, SoldierTypeConfig* config, PoolRef<ImpactControl> impacts);
    void SetTarget(ITarget* target);
    void UnBindTarget(ITarget* t);
    void SelfDemolish();

    SoldierTypeConfig* SoldierConfig() const { return _soldierConfig.Get(); }
    ::SoldierInfo* SoldierInfo() const { return _soldierInfo.Get(); }
    ITarget* Target() const { return _target.Get(); }
    float CurrentHealth() const { return _health; }
    float Damage() const;
    float AttackRange() const;  // the square of the configured range
    IGunController* CurrentGunController() const { return _currentGunController.Get(); }
    const eng::pool::List<eng::Ref<IGunController>>& GunControllers() const { return _guncontrollers; }
    AnimController* GetAnimController() const { return _animController.Get(); }
    float YOffset() const { return _yOffset; }
    eng::Vector3 TargetPosition() const { return _targetPos; }
    UnBindCallback UnBindTargetCallback() { return UnBindCallback::Bind<&Soldier::UnBindTarget>(this); }

    // ITarget
    eng::SceneObject* MainObject() const override { return &Owner(); }
    [[nodiscard]] bool IsBase() const override { return _isBase; }
    ::Team Team() const override;
    [[nodiscard]] bool CanTargeted() const override { return _canTargeted; }
    void SetCanTargeted(bool v) override { _canTargeted = v; }
    float Health() const override;
    bool TakeDamage(float value) override;
    UnBindList& UnBindHandler() override { return _unBindHandler; }
    eng::Vector3 GetClosestPosition(const eng::Vector3& position) override;
    eng::ObjectId TargetId() const override { return Id(); }

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnUpdate() override;
    void OnAfterUpdate() override;
    void OnDestroyed() override;

private:
    void SetGunController(const SoldierTypeConfig& config);
    void CheckDestiantionReach();
    void SetDestination(const eng::Vector3& v);
    void LookAt();

    float _yOffset = 0;
    float _health = 0;
    eng::Ref<eng::CharacterController> _controller;
    eng::Vector3 _targetPos{0};
    SoldierNavigation _agent;
    eng::Ref<AnimController> _animController;
    eng::Ref<IGunController> _currentGunController;
    eng::pool::List<eng::Ref<IGunController>> _guncontrollers;
    eng::Ref<SoldierTypeConfig> _soldierConfig;
    eng::Ref<::SoldierInfo> _soldierInfo;
    eng::Ref<ITarget> _target;
    bool _canTargeted = false;
    UnBindList _unBindHandler;
    PoolRef<ImpactControl> _impacts;
    eng::RaycastHit hit;
};
