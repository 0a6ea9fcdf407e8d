#pragma once
// The level number in the preference store, the start of the battle, retry and continue.
#include "framework/host/singleton_behaviour.h"
#include "platform/ui/graphic.h"

class LevelManager : public SingletonBehaviour<LevelManager> {
public:
    static constexpr const char* levelPrefsName = "Level_No";
    // The highest level number kept: a hundred thousand wins is far past any player, and the
    // label ("LEVEL 100000") and every sum over the number stay in range.
    static constexpr int kMaxLevelNumber = 99999;
    // A stored or requested number within [0, kMaxLevelNumber].
    static int ClampLevelNumber(int levelNumber);

    eng::Ref<eng::SceneObject> continueGame;  // shown after a win; its button calls ContinueGame
    eng::Ref<eng::SceneObject> retryButton;   // shown after a loss; its button calls RetryGame

    int CurrentLevel() const { return _currentLevel; }
    eng::ui::CanvasGroup* StartPanel() const { return startGame.Get(); }

    void StartGame();
    void RetryGame();
    void ContinueGame();
    // Stores the next level number, as ContinueGame does, without loading a scene (the
    // game's flow changes scenes through the framework's fade).
    void RaiseLevel();

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;

private:
    eng::Routine CloseButton();

    eng::Ref<eng::ui::CanvasGroup> startGame;  // the start panel shown before the battle
    int _targetFrameRate = 60;
    int _currentLevel = 0;
};
