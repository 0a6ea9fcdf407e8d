/*
 * Spawns weapons into the arena, times and spins them, and removes them on pick-up or expiry.
 * DeployWeapons clones a blueprint and raises currentAmountOfWeapons; the WeaponTrigger of a
 * weapon lowers it again in DestroyWeapon, which lets the spawn cooldown run on. WeaponTrigger
 * announces a finished pick-up through hasBeenPickedUp and a frame stamp in the GameSession, both
 * set during its own update.
 */
#include "battle/throwing/weapon.h"

#include "battle/throwing/battle_state.h"
#include "battle/game_session.h"
#include "battle/team.h"

using eng::Vector3;

// The height passed in is ignored, which is why WeaponSpawn can pass 0 and still probe around the
// height at which it places weapons.
void OverlapPickUpSphere(const Vector3& at, eng::ColliderList& out) {
    eng::Physics::OverlapSphere(Vector3(at.x, 1.5f, at.z), 2.0f, out);
}

bool BodyAtRest(const eng::Rigidbody& rb) { return eng::math::Equal(rb.Velocity(), Vector3(0)); }

// ---- Weapon ----

bool WeaponTrigger::AnyPickedUpThisFrame() { return GameSession::Current().weaponPickedFrame == eng::Time::Frame() + 1; }

// A negative value turns into a huge index in the cast, so it also falls through to the empty
// name.
std::string_view Weapon::TypeName(WeaponType t) {
    const auto& names = eng::EnumNames<WeaponType>::Get();
    auto i = static_cast<std::size_t>(t);
    return i < names.size() ? names[i] : std::string_view{};
}

void Weapon::Fields(eng::Archive& ar) {
    // "type" names the component in data files, so the kind is stored as "weaponType".
    eng::Field(ar, "weaponType", type);
    eng::Field(ar, "timeToDestroyWeapon", timeToDestroyWeapon, 0.5f, 3600.0f);  // seconds; the shipped weapons last 14
    eng::Field(ar, "weaponTimer", weaponTimer);
}

// ---- RocketLauncherDisabler ----

void RocketLauncherDisabler::OnStart() {
    mc = eng::Ref<eng::MeshCollider>(GetComponent<eng::MeshCollider>());
    mr = eng::Ref<eng::MeshDrawer>(GetComponent<eng::MeshDrawer>());
}

void RocketLauncherDisabler::DisableRocketHead() {
    // The head may be asked before its first frame (a weapon taken at once).
    if (!mc) mc = eng::Ref<eng::MeshCollider>(GetComponent<eng::MeshCollider>());
    if (!mr) mr = eng::Ref<eng::MeshDrawer>(GetComponent<eng::MeshDrawer>());
    if (mc) mc->SetEnabled(false);
    if (mr) mr->SetEnabled(false);
}

// ---- WeaponTrigger ----

void WeaponTrigger::Fields(eng::Archive& ar) {
    eng::Field(ar, "hasBeenPickedUp", hasBeenPickedUp);
    eng::Field(ar, "rlDisabler", rlDisabler);
    eng::Field(ar, "rotationSpeed", rotationSpeed);
}

// The lifetime restarts from timeToDestroyWeapon and rotationSpeed becomes 8, whatever values were
// loaded. The spin loops without end, so DestroyWeapon has to kill it.
void WeaponTrigger::OnStart() {
    parent = eng::Ref<Weapon>(GetComponentInParent<Weapon>());
    if (parent) parent->weaponTimer = parent->timeToDestroyWeapon;
    rotationSpeed = 8;
    hitCollider.reserve(16);
    if (parent)
        _tween = eng::Tween::Rotate(parent->GetTransform(), Vector3(0, 360, 0), rotationSpeed, eng::RotateMode::Beyond360)
                     .SetEase(eng::Ease::Linear)
                     .SetLoops(-1, eng::LoopType::Restart)
                     .Play();
}

void WeaponTrigger::OnUpdate() {
    Weapon* w = parent.Get();
    if (!w) return;
    const float dt = eng::Time::Delta();
    // Expiry waits while the battle is over, but the pick-up below does not. It leaves
    // hasBeenPickedUp false, so an expired weapon arms nobody.
    if (w->weaponTimer <= 0 && !BattleOver() && !hasBeenPickedUp) DestroyWeapon();
    if (w->weaponTimer >= 0) w->weaponTimer -= dt;
    // The stay timer is reduced at the end of the step, so running out takes effect one step
    // later. With steps of 0.25 s and one resting capsule it goes 0.5, 0.25, 0, and the third step
    // completes the pick-up.
    if (stayInWeaponTimer <= 0) {
        hasBeenPickedUp = true;
        DestroyWeapon();
    }
    // Storing the frame plus one keeps 0 free as a value that matches no frame, not even frame 0.
    if (hasBeenPickedUp) GameSession::Current().weaponPickedFrame = eng::Time::Frame() + 1;
    SphereAroundWeapon();
}

void WeaponTrigger::SphereAroundWeapon() {
    OverlapPickUpSphere(GetTransform().Position(), hitCollider);
    const float dt = eng::Time::Delta();
    for (const auto& c : hitCollider) {
        eng::Collider* col = c.Get();
        if (!col || stayInWeaponTimer < 0) continue;
        const eng::SceneObject& o = col->Owner();
        if (!o.CompareTag(TagControl::PlayerProjectile) && !o.CompareTag(TagControl::AIProjectile)) continue;
        eng::Rigidbody* rb = o.GetComponent<eng::Rigidbody>();
        // Each resting capsule subtracts its own share, so two of them halve the wait. Nothing
        // here raises the timer again, so time spent by a capsule that has left still counts.
        if (rb && BodyAtRest(*rb)) stayInWeaponTimer -= dt;
    }
}

void WeaponTrigger::DestroyWeapon() {
    Weapon* w = parent.Get();
    // Removal is deferred to the end of the frame: a second call in that frame (expiry and
    // pick-up together, or a capsule spending it) must not count the weapon twice.
    if (!w || w->Owner().IsDestroying()) return;
    // The tween drives this weapon's transform, so it is ended before the object is handed over
    // for removal.
    _tween.Kill(/*complete*/ true);
    if (DeployWeapons* d = DeployWeapons::Instance()) d->currentAmountOfWeapons -= 1;
    // The object itself survives until the end of the frame; this takes the head out of sight and
    // out of collision at once.
    if (RocketLauncherDisabler* r = rlDisabler.Get()) r->DisableRocketHead();
    w->weaponTimer = w->timeToDestroyWeapon;
    eng::Destroy(&w->Owner());
}

// ---- DeployWeapons ----

void DeployWeapons::Fields(eng::Archive& ar) {
    eng::Field(ar, "weaponList", weaponList);
    eng::Field(ar, "maxAmountOfWeaponsInArena", maxAmountOfWeaponsInArena);
    eng::Field(ar, "currentAmountOfWeapons", currentAmountOfWeapons);
    eng::Field(ar, "playerSideMinX", playerSideMinX);
    eng::Field(ar, "playerSideMaxX", playerSideMaxX);
    eng::Field(ar, "playerSideMinZ", playerSideMinZ);
    eng::Field(ar, "playerSideMaxZ", playerSideMaxZ);
    eng::Field(ar, "AISideMinX", AISideMinX);
    eng::Field(ar, "AISideMaxX", AISideMaxX);
    eng::Field(ar, "AISideMinZ", AISideMinZ);
    eng::Field(ar, "AISideMaxZ", AISideMaxZ);
    eng::Field(ar, "cooldown", cooldown);
    eng::Field(ar, "timeToSpawn", timeToSpawn);
}

void DeployWeapons::OnStart() {
    hitCollider.reserve(32);
    StartRoutine(WaitUntilSpawnWeapon());
}

// Handles the first weapon only. Setting afterFirstSpawn then opens the cooldown path in
// SpawnWeapon, which stays shut until this wait is over.
eng::Routine DeployWeapons::WaitUntilSpawnWeapon() {
    co_await eng::WaitForSeconds(timeToSpawn);
    if (currentAmountOfWeapons < maxAmountOfWeaponsInArena) WeaponSpawn();
    cooldown = 5;
    afterFirstSpawn = true;
}

void DeployWeapons::OnUpdate() {
    SpawnWeapon();
    // The cooldown stands still while the arena is full, so a freed place is filled after the
    // remaining time, not after a fresh 5 seconds.
    if (currentAmountOfWeapons < maxAmountOfWeaponsInArena && cooldown >= 0) cooldown -= eng::Time::Delta();
}

void DeployWeapons::SpawnWeapon() {
    if (cooldown <= 0 && afterFirstSpawn && !BattleOver()) {
        PickPosition();
        // Restarted even if nothing was placed, so a failed attempt also waits for the next round.
        cooldown = 5;
    }
}

void DeployWeapons::PickPosition() {
    if (currentAmountOfWeapons < maxAmountOfWeaponsInArena) WeaponSpawn();
}

void DeployWeapons::WeaponSpawn() {
    // Drawn once, before the tries: a blocked spot changes the place but not the weapon. An empty
    // list is caught further down by the index check.
    const int index = eng::Random::Range(0, static_cast<int>(weaponList.size()));
    for (int attempt = 0; attempt < maxSpawnAttempts && BattleStarted(); ++attempt) {
        // With the upper bound exclusive, as for the index above, the draw is 1 to 10 and 7 to 10
        // pick the AI's side, 4 chances in 10.
        const bool aiSide = eng::Random::Range(1, 11) >= 7;
        randomX = aiSide ? eng::Random::Range(AISideMinX, AISideMaxX) : eng::Random::Range(playerSideMinX, playerSideMaxX);
        randomZ = aiSide ? eng::Random::Range(AISideMinZ, AISideMaxZ) : eng::Random::Range(playerSideMinZ, playerSideMaxZ);
        OverlapPickUpSphere(Vector3(randomX, 0, randomZ), hitCollider);
        bool taken = false;
        for (const auto& c : hitCollider) {
            eng::Collider* col = c.Get();
            if (!col) continue;
            const eng::SceneObject& o = col->Owner();
            // Only these tags block a spot; capsules and scenery inside the sphere do not.
            if (o.CompareTag(TagControl::Weapon) || o.CompareTag(TagControl::Enemy) || o.CompareTag(TagControl::Player)) {
                taken = true;
                break;
            }
        }
        if (taken) continue;
        if (index >= static_cast<int>(weaponList.size())) return;  // no blueprints
        eng::SceneObject* blueprint = weaponList[static_cast<std::size_t>(index)].Get();
        if (!blueprint) return;
        eng::SceneObject* w = eng::Instantiate(*blueprint, Vector3(randomX, 1.5f, randomZ), blueprint->GetTransform().Rotation());
        // Has to stay paired with the decrement in DestroyWeapon, or the maximum would drift from
        // what really lies in the arena.
        if (w) currentAmountOfWeapons += 1;
        return;
    }
}
