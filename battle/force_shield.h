#pragma once
// Each side's destructible base. Its health falls with every hit; when it reaches zero the
// shield stops being targetable and announces its fall once through its UnBindHandler.
// BaseShield is the simpler form without the announcement.
#include "battle/team.h"
#include "platform/core/engine.h"

class ShieldCommon : public eng::Component, public ITarget {
public:
    bool _isBase = true;
    ::Team _team = ::Team::Alliance;
    float _yOffset = 2;   // world height of the points GetClosestPosition returns
    float _health = 10;

    eng::Vector3 Position() const { return GetTransform().Position(); }
    void SetTeam(::Team t) { _team = t; }
    const eng::Bounds& ShieldBounds() const { return _bounds; }

    eng::SceneObject* MainObject() const override { return &Owner(); }
    [[nodiscard]] bool IsBase() const override { return _isBase; }
    ::Team Team() const override { return _team; }
    [[nodiscard]] bool CanTargeted() const override { return _canTargeted; }
    void SetCanTargeted(bool v) override { _canTargeted = v; }
    float Health() const override { return _health; }
    UnBindList& UnBindHandler() override { return _unBindHandler; }
    // Where a soldier standing at `position` stops: the entry point of the horizontal ray
    // from it towards the shield's centre into the shield's box, at height _yOffset.
    eng::Vector3 GetClosestPosition(const eng::Vector3& position) override;
    eng::ObjectId TargetId() const override { return Id(); }
    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;  // takes the mesh collider's world bounds, once

protected:
    void LogFall() const;
    eng::Bounds _bounds;
    bool _canTargeted = true;
    UnBindList _unBindHandler;
};

class ForceShield final : public ShieldCommon {
public:
    bool TakeDamage(float value) override;
    [[nodiscard]] bool IsDestroyed() const { return _isDestoried; }

private:
    bool _isDestoried = false;
};

class BaseShield final : public ShieldCommon {
public:
    bool TakeDamage(float value) override;
};
