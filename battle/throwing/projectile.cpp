/*
 * Carries a thrown capsule from flight to the squad it releases. Contacts drive the first part:
 * opposing soldiers are struck until the ground is touched, and any lasting contact permits
 * opening. The frame update then starts the opening routine once the body is at rest, and that
 * routine shows the pod and calls SpawnSoldiers, which runs one routine per soldier slot. A
 * soldier's routine, once its soldier is out, starts the capsule's removal. The two sides at the
 * end supply only tags, pod placement and archived fields.
 */
#include "battle/throwing/projectile.h"

#include <cmath>

#include "battle/area_placer.h"
#include "battle/player_outfit.h"
#include "battle/pool_manager.h"
#include "battle/soldier.h"
#include "battle/game_session.h"
#include "battle/throwing/weapon.h"
#include "platform/core/assert.h"
#include "platform/core/log.h"

using eng::Vector3;

int SoldierCapsule::ConfigIndex(std::string_view name) {
    const ArmsRow* arms = arsenal::OfWeaponName(name);
    return arms ? arms->configIndex : -1;
}

void SoldierCapsule::ArenaFinder(AreaPlacer* AreaPlace) { areaPlacer = eng::Ref<AreaPlacer>(AreaPlace); }

// False without a body, and so also before OnStart has looked it up; such a capsule does not open.
bool SoldierCapsule::AtRest() const {
    eng::Rigidbody* body = rb.Get();
    return body && eng::math::Equal(body->Velocity(), Vector3(0));
}

void SoldierCapsule::OnStart() {
    rb = eng::Ref<eng::Rigidbody>(GetComponent<eng::Rigidbody>());
    bc = eng::Ref<eng::BoxCollider>(GetComponent<eng::BoxCollider>());
    hitCollider.reserve(16);
}

// Rest alone is not enough to open: a capsule waiting on a catapult has no velocity either, so a
// contact must have been seen too. A new routine starts on every frame that passes the test, which
// is why the routine guards its own steps.
void SoldierCapsule::OnUpdate() {
    // The routine ends at once unless the capsule rests where it may open, and none is
    // needed once the squad is out.
    if (AtRest() && allowSpawningSoldiers && !spawnedSoldiers) StartRoutine(SpawnNewProjectile());
    PickUpWeapon();
}

// The overlap query runs only in frames when some weapon was picked up. If several picked-up
// weapons are in reach, the last one in the list wins. The trigger is kept so that SpawnSoldiers
// can destroy the weapon once it is used.
void SoldierCapsule::PickUpWeapon() {
    if (!WeaponTrigger::AnyPickedUpThisFrame()) return;
    OverlapPickUpSphere(GetTransform().Position(), hitCollider);
    for (const auto& c : hitCollider) {
        eng::Collider* col = c.Get();
        if (!col || !col->Owner().CompareTag(TagControl::Weapon)) continue;
        WeaponTrigger* trigger = col->Owner().GetComponent<WeaponTrigger>();
        if (!trigger || !trigger->hasBeenPickedUp) continue;
        Weapon* w = col->Owner().GetComponentInParent<Weapon>();
        if (!w) continue;
        weaponType = Weapon::TypeName(w->Type());
        weaponTrigger = eng::Ref<WeaponTrigger>(trigger);
    }
}

// Many copies of this routine can overlap, so spawnOnce limits them to one pod and
// spawnedSoldiers, tested after each wait, to one squad. With an opening animation of 1 s the
// squad appears after 0.2 + 0.5 = 0.7 s, and the pod is hidden at 1.2 s. The weapon is not read
// until SpawnSoldiers, so one taken while the pod opens still arms the squad.
eng::Routine SoldierCapsule::SpawnNewProjectile() {
    if (!AtRest() || !allowSpawningSoldiers) co_return;
    for (auto& r : childMR)
        if (eng::MeshDrawer* m = r.Get()) m->SetEnabled(false);
    if (spawnOnce) {
        if (eng::SceneObject* bp = projectileChild.Get()) {
            eng::SceneObject* pod = eng::Instantiate(*bp);
            go = eng::Ref<eng::SceneObject>(pod);
            if (pod) {
                if (!_infos.empty() && _infos[0] && _infos[0]->Team == Team::Alliance) PlayerOutfit::DressCapsule(*pod);
                PlacePod(*pod);
                anim = eng::Ref<eng::Animator>(pod->GetComponent<eng::Animator>());
            }
        }
        spawnOnce = false;
    }
    co_await eng::WaitForSeconds(0.2f);
    // One opening spawns the squad; the ones started in the frames after it, waiting
    // meanwhile, would only roll the squad size again and put the pod away once more.
    if (spawnedSoldiers) co_return;

    // Stays 0 without an animator, and the squad then follows with no animation to wait for.
    float length = 0;
    if (eng::Animator* a = anim.Get()) {
        a->SetEnabled(true);
        length = a->GetCurrentStateInfo(0).length;
    }
    co_await eng::WaitForSeconds(length * 0.5f);
    if (spawnedSoldiers) co_return;

    SpawnSoldiers();
    co_await eng::WaitForSeconds(0.5f);

    if (eng::SceneObject* pod = go.Get()) pod->SetActive(false);
}

// The upper bound 5 is excluded, giving 2, 3 or 4 soldiers, and the roll replaces the archived
// amount. Rest is tested again because the capsule may have been pushed during the waits.
void SoldierCapsule::SpawnSoldiers() {
    amountOfSoldiers = eng::Random::Range(2, 5);
    if (!AtRest() || !allowSpawningSoldiers || spawnedSoldiers) return;
    if (!weaponType.empty()) {
        const int index = ConfigIndex(weaponType);
        // An index of -1 starts no soldier, yet the capsule still counts as opened and the weapon
        // is used up.
        for (int slot = 0; slot < amountOfSoldiers; ++slot)
            if (index >= 0) StartRoutine(InstantiateSoldiers(slot, index));
        spawnedSoldiers = true;
        if (const ArmsRow* arms = arsenal::OfWeaponName(weaponType)) ++GameSession::Current().throwing.weaponsTaken[static_cast<std::size_t>(*arms->weapon)];
        if (WeaponTrigger* t = weaponTrigger.Get()) t->DestroyWeapon();
    } else {
        for (int slot = 0; slot < amountOfSoldiers; ++slot) StartRoutine(InstantiateSoldiers(slot, kDefaultConfig));
        spawnedSoldiers = true;
    }
    BattleSounds::Play(BattleSound::CapsuleBurst, GetTransform().Position());
}

eng::Routine SoldierCapsule::InstantiateSoldiers(int posSold, int soldierConfig) {
    // The index is the weapon table's; whether the capsule's data holds it is checked below.
    SF_ASSERT(soldierConfig >= 0 && soldierConfig < static_cast<int>(arsenal::kCarried), "a squad configuration index outside the weapon table");
    PoolManager* pools = PoolManager::Instance();
    SoldierInfo* info = _infos.empty() ? nullptr : _infos[0].Get();
    SoldierTypeConfig* config =
        soldierConfig >= 0 && soldierConfig < static_cast<int>(_configs.size()) ? _configs[static_cast<std::size_t>(soldierConfig)].Get() : nullptr;
    if (!pools || !info || !config) {
        eng::Log::Error(Owner().Name() + ": capsule without a soldier pool, side info or configuration " + std::to_string(soldierConfig));
        co_return;
    }
    // The slots are the capsule's first children; a capsule short of slots uses its own spot.
    eng::Transform& self = GetTransform();
    // With three children and a squad of four, slots 0 to 2 stand at the children and slot 3 at
    // the capsule itself. Only x and z are taken; the height is fixed.
    Vector3 at = posSold < self.ChildCount() ? self.GetChild(posSold)->Position() : self.Position();
    Vector3 position(at.x, kSoldierHeight, at.z);

    // An empty pool yields no soldier for this slot. The soldier is activated only after Setup, so
    // it wakes with this squad's side and configuration rather than those of an earlier use.
    Soldier* soldier = pools->Soldiers().Pop();
    if (!soldier) co_return;
    soldier->Setup(position, eng::Random::Rotation(), _scaleFactor, info, config, pools->DeadParticules());
    AreaPlacer* area = areaPlacer.Get();
    if (area) {
        area->Register(*soldier);
        soldier->SetTarget(nullptr);
    } else if (!warnedNoArea_) {
        // Thrown outside every arena area: the squad stands, but no roster hands it targets.
        warnedNoArea_ = true;
        eng::Log::Warning(Owner().Name() + ": capsule opened outside every arena area; its squad joins no roster");
    }
    // Assigned even when no area is known, so that a pooled soldier does not keep the area of an
    // earlier squad.
    soldier->Area = areaPlacer;
    // The soldiers stand in and around the shell, which must not push them.
    if (eng::BoxCollider* box = bc.Get()) box->SetEnabled(false);
    soldier->Owner().SetActive(true);
    soldier->Owner().SetTag(SquadTag());
    // The bound keeps a gun value outside the table from indexing past the counters; it goes
    // uncounted.
    if (const auto gun = static_cast<std::size_t>(config->GunType); gun < arsenal::kGuns) ++GameSession::Current().throwing.soldiersByGun[gun];
    // The soldier may be gone by the end of the wait, so it is looked up again through a
    // reference. Until then it has not been released as a target.
    eng::Ref<Soldier> ref(soldier);

    co_await eng::WaitForSeconds(0.2f);
    if (Soldier* s = ref.Get()) s->SetCanTargeted(true);
    StartRoutine(DestroyProjectile());
}

// Each soldier's routine starts one of these, and the first to finish removes the capsule, about
// 1.2 s after the squad spawned. SpawnNewProjectile still needs the capsule 0.5 s after the spawn
// to hide the pod, so the total must stay above that.
eng::Routine SoldierCapsule::DestroyProjectile() {
    co_await eng::WaitForSeconds(1.0f);
    eng::Destroy(&Owner());
}

// The first ground contact ends the striking for good, since nothing sets canDestroySoldier back.
// Before that, each new contact with an opposing soldier costs it 10; both its tag and its team
// must match. The landed flag keeps bounces from repeating the sound.
void SoldierCapsule::OnContactEnter(const eng::Collision& c) {
    eng::SceneObject* other = c.OtherObject();
    if (!other) return;
    if (other->CompareTag(TagControl::Ground)) {
        canDestroySoldier = false;
        if (!landed) BattleSounds::Play(BattleSound::CapsuleLand, GetTransform().Position());
        landed = true;
    }
    if (other->CompareTag(StrikeTag())) {
        Soldier* s = other->GetComponent<Soldier>();
        if (s && s->Team() == StrikeTeam() && canDestroySoldier) {
            enemySoldier = eng::Ref<Soldier>(s);
            s->TakeDamage(10);
        }
    }
}

// Any contact counts, not just the ground, and the permission is never withdrawn; the rest test
// decides when it takes effect.
void SoldierCapsule::OnContactStay(const eng::Collision&) { allowSpawningSoldiers = true; }

void SoldierCapsule::OnDestroyed() { areaPlacer.Reset(); }

// ---- the two sides ----

const char* Projectile::SquadTag() const { return TagControl::Player; }
const char* Projectile::StrikeTag() const { return TagControl::Enemy; }

// Takes only x and z from the capsule, so the pod's height does not depend on how the capsule came
// to lie.
void Projectile::PlacePod(eng::SceneObject& pod) const {
    Vector3 p = GetTransform().Position();
    // A pure yaw: the pod's own heading, without pitch or roll.
    float yaw = pod.GetTransform().EulerAngles().y;
    pod.GetTransform().SetPositionAndRotation(Vector3(p.x, 1.25f, p.z), eng::math::Euler(0, yaw, 0));
}

void Projectile::Fields(eng::Archive& ar) {
    eng::Field(ar, "amountOfSoldiers", amountOfSoldiers);
    eng::Field(ar, "_configs", _configs);
    eng::Field(ar, "_infos", _infos);
    eng::Field(ar, "projectileChild", projectileChild);
    eng::Field(ar, "anim", anim);
    eng::Field(ar, "childMR", childMR);
    eng::Field(ar, "spawnOnce", spawnOnce);
    eng::Field(ar, "areaPlacer", areaPlacer);
}

const char* AIProjectile::SquadTag() const { return TagControl::Enemy; }
const char* AIProjectile::StrikeTag() const { return TagControl::Player; }

// Sets the position alone, which leaves the rotation the pod was instantiated with.
void AIProjectile::PlacePod(eng::SceneObject& pod) const {
    Vector3 p = GetTransform().Position();
    pod.GetTransform().SetPosition(Vector3(p.x, 0.92f, p.z));
}

// Unlike the player's side, anim is not archived here; it is filled from the pod when the capsule
// opens.
void AIProjectile::Fields(eng::Archive& ar) {
    eng::Field(ar, "amountOfSoldiers", amountOfSoldiers);
    eng::Field(ar, "_configs", _configs);
    eng::Field(ar, "_infos", _infos);
    eng::Field(ar, "childMR", childMR);
    eng::Field(ar, "spawnOnce", spawnOnce);
    eng::Field(ar, "projectileChild", projectileChild);
    eng::Field(ar, "areaPlacer", areaPlacer);
}
