/*
 * Runs the two lessons as a small state machine stepped from OnAfterUpdate. While a battle is on
 * screen the swipe step runs until its preference is set, and from the next frame on the rings
 * step takes over until its own is set. The first spots a throw by the catapult's cooldown timer;
 * the second points at a lying weapon, then looks for a player projectile that carries one. The
 * shown flags let the show and hide helpers act on changes only, so the steps may call them
 * repeatedly.
 */
#include "battle/battle_tutorials.h"

#include "battle/game_flow.h"
#include "battle/game_manager.h"
#include "battle/team.h"
#include "battle/throwing/player_shoot.h"
#include "battle/throwing/projectile.h"
#include "battle/throwing/weapon.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "platform/core/prefs.h"
#include "platform/render/camera.h"

using HalyardNamespace::TutorialsScreen;
using HalyardNamespace::UIModule;

namespace {
constexpr float kScanInterval = 0.2f;  // seconds of game time between looks for a lying weapon
// The launcher aims through the release point moved this far (pixels): the hand lifts
// that much short of the spot so that a release where it lifts lands there.
const eng::Vector2 kAimShift(5, 50);
constexpr float kCapsuleHeight = 1.5f;  // the catapult's loaded capsule above its base

// Saves at once, so the lesson is on record before the battle goes on.
void Learn(const char* key) {
    eng::Prefs::SetInt(key, 1);
    eng::Prefs::Save();
}
}  // namespace

void BattleTutorials::Fields(eng::Archive& ar) {
    eng::Field(ar, "_shooter", _shooter);
    eng::Field(ar, "_landingSpot", _landingSpot);
    eng::Field(ar, "_halfLine", _halfLine);
}

bool BattleTutorials::SwipeLearnt() { return eng::Prefs::GetInt(kSwipeDoneKey, 0) != 0; }
bool BattleTutorials::RingsLearnt() { return eng::Prefs::GetInt(kRingsDoneKey, 0) != 0; }

WeaponTrigger* BattleTutorials::PointedWeapon() const { return ringsShown_ ? pointed_.Get() : nullptr; }

// With the landing spot seen at pixel (300, 800), `to` becomes (295, 750). A depth of 0 or less
// puts a point behind the camera, where its pixel means nothing; `from` and `to` are then left
// untouched.
bool BattleTutorials::SwipePath(eng::Vector2& from, eng::Vector2& to) const {
    const eng::Camera* cam = eng::Camera::Main();
    const PlayerShoot* shooter = _shooter.Get();
    if (!cam || !shooter) return false;
    const eng::Vector3 a = cam->WorldToScreenPoint(shooter->GetTransform().Position() + eng::Vector3(0, kCapsuleHeight, 0));
    const eng::Vector3 b = cam->WorldToScreenPoint(_landingSpot);
    if (a.z <= 0 || b.z <= 0) return false;
    from = eng::Vector2(a.x, a.y);
    to = eng::Vector2(b.x, b.y) - kAimShift;
    return true;
}

// A missing GameManager means no battle, but a scene without a GameFlow still counts as one.
bool BattleTutorials::BattleOnScreen(UIModule& ui) const {
    const GameManager* gm = GameManager::Instance();
    const GameFlow* flow = GameFlow::Instance();
    if (!gm || gm->isGameOver) return false;
    if (flow && (flow->Paused() || flow->Leaving())) return false;
    // No menu over it: the main menu, the shop, the gallery, the end cards, a dialog.
    for (UIElementType menu : HalyardNamespace::UIElement::UI_MENUS)
        if (ui.IsVisible(menu)) return false;
    return true;
}

void BattleTutorials::ShowSwipe(UIModule& ui, bool on) {
    if (swipeShown_ == on) return;
    swipeShown_ = on;
    if (on) ui.Show(UIElementType::SwipeTutorial);
    else ui.Hide(UIElementType::SwipeTutorial);
}

void BattleTutorials::ShowRings(UIModule& ui, bool on) {
    if (ringsShown_ == on) return;
    ringsShown_ = on;
    if (on) {
        ui.SetTapToDoStuffTutorialLabel(kRingsText);
        ui.Show(UIElementType::TapToDoStuffTutorial);
        return;
    }
    ui.Hide(UIElementType::TapToDoStuffTutorial);
    pointed_.Reset();
}

void BattleTutorials::OnAfterUpdate() {
    UIModule* ui = Halyard::UI();
    TutorialsScreen* screen = ui ? ui->Screen<TutorialsScreen>() : nullptr;
    if (!screen) return;
    if (!BattleOnScreen(*ui)) {
        ShowSwipe(*ui, false);
        ShowRings(*ui, false);
        // Keeps the timer current while the lessons are hidden: had it gone from 0 to 1 under a
        // menu, the first step afterwards would take that old throw for a new one.
        if (const PlayerShoot* s = _shooter.Get()) lastTimer_ = s->timer;
        return;
    }
    if (!SwipeLearnt()) StepSwipe(*ui, *screen);
    else if (!RingsLearnt()) StepRings(*ui, *screen);
}

void BattleTutorials::StepSwipe(UIModule& ui, TutorialsScreen& screen) {
    const PlayerShoot* shooter = _shooter.Get();
    if (!shooter) return;
    // A throw leaves this frame when the cooldown starts; its aim is the last marked spot.
    const bool thrown = lastTimer_ <= 0 && shooter->timer > 0;
    lastTimer_ = shooter->timer;
    // A throw marked exactly on the line does not count, and the hand stays up for another try.
    if (thrown && shooter->MarkPosition().z > _halfLine) {
        Learn(kSwipeDoneKey);
        ShowSwipe(ui, false);
        return;
    }
    eng::Vector2 from, to;
    if (!SwipePath(from, to)) return;
    if (!swipeShown_) {
        if (eng::ui::TextLabel* caption = screen.swipeCaptionText.Get()) caption->SetText(kSwipeText);
        ShowSwipe(ui, true);
    }
    screen.SetSwipePath(from, to);
}

void BattleTutorials::StepRings(UIModule& ui, TutorialsScreen& screen) {
    // Comes before the check for a lost weapon: the player's pickup may also mark the pointed
    // weapon as taken, and hiding the line first would clear ringsShown_ and miss the lesson.
    if (ringsShown_ && PlayerTookAWeapon()) {
        Learn(kRingsDoneKey);
        ShowRings(ui, false);
        screen.ResetTapHintPlace();
        return;
    }
    const WeaponTrigger* weapon = pointed_.Get();
    if (ringsShown_ && (!weapon || weapon->hasBeenPickedUp || !weapon->Owner().ActiveInTree())) {
        // Gone, or taken by the AI: wait for the next one.
        ShowRings(ui, false);
        screen.ResetTapHintPlace();
        weapon = nullptr;
    }
    if (!ringsShown_) {
        // scanIn_ starts at 0, so the first look comes at once; later ones wait for 0.2 s to run
        // down.
        scanIn_ -= eng::Time::Delta();
        if (scanIn_ > 0) return;
        scanIn_ = kScanInterval;
        WeaponTrigger* lying = FindLyingWeapon();
        if (!lying) return;
        pointed_ = eng::Ref<WeaponTrigger>(lying);
        weapon = lying;
        ShowRings(ui, true);
    }
    if (const eng::Camera* cam = eng::Camera::Main(); cam && weapon) {
        const eng::Vector3 s = cam->WorldToScreenPoint(weapon->GetTransform().Position());
        // While the weapon is behind the camera the hint keeps its last place.
        if (s.z > 0) screen.PointTapHintAt(eng::Vector2(s.x, s.y));
    }
}

// Returns the first match in search order, not the nearest weapon.
WeaponTrigger* BattleTutorials::FindLyingWeapon() {
    found_.clear();
    eng::Engine::Current()->FindWithTag(TagControl::Weapon, found_);
    for (eng::SceneObject* o : found_)
        if (auto* t = o->GetComponent<WeaponTrigger>(); t && !t->hasBeenPickedUp && o->ActiveInTree()) return t;
    return nullptr;
}

// Any player projectile with a non-empty weapon type name counts, even if it took another weapon
// than the pointed one.
bool BattleTutorials::PlayerTookAWeapon() {
    found_.clear();
    eng::Engine::Current()->FindWithTag(TagControl::PlayerProjectile, found_);
    for (eng::SceneObject* o : found_)
        if (auto* c = o->GetComponent<Projectile>(); c && !c->WeaponTypeName().empty()) return true;
    return false;
}

// The lines belong to the UI module, so they are taken down here rather than left showing after
// this component is gone.
void BattleTutorials::OnDestroyed() {
    if (UIModule* ui = Halyard::UI()) {
        ShowSwipe(*ui, false);
        ShowRings(*ui, false);
        if (TutorialsScreen* screen = ui->Screen<TutorialsScreen>()) screen->ResetTapHintPlace();
    }
}
