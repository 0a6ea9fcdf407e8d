#pragma once
// Hazard volumes and the test spawner that levels and test scenes may place.
#include <vector>

#include "battle/soldier_config.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/ui/text.h"

class Soldier;

// A trigger volume that deals 10 damage to each soldier entering it.
class KillEnemy : public eng::Component {
public:
    void OnTriggerEnter(eng::Collider& other) override;
};

// A trigger volume that destroys every soldier entering it outright: no pool, no unbind.
// Rosters, targets and pools hold soldiers by handle, so the destroyed soldier simply
// reads as gone there and is dropped.
class ProjectileKiller : public eng::Component {
public:
    void OnTriggerEnter(eng::Collider& other) override;
};

// Test spawner: each click drops a random soldier at a random spot of a rectangle.
class RandomGenerator : public eng::Component {
public:
    eng::Ref<Soldier> _blueprintSoldier;  // held; soldiers come from the soldier pool
    std::vector<eng::Ref<SoldierTypeConfig>> _configs;
    std::vector<eng::Ref<SoldierInfo>> _infos;
    eng::Vector2 _minMaxX{0, 0};
    eng::Vector2 _minMaxZ{0, 0};
    eng::Ref<eng::ui::TextLabel> text;

    float Value() const { return val; }
    eng::Vector3 ScaleVector() const { return _scale; }
    void ScaleFactor(float value);
    void Restart();
    // One spawn, as a click starts it.
    eng::RoutineHandle SpawnOne() { return StartRoutine(Creator()); }
    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;

private:
    eng::Routine Creator();
    void ShowLabel();

    float val = 1;
    eng::Vector3 _scale{1, 1, 1};  // kept in step with val; nothing applies it
};
