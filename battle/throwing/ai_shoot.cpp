/*
 * Picks where the AI catapult throws and when. Each frame refreshes the list of weapons, rolls
 * whether the player's side is favoured, then throws if the countdown has run out or a throw was
 * requested. The aim depends on flags rolled beforehand, one this frame and one at the end of the
 * previous throw, and area aims pass through randomX and randomZ, which keep their values between
 * throws. The weapon refresh must come before the throw, which dereferences list entries
 * unchecked.
 */
#include "battle/throwing/ai_shoot.h"

#include <algorithm>

#include "battle/area_placer.h"
#include "battle/arsenal.h"
#include "battle/battle_sounds.h"
#include "battle/team.h"
#include "battle/throwing/battle_state.h"
#include "battle/throwing/player_shoot.h"

using eng::Vector3;

void AIShoot::Fields(eng::Archive& ar) {
    eng::Field(ar, "AISideMinX", AISideMinX);
    eng::Field(ar, "AISideMaxX", AISideMaxX);
    eng::Field(ar, "AISideMinZ", AISideMinZ);
    eng::Field(ar, "AISideMaxZ", AISideMaxZ);
    eng::Field(ar, "playerSideMinX", playerSideMinX);
    eng::Field(ar, "playerSideMaxX", playerSideMaxX);
    eng::Field(ar, "playerSideMinZ", playerSideMinZ);
    eng::Field(ar, "playerSideMaxZ", playerSideMaxZ);
    eng::Field(ar, "projectile", projectile);
    eng::Field(ar, "coolddown", coolddown);
    eng::Field(ar, "shootMgr", shootMgr);
    eng::Field(ar, "ShootProjectile", ShootProjectile);
    eng::Field(ar, "timer", timer);
    eng::Field(ar, "catapultAnim", catapultAnim);
    eng::Field(ar, "_playerSideArea", _playerSideArea);
    eng::Field(ar, "amountOfSoldiersInPlayerSide", amountOfSoldiersInPlayerSide);
    eng::Field(ar, "AvailableWeapons", AvailableWeapons);
    eng::Field(ar, "aimSpread", aimSpread);
}

void AIShoot::OnStart() {
    projectileThrow = eng::Ref<AIProjectileThrow>(shootMgr ? shootMgr->GetComponent<AIProjectileThrow>() : nullptr);
    // Replaces the serialized value, so the first countdown starts at 3 whatever the level data
    // holds.
    coolddown = 3;
    tagged_.reserve(16);
    AvailableWeapons.reserve(16);
    if (eng::SceneObject* capsule = projectile.Get()) CheckCapsuleArms(*capsule);
}

void AIShoot::OnUpdate() {
    CheckIfThereAreWeaponsAvailable();
    PrioritizePlayerSize();
    const bool started = BattleStarted();
    if (coolddown <= 0 && !BattleOver() && started) {
        StartRoutine(ShowLine());
        AIShooting();
    }
    // A requested throw ignores both the countdown and the battle state, and it restarts the
    // countdown like a regular one.
    if (ShootProjectile) {
        StartRoutine(ShowLine());
        AIShooting();
        ShootProjectile = false;
    }
    // The last step may take the countdown just below zero, where it stays until a throw sets it
    // back to timer.
    if (coolddown >= 0 && coolddown <= timer && started) coolddown -= eng::Time::Delta();
}

void AIShoot::CheckIfThereAreWeaponsAvailable() {
    tagged_.clear();
    if (eng::Engine* e = eng::Engine::Current()) e->FindWithTag(TagControl::Weapon, tagged_);
    for (eng::SceneObject* o : tagged_) {
        Weapon* w = o->GetComponent<Weapon>();
        if (!w) continue;  // such an entry would be dropped again at once
        eng::Ref<Weapon> ref(w);
        // Found by handle, so a weapon seen on many frames is listed once and its chance in the
        // draw stays equal.
        if (std::find(AvailableWeapons.begin(), AvailableWeapons.end(), ref) == AvailableWeapons.end())
            AvailableWeapons.push_back(ref);
    }
    CheckIfWeaponIsGone();
}

void AIShoot::CheckIfWeaponIsGone() {
    // Walks from the back so that an erase shifts only entries already checked.
    for (std::size_t i = AvailableWeapons.size(); i-- > 0;)
        if (AvailableWeapons[i] == nullptr) AvailableWeapons.erase(AvailableWeapons.begin() + static_cast<std::ptrdiff_t>(i));
}

void AIShoot::PrioritizePlayerSize() {
    // The upper bound is exclusive: 8 or 9 out of 0 to 9 passes, two in ten. It is rolled every
    // frame, so only the roll of the throwing frame decides an aim.
    const bool roll = eng::Random::Range(0, 10) > 7;
    AreaPlacer* area = _playerSideArea.Get();
    aimAtPlayerSide = roll && area && area->AllianceCount() >= amountOfSoldiersInPlayerSide;
}

void AIShoot::RandomPoint(bool playerSide) {
    if (playerSide) {
        randomX = eng::Random::Range(playerSideMinX, playerSideMaxX);
        randomZ = eng::Random::Range(playerSideMinZ, playerSideMaxZ);
    } else {
        randomX = eng::Random::Range(AISideMinX, AISideMaxX);
        randomZ = eng::Random::Range(AISideMinZ, AISideMaxZ);
    }
}

void AIShoot::AIShooting() {
    bool shoot = true;
    Vector3 target(0);
    // Order matters: a weapon is aimed at only when the player's side was not rolled. firstThrow
    // is cleared in TargetSelection alone, so weapons stay out of reach until that has run once.
    if (aimAtWeapon && !AvailableWeapons.empty() && !firstThrow && !aimAtPlayerSide) {
        random = eng::Random::Range(0, static_cast<int>(AvailableWeapons.size()));
        target = AvailableWeapons[static_cast<std::size_t>(random)]->GetTransform().Position();
        lastChoice_ = Choice::Weapon;
    } else if (aimAtPlayerSide) {
        RandomPoint(/*playerSide*/ true);
        target = Vector3(randomX, 1.5f, randomZ);
        lastChoice_ = Choice::PlayerSide;
    } else if (aimAtWeapon) {
        // A weapon was wanted but none can be chosen: no capsule flies, yet the animation plays
        // and the full period is waited again.
        shoot = false;
        lastChoice_ = Choice::Skipped;
    } else {
        TargetSelection();
        target = Vector3(randomX, 1.5f, randomZ);
        lastChoice_ = Choice::Selection;
    }
    if (shoot) {
        lastTarget_ = target;  // the aim the rules chose; the spread is the throw's error
        if (aimSpread > 0) {
            const eng::Vector2 off = eng::Random::InsideUnitCircle() * aimSpread;
            target += Vector3(off.x, 0, off.y);
        }
        if (AIProjectileThrow* t = projectileThrow.Get()) t->ShootObject(projectile.Get(), target);
        BattleSounds::Play(BattleSound::CatapultThrow, GetTransform().Position());
    }
    if (eng::Animator* anim = catapultAnim.Get()) anim->SetBool(kShootParameter, true);
    StartRoutine(AnimatorBoolSetter(catapultAnim));
    coolddown = timer;
    // Decides for the next throw, with a chance of about 15%.
    aimAtWeapon = eng::Random::Value() > 0.85f;
}

void AIShoot::TargetSelection() {
    if (firstThrow) {
        RandomPoint(/*playerSide*/ false);
        firstThrow = false;
        return;
    }
    // Draws 0 to 10: 5 to 10 (six of eleven) picks the AI's own side, 0 to 2 (three of eleven) the
    // player's. On 3 or 4 randomX and randomZ stay as last rolled, so a weapon aim or spread in
    // between has no effect on them.
    const int n = eng::Random::Range(0, 11);
    if (n >= 5) RandomPoint(false);
    else if (n <= 2) RandomPoint(true);
    // 3 or 4: the last target again
}

eng::Routine AIShoot::ShowLine() {
    eng::LineDrawer* lr = shootMgr ? shootMgr->GetComponent<eng::LineDrawer>() : nullptr;
    // The handle is checked again after the wait, since the drawer may be destroyed during those
    // two seconds.
    eng::Ref<eng::LineDrawer> line(lr);
    if (lr) lr->SetEnabled(true);
    co_await eng::WaitForSeconds(2.0f);
    if (line) line->SetEnabled(false);
}
