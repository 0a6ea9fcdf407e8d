/*
 * Keeps the player's level number between scene loads and starts the battle. The number is read
 * from the preferences on creation and written back only by RaiseLevel, so a retry replays the
 * same level. StartGame marks the battle as started at once, while the start panel is still
 * fading.
 */
#include "battle/level_manager.h"

#include <algorithm>

#include "battle/game_manager.h"
#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "platform/core/prefs.h"
#include "platform/tween/tween.h"

void LevelManager::Fields(eng::Archive& ar) {
    eng::Field(ar, "startGame", startGame);
    eng::Field(ar, "_targetFrameRate", _targetFrameRate);
    eng::Field(ar, "continueGame", continueGame);
    eng::Field(ar, "retryButton", retryButton);
}

void LevelManager::OnCreated() {
    SingletonBehaviour<LevelManager>::OnCreated();
    eng::Time::SetTargetFrameRate(_targetFrameRate);
    // A stored -3 becomes 0 and 250000 becomes 99999; with nothing stored the member's 0 stands.
    _currentLevel = ClampLevelNumber(eng::Prefs::GetInt(levelPrefsName, _currentLevel));
}

int LevelManager::ClampLevelNumber(int levelNumber) { return std::clamp(levelNumber, 0, kMaxLevelNumber); }

void LevelManager::StartGame() {
    if (auto* analytics = Halyard::Analytics()) analytics->LevelStartedEvent(HalyardNamespace::AnalyticsModule::Progression(_currentLevel));
    if (startGame) {
        // The tween's lambdas hold their own reference and test it, since the panel can go with
        // its scene before the fade ends.
        eng::Ref<eng::ui::CanvasGroup> group = startGame;
        eng::Tween::CanvasGroupAlpha(
            *group.Get(), [group] { return group ? group->Alpha() : 0.0f; },
            [group](float a) {
                if (group) group->SetAlpha(a);
            },
            0.0f, 0.5f)
            .SetEase(eng::Ease::InSine);
    }
    if (GameManager* gm = GameManager::Instance()) gm->gameStarted = true;
    StartRoutine(CloseButton());
}

eng::Routine LevelManager::CloseButton() {
    // Longer than the 0.5 second fade, so the panel is invisible before it is switched off.
    co_await eng::WaitForSeconds(0.7f);
    if (startGame) startGame->Owner().SetActive(false);
}

void LevelManager::RetryGame() { eng::Scenes::Load(0); }

void LevelManager::ContinueGame() {
    // The load is deferred to the end of the frame, so the raised number is stored
    // before the next LevelManager reads it.
    eng::Scenes::Load(0);
    RaiseLevel();
}

void LevelManager::RaiseLevel() {
    _currentLevel = ClampLevelNumber(_currentLevel + 1);
    eng::Prefs::SetInt(levelPrefsName, _currentLevel);
}
