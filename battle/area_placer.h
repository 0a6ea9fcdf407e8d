#pragma once
// The roster of one arena area: the soldiers of both sides dropped into it, and the shield
// standing in it. Every frame it hands a target to each of its soldiers that has none:
// a random targetable opponent of the same area, or the area's shield when no opponent is
// registered there and the shield belongs to the other side.
#include <map>
#include <vector>

#include "battle/team.h"
#include "platform/core/engine.h"

class ForceShield;
class Soldier;

class AreaPlacer : public eng::Component {
public:
    eng::Ref<ForceShield> _base;  // the shield standing in this area
    // Per side, the soldiers registered here in registration order. Spawners create a
    // side's list when missing and append to it. Entries whose soldier was destroyed
    // outright read as none; the roster drops them.
    std::map<::Team, eng::pool::List<eng::Ref<ITarget>>> _targets;
    // Soldiers of each list, rebuilt every frame.
    eng::pool::List<eng::Ref<Soldier>> Alliances;
    eng::pool::List<eng::Ref<Soldier>> Enemies;

    ::Team BaseTeam() const;
    int AllianceCount() const { return allianceCount; }
    int EnemyCount() const { return enemyCount; }

    // A random targetable entry of `team`'s list; the shield when that list is missing
    // or empty and the shield is of `team`; otherwise none.
    ITarget* GetRandomTarget(::Team team);
    // The callback each registered soldier's UnBindHandler carries.
    void UnBindTarget(ITarget* target);
    void RemoveTarget(ITarget* target);
    void KillThemAll(::Team team);
    // KillThemAll for scene bindings (the team as its number).
    void KillThemAllByNumber(int team) { KillThemAll(static_cast<::Team>(team)); }
    // What a spawner does to enter a soldier: list entry and the unbind subscription.
    void Register(Soldier& soldier);
    UnBindCallback UnBindTargetCallback() { return UnBindCallback::Bind<&AreaPlacer::UnBindTarget>(this); }

    void Fields(eng::Archive& ar) override;

public:
    void OnUpdate() override;
    void OnTriggerEnter(eng::Collider& other) override;

private:
    void Searcher(::Team team);
    void Counter(::Team team);
    static void DropGone(eng::pool::List<eng::Ref<ITarget>>& list);

    int allianceCount = 0;
    int enemyCount = 0;
    std::vector<ITarget*> scratch_;  // targetable entries of one search
};
