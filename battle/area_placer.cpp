#include "battle/area_placer.h"

#include <algorithm>

#include "battle/force_shield.h"
#include "battle/soldier.h"
#include "battle/throwing/projectile.h"
#include "platform/physics/physics.h"

void AreaPlacer::Fields(eng::Archive& ar) { eng::Field(ar, "_base", _base); }

::Team AreaPlacer::BaseTeam() const { return _base ? _base->Team() : ::Team::Alliance; }

void AreaPlacer::DropGone(eng::pool::List<eng::Ref<ITarget>>& list) {
    // A soldier destroyed outright (not demolished) never ran its unbind: its entry reads
    // as none here and is dropped before anyone can pick it.
    list.erase(std::remove_if(list.begin(), list.end(), [](const eng::Ref<ITarget>& t) { return t == nullptr; }), list.end());
}

void AreaPlacer::OnUpdate() {
    Searcher(::Team::Enemy);
    Searcher(::Team::Alliance);
    Counter(::Team::Alliance);
    Counter(::Team::Enemy);
}

void AreaPlacer::Searcher(::Team team) {
    auto it = _targets.find(team);
    if (it == _targets.end()) return;
    DropGone(it->second);
    auto& seen = team == ::Team::Enemy ? Enemies : Alliances;
    seen.clear();
    const ::Team other = team != ::Team::Enemy ? ::Team::Enemy : ::Team::Alliance;
    // By index: a target handed out may demolish nobody now, but the list is only read.
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        auto* soldier = dynamic_cast<Soldier*>(it->second[i].Get());
        if (!soldier) continue;
        seen.emplace_back(soldier);
        if (soldier->Target() == nullptr) soldier->SetTarget(GetRandomTarget(other));
    }
}

ITarget* AreaPlacer::GetRandomTarget(::Team team) {
    auto it = _targets.find(team);
    if (it != _targets.end()) {
        DropGone(it->second);
        scratch_.clear();
        for (const auto& t : it->second)
            if (ITarget* p = t.Get(); p && p->CanTargeted()) scratch_.push_back(p);
        if (!scratch_.empty()) return scratch_[static_cast<std::size_t>(eng::Random::Range(0, static_cast<int>(scratch_.size())))];
        if (!it->second.empty()) return nullptr;
    }
    // No opponent registered here: the shield, if it is of that side, targetable or not.
    if (_base && _base->Team() == team) return _base.Get();
    return nullptr;
}

void AreaPlacer::Counter(::Team team) {
    auto it = _targets.find(team);
    if (it == _targets.end()) return;
    (team == ::Team::Enemy ? enemyCount : allianceCount) = static_cast<int>(it->second.size());
}

void AreaPlacer::UnBindTarget(ITarget* target) {
    if (!target) return;
    target->UnBindHandler().Remove(UnBindTargetCallback());
    RemoveTarget(target);
}

void AreaPlacer::RemoveTarget(ITarget* target) {
    if (!target) return;
    auto it = _targets.find(target->Team());
    if (it == _targets.end()) return;  // only reached for registered soldiers
    auto& list = it->second;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Raw() == target && list[i] != nullptr) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void AreaPlacer::KillThemAll(::Team team) {
    auto it = _targets.find(team);
    if (it == _targets.end()) return;
    // Re-found every pass: the damage may demolish the soldier, whose unbind edits the list.
    while (true) {
        it = _targets.find(team);
        if (it == _targets.end()) return;
        DropGone(it->second);
        if (it->second.size() < 2) return;
        const std::size_t before = it->second.size();
        eng::Ref<ITarget> last = it->second.back();
        last->TakeDamage(10);
        if (ITarget* t = last.Get()) RemoveTarget(t);
        // An entry filed under another side's list cannot be removed by its team: drop it
        // here rather than loop on it forever.
        it = _targets.find(team);
        if (it != _targets.end() && it->second.size() == before && !it->second.empty() && it->second.back() == last) it->second.pop_back();
    }
}

void AreaPlacer::Register(Soldier& soldier) {
    soldier.UnBindHandler().Add(UnBindTargetCallback());
    _targets[soldier.Team()].push_back(TargetRef(&soldier));
}

void AreaPlacer::OnTriggerEnter(eng::Collider& other) {
    // A capsule flying through learns the roster its squad will join; each kind on its own.
    eng::SceneObject& o = other.Owner();
    if (auto* p = o.GetComponent<Projectile>()) p->ArenaFinder(this);
    if (auto* a = o.GetComponent<AIProjectile>()) a->ArenaFinder(this);
}
