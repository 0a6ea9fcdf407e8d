#pragma once
// The whole game around a battle. The framework's screens ask through their click events;
// the game answers here, in the battle scene:
//  - A battle scene loaded at start-up, or after quitting a battle, opens with the main
//    menu over the waiting arena (coin balance, "LEVEL n"). Play hides it and shows the
//    top bar; the first throw starts the battle as always. Whenever the menu shows again
//    (back from the shop or the gallery) its coin counter reads the balance anew.
//  - Next level and restart (level-end screens, top buttons) close the level through
//    UIModule::FadeToScene, so the level-closed broadcast runs; the next battle opens
//    straight into play. Next raises "Level_No" by one, as LevelManager.ContinueGame does.
//  - The gallery's levels are the game's: a win records the level's best score (the share
//    of the player's shield left, in percent), next level moves the gallery on to its next
//    level (in order, later at random with the bonus levels in place), and the gallery's
//    play button starts the chosen level.
//  - Back (Escape on the desktop) pauses a running battle (time scale 0; the framework's
//    UI runs on unscaled time and goes on) and asks "Quit the battle?": yes goes back to
//    the main menu, no resumes. In the main menu back first closes the settings panel when
//    it is open, then asks before quitting the game.
// Without a UI module the battle plays as it always did: its own buttons, and back only
// pauses and resumes.
#include <string>
#include <vector>

#include "battle/game_session.h"
#include "framework/gallery/gallery_configuration.h"
#include "framework/services/ads_module.h"
#include "framework/host/singleton_behaviour.h"
#include "framework/ui/ui_element.h"
#include "platform/core/engine.h"

class GameFlow : public SingletonBehaviour<GameFlow> {
public:
    static constexpr const char* kQuitBattleText = "Quit the battle?";
    static constexpr const char* kQuitGameText = "Quit the game?";
    // The quit questions' answers: the safe one is the dialog's big green button.
    static constexpr const char* kQuitLabel = "QUIT";
    static constexpr const char* kKeepPlayingLabel = "KEEP PLAYING";
    // The top bar's skip plays this rewarded video and moves on only when it pays out.
    static constexpr const char* kSkipVideo = "skip_level";

    // Parts of the battle's own HUD that stay hidden while the main menu shows: faded out
    // when they carry a canvas group (their place on screen stays, so the camera framed
    // under them stays put), else switched off.
    std::vector<eng::Ref<eng::SceneObject>> hiddenInMainMenu;

    // Whether the next battle scene opens with the main menu (true at start-up).
    static bool MainMenuOnNextLoad() { return GameSession::Current().mainMenuOnLoad; }
    static void SetMainMenuOnNextLoad(bool on) { GameSession::Current().mainMenuOnLoad = on; }

    // "LEVEL n" of a stored level number (0 is "LEVEL 1").
    static std::string LevelLabel(int levelNumber);
    // The gallery's score of a won battle: the player's shield left, in percent of its start.
    static int WinScore(float shieldLeft, float shieldAtStart);
    // Starts the game at a level: "Level_No" and the gallery's active level (the level of
    // that place in the gallery's list) set, then scene 0 loaded again (--level).
    static void StartAtLevel(int levelNumber);

    [[nodiscard]] bool InMainMenu() const;
    bool Paused() const { return paused_; }
    // Time stands still (scale 0) until Resume; a pause left behind by a scene change
    // ends with the scene.
    void Pause();
    void Resume();

    // The scene changes the game makes; each runs at most once per battle.
    void NextLevel();       // "Level_No" + 1, then the next battle
    void RestartLevel();    // the same level again
    void QuitToMainMenu();  // the main menu over a fresh arena
    [[nodiscard]] bool Leaving() const { return leaving_; }

    void Fields(eng::Archive& ar) override;

public:
    void OnStart() override;
    void OnUpdate() override;
    void OnDeactivated() override;
    void OnDestroyed() override;

protected:
    void OnLevelClosed() override;

private:
    bool OnStartLevelClicked();
    bool OnRestartLevelClicked();
    bool OnNextLevelClicked();
    bool OnSkipLevelClicked();
    void OnSkipRewarded(const HalyardNamespace::AdsModule::RewardedAdReward& reward);
    bool OnGalleryPlay(const HalyardNamespace::GalleryConfiguration::LevelHolder& level);
    void RecordWin();
    void Subscribe(bool on);
    void ShowMainMenu();
    void OnElementShown(UIElementType type);
    void ShowBattleHud(bool afterMenu);
    void ShowHudParts(bool on, float delay);
    void OnBack();
    void Leave(bool mainMenu);

    bool subscribed_ = false;
    bool paused_ = false;
    float savedScale_ = 1;
    bool leaving_ = false;
    bool endSeen_ = false;
    float playerShieldAtStart_ = 0;
};
