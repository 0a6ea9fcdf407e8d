/*
 * Ends the battle when a shield falls and plays the winner's closing effects. On activation it
 * finds both shields and adds ShieldDestored to their UnBindHandler lists; deactivation removes
 * it. ShieldDestored then records the loser, which GameFlow reads to score a win, starts the
 * effects on the other side, reports the result to analytics and shows the continue or retry
 * object. The dissolve handles are kept so that OnDestroyed can stop them.
 */
#include "battle/game_manager.h"

#include "battle/area_placer.h"
#include "battle/force_shield.h"
#include "battle/level_manager.h"
#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "platform/tween/tween.h"

namespace {
void Show(const eng::Ref<eng::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

eng::TweenHandle Dissolve(const eng::Ref<eng::Material>& mat, float end) {
    if (!mat) return {};
    // The material is tested at each step because the tween may outlast it.
    return eng::Tween::MaterialFloat(
        *mat.Get(), [mat] { return mat ? mat->GetFloat(eng::Material::kAlpha) : 0.0f; },
        [mat](float v) {
            if (mat) mat->SetFloat(eng::Material::kAlpha, v);
        },
        end, 0.5f);
}

}  // namespace

void GameManager::Fields(eng::Archive& ar) {
    eng::Field(ar, "enemyShield", enemyShield);
    eng::Field(ar, "playerShield", playerShield);
    eng::Field(ar, "isGameOver", isGameOver);
    eng::Field(ar, "gameStarted", gameStarted);
    eng::Field(ar, "playerShieldMat", playerShieldMat);
    eng::Field(ar, "enemyShieldMat", enemyShieldMat);
    eng::Field(ar, "endOfDissolve", endOfDissolve);
    eng::Field(ar, "playerSideSoldier", playerSideSoldier);
    eng::Field(ar, "enemySideSoldier", enemySideSoldier);
    eng::Field(ar, "ringPlayerParticle", ringPlayerParticle);
    eng::Field(ar, "ringAIParticle", ringAIParticle);
    eng::Field(ar, "_playerSideArea", _playerSideArea);
    eng::Field(ar, "_enemySideArea", _enemySideArea);
    eng::Field(ar, "allianceSideBombHandle", allianceSideBombHandle);
    eng::Field(ar, "enemySideBombHandle", enemySideBombHandle);
    eng::Field(ar, "alphaSet", alphaSet);
}

void GameManager::FindShields() {
    // Runs from both OnActivated and OnStart; a shield already found is kept, so the second call
    // looks only for what is still missing.
    if (player == nullptr && playerShield) player = eng::Ref<ForceShield>(playerShield->GetComponent<ForceShield>());
    if (enemy == nullptr && enemyShield) enemy = eng::Ref<ForceShield>(enemyShield->GetComponent<ForceShield>());
}

void GameManager::OnActivated() {
    // Has to come first: with the references still empty, the tests below would skip both
    // subscriptions.
    FindShields();
    if (player) player->UnBindHandler().Add(ShieldDestoredCallback());
    if (enemy) enemy->UnBindHandler().Add(ShieldDestoredCallback());
}

void GameManager::OnDeactivated() {
    if (player) player->UnBindHandler().Remove(ShieldDestoredCallback());
    if (enemy) enemy->UnBindHandler().Remove(ShieldDestoredCallback());
}

void GameManager::OnStart() {
    FindShields();
    // The materials are shared assets and keep the alpha a previous battle's dissolve left, so
    // each battle writes the starting value again.
    if (playerShieldMat) playerShieldMat->SetFloat(eng::Material::kAlpha, alphaSet);
    if (enemyShieldMat) enemyShieldMat->SetFloat(eng::Material::kAlpha, alphaSet);
}

void GameManager::WinnerSide(const eng::Ref<eng::Material>& mat, const eng::Ref<eng::SceneObject>& ring,
                             const eng::Ref<eng::SceneObject>& sideObject, const eng::Ref<eng::SceneObject>& handle, float handleY) {
    // Slot 0 belongs to the player's material, slot 1 to the enemy's.
    eng::TweenHandle& slot = _dissolves[mat == playerShieldMat ? 0 : 1];
    slot = Dissolve(mat, endOfDissolve);
    Show(ring, false);
    Show(sideObject, true);
    if (handle) eng::Tween::LocalMoveY(handle->GetTransform(), handleY, 0.5f);
}

void GameManager::OnDestroyed() {
    for (auto& t : _dissolves) t.Kill(false);
    SingletonBehaviour<GameManager>::OnDestroyed();
}

void GameManager::ShieldDestored(ITarget* target) {
    if (!target) return;
    isGameOver = true;
    // Stored together with isGameOver, since GameFlow reads the loser as soon as it sees that
    // flag.
    _loserTeam = target->Team();
    LevelManager* level = LevelManager::Instance();
    HalyardNamespace::AnalyticsModule* analytics = Halyard::Analytics();
    const int levelNumber = level ? level->CurrentLevel() : 0;
    // The winner's side reacts: its material dissolves, its ring stops, its side object is
    // shown and its handle moves; then the result goes to analytics and its end object shows.
    switch (target->Team()) {
        // The target is the side that lost, so a fallen enemy shield passes the player's material,
        // ring, soldier and handle: the effects belong to the winner.
        case ::Team::Enemy:
            WinnerSide(playerShieldMat, ringPlayerParticle, playerSideSoldier, allianceSideBombHandle, 1.0f);
            if (analytics) analytics->LevelCompletedEvent(HalyardNamespace::AnalyticsModule::Progression(levelNumber));
            if (level) Show(level->continueGame, true);
            break;
        case ::Team::Alliance:
            WinnerSide(enemyShieldMat, ringAIParticle, enemySideSoldier, enemySideBombHandle, 2.15f);
            if (analytics) analytics->LevelFailedEvent(HalyardNamespace::AnalyticsModule::Progression(levelNumber));
            if (level) Show(level->retryButton, true);
            break;
    }
}

void GameManagerM::Fields(eng::Archive& ar) { eng::Field(ar, "Area", Area); }
