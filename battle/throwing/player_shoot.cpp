#include "battle/throwing/player_shoot.h"

#include "battle/arsenal.h"
#include "battle/drag_hint.h"
#include "battle/player_outfit.h"
#include "battle/battle_sounds.h"
#include "battle/throwing/battle_state.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/sdk/haptics.h"
#include "platform/tween/tween.h"

using eng::Vector3;

// The private state is not archived: projectileThrow is looked up again in OnStart, and the rest
// begins at the defaults in the header.
void PlayerShoot::Fields(eng::Archive& ar) {
    eng::Field(ar, "projectile", projectile);
    eng::Field(ar, "timer", timer);
    eng::Field(ar, "coolDown", coolDown);
    eng::Field(ar, "shootMgr", shootMgr);
    eng::Field(ar, "rotSpeed", rotSpeed);
    eng::Field(ar, "projectileSpawn", projectileSpawn);
    eng::Field(ar, "projectileClone", projectileClone);
    eng::Field(ar, "catapult", catapult);
    eng::Field(ar, "catapultAnim", catapultAnim);
    eng::Field(ar, "cooldownImage", cooldownImage);
    eng::Field(ar, "aimer", aimer);
}

void PlayerShoot::OnStart() {
    projectileThrow = eng::Ref<ProjectileThrow>(shootMgr ? shootMgr->GetComponent<ProjectileThrow>() : nullptr);
    timer = 0;
    if (eng::SceneObject* capsule = projectile.Get()) CheckCapsuleArms(*capsule);
}

// Input comes before the countdown, so the frame of a throw already takes its own delta off the
// new cooldown. After the battle the line and aimer are hidden every frame, which also covers a
// drag that was under way when it ended.
void PlayerShoot::OnUpdate() {
    const bool over = BattleOver();
    if (timer <= 0 && !over) PlayerShootProjectile();
    if (over) {
        HideLine();
        if (eng::SceneObject* a = aimer.Get()) a->SetActive(false);
    }
    TimerDecrement();
}

// Disables only the line component: the same object carries the ProjectileThrow, which the delayed
// throw still needs.
void PlayerShoot::HideLine() {
    if (eng::SceneObject* m = shootMgr.Get())
        if (auto* lr = m->GetComponent<eng::LineDrawer>()) lr->SetEnabled(false);
}

void PlayerShoot::PlayerShootProjectile() {
    info = TouchControl::GetTouchState();
    switch (info) {
        case TouchState::Ended: {
            Vector3 pos = TouchControl::GetTouchPosition();
            if (eng::SceneObject* a = aimer.Get()) a->SetActive(false);
            if (eng::Animator* anim = catapultAnim.Get()) anim->SetBool(kShootParameter, true);
            StartRoutine(AnimatorBoolSetter(catapultAnim));
            StartRoutine(ShootObject(pos));
            // Lets the next SpawnProjectile event load a capsule. That event has to come after the
            // 0.3 s wait in ShootObject, which reads projectileClone only then and would otherwise
            // throw the new capsule.
            shouldSpawnProjectile = true;
            timer = static_cast<float>(coolDown);
            BattleSounds::Play(BattleSound::CatapultThrow, GetTransform().Position());
            sdk::Haptics::MediumImpact();
            DragHint::CountThrow();
            if (!BattleStarted()) StartBattle();
            break;
        }
        // The catapult turns against the mark's x: a mark at x = 3 gives a rotation of -6 about
        // the y axis, reached over 0.5 s.
        case TouchState::Moved: {
            CheckHitPosition(TouchControl::GetTouchPosition());
            if (eng::SceneObject* a = aimer.Get(); a && !a->ActiveSelf()) a->SetActive(true);
            // A new tween each frame; the newest one wins (tweens step in creation order).
            if (eng::Transform* c = catapult.Get()) eng::Tween::Rotate(*c, Vector3(0, -2.0f * markPos.x, 0), 0.5f);
            break;
        }
        case TouchState::Start:
            CheckHitPosition(TouchControl::GetTouchPosition());
            if (eng::SceneObject* a = aimer.Get()) a->SetActive(true);
            break;
        default:  // Stay, None, a cancelled touch
            break;
    }
}

// When the ray hits nothing within 100 units, or there is no main camera, markPos keeps its last
// value and the thrower is given that again.
void PlayerShoot::CheckHitPosition(const Vector3& pos) {
    if (eng::Camera* cam = eng::Camera::Main()) {
        eng::RaycastHit hit;
        if (eng::Physics::Raycast(cam->ScreenPointToRay(Vector3(pos.x, pos.y, 0)), hit, 100.0f))
            markPos = cam->ScreenToWorldPoint(Vector3(pos.x, pos.y, hit.distance));
    }
    if (ProjectileThrow* t = projectileThrow.Get()) t->CheckVector(markPos);
}

eng::Routine AnimatorBoolSetter(eng::Ref<eng::Animator> catapultAnim) {
    co_await eng::WaitForSeconds(0.8f);
    if (eng::Animator* anim = catapultAnim.Get()) anim->SetBool(kShootParameter, false);
}

// touchPos is taken by value because the routine outlives the call that started it. The aim line
// stays up through the wait and goes out with the throw.
eng::Routine PlayerShoot::ShootObject(Vector3 touchPos) {
    co_await eng::WaitForSeconds(0.3f);
    if (ProjectileThrow* t = projectileThrow.Get()) t->ShootObject(projectileClone.Get(), touchPos);
    HideLine();
}

// The flag is cleared last, so a missing blueprint leaves it set and a later event tries again. It
// starts out true, which lets the first capsule load before any throw.
void PlayerShoot::SpawnProjectile() {
    if (!shouldSpawnProjectile) return;
    eng::SceneObject* bp = projectile.Get();
    if (!bp) return;
    Vector3 at = projectileSpawn ? projectileSpawn->GetTransform().Position() : bp->GetTransform().Position();
    eng::SceneObject* clone = eng::Instantiate(*bp, at, bp->GetTransform().Rotation());
    projectileClone = eng::Ref<eng::SceneObject>(clone);
    if (clone) PlayerOutfit::DressCapsule(*clone);
    if (clone)
        if (auto* rb = clone->GetComponent<eng::Rigidbody>()) {
            // The waiting capsule must neither fall nor be pushed off the catapult.
            rb->SetIsKinematic(true);
            rb->SetUseGravity(false);
        }
    shouldSpawnProjectile = false;
}

// Runs from coolDown down to the first value below 0, where the range check stops it until the
// next throw. With coolDown 4, a timer of 3 fills the image to 0.25 and a timer of 1 to 0.75; the
// last step finds it full and empties it.
void PlayerShoot::TimerDecrement() {
    if (!(timer >= 0 && timer <= static_cast<float>(coolDown) && BattleStarted())) return;
    timer -= eng::Time::Delta();
    eng::ui::Image* img = cooldownImage.Get();
    if (!img) return;
    // A zero cooldown has no fraction to show: the image stays empty.
    float fill = coolDown > 0 ? eng::math::Lerp(1.0f, 0.0f, timer / static_cast<float>(coolDown)) : 1.0f;
    img->SetFillAmount(fill);
    if (img->FillAmount() >= 1 && timer <= 0) img->SetFillAmount(0);
}

// ---- FakeProjectileSpawner ----

void FakeProjectileSpawner::Fields(eng::Archive& ar) {
    eng::Field(ar, "fakeProjectile", fakeProjectile);
    eng::Field(ar, "fakeProjectileSpawn", fakeProjectileSpawn);
    eng::Field(ar, "catapultArm", catapultArm);
}

// The model is moved to the spawn point before it is parented; keepWorld then holds it there while
// the arm carries it along.
void FakeProjectileSpawner::SpawnFakeProjectile() {
    eng::SceneObject* f = fakeProjectile.Get();
    if (!f) return;
    f->SetActive(true);
    FollowCatapultArm();
    if (eng::Transform* arm = catapultArm.Get()) f->GetTransform().SetParent(arm, /*keepWorld*/ true);
}

void FakeProjectileSpawner::FollowCatapultArm() {
    eng::SceneObject* f = fakeProjectile.Get();
    eng::Transform* at = fakeProjectileSpawn.Get();
    if (f && at) f->GetTransform().SetPosition(at->Position());
}

void FakeProjectileSpawner::DeactivateFakeProjectile() {
    if (eng::SceneObject* f = fakeProjectile.Get()) f->SetActive(false);
}
