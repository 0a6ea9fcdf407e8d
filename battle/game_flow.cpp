#include "battle/game_flow.h"

#include <algorithm>
#include <cmath>

#include "battle/force_shield.h"
#include "battle/game_manager.h"
#include "battle/level_manager.h"
#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/shop/shop_module.h"
#include "platform/core/prefs.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

using HalyardNamespace::UIModule;

namespace {
using ClickCallback = UIModule::ButtonClickDelegate::CallbackType;

bool HasElement(UIModule& ui, UIElementType type) { return ui.FindElement(type) != nullptr; }

// A part of the battle's HUD to `alpha`: at once, or faded on unscaled time after `delay`
// (the menu above it fades out first, so the two never show through each other).
void SetHudAlpha(eng::ui::CanvasGroup& group, float alpha, float delay) {
    // A fade still waiting or running from an earlier call would go on writing its own alpha over
    // the one set here.
    eng::Tween::Kill(group);
    if (delay <= 0) {
        group.SetAlpha(alpha);
        return;
    }
    // The tween runs on after this call and the group may be destroyed first, so both lambdas hold
    // a Ref and test it on each use.
    const eng::Ref<eng::ui::CanvasGroup> g(&group);
    eng::Tween::CanvasGroupAlpha(
        group, [g] { return g ? g->Alpha() : 0.0f; },
        [g](float a) {
            if (g) g->SetAlpha(a);
        },
        alpha, UIModule::DEFAULT_FADE_DURATION)
        .SetDelay(delay)
        .SetUnscaled()
        .SetEase(eng::Ease::Linear);
}
}  // namespace

void GameFlow::Fields(eng::Archive& ar) { eng::Field(ar, "hiddenInMainMenu", hiddenInMainMenu); }

std::string GameFlow::LevelLabel(int levelNumber) { return "LEVEL " + std::to_string(LevelManager::ClampLevelNumber(levelNumber) + 1); }

int GameFlow::WinScore(float shieldLeft, float shieldAtStart) {
    // Covers the 0 that playerShieldAtStart_ keeps when no shield was found, and, being written as
    // a negation, NaN as well. Either would spoil the division below.
    if (!(shieldAtStart > 0)) return 0;
    // With 7 of 10 health left the score is 70; 1 of 3 gives 33.3, rounded to 33. A last hit that
    // takes health below zero still gives 0.
    return std::clamp(static_cast<int>(std::lround(100.0f * shieldLeft / shieldAtStart)), 0, 100);
}

void GameFlow::StartAtLevel(int levelNumber) {
    levelNumber = LevelManager::ClampLevelNumber(levelNumber);
    eng::Prefs::SetInt(LevelManager::levelPrefsName, levelNumber);
    if (HalyardNamespace::GalleryModule* gallery = Halyard::Gallery(); gallery && gallery->NumberOfLevels() > 0) {
        const auto* level = (*gallery)[std::min(levelNumber, gallery->NumberOfLevels() - 1)];
        if (level) gallery->SetActiveLevel(level->ID);
    }
    SetMainMenuOnNextLoad(false);
    eng::Scenes::Load(0);
}

void GameFlow::Subscribe(bool on) {
    UIModule* ui = Halyard::UI();
    // The flag keeps each handler registered once; a second Subscribe(true) would otherwise make
    // one click run its handler twice.
    if (!ui || subscribed_ == on) return;
    // The callbacks are built again on each call, so Remove relies on a new binding of the same
    // method and object comparing equal to the one added earlier.
    const ClickCallback start = ClickCallback::Bind<&GameFlow::OnStartLevelClicked>(this);
    const ClickCallback restart = ClickCallback::Bind<&GameFlow::OnRestartLevelClicked>(this);
    const ClickCallback next = ClickCallback::Bind<&GameFlow::OnNextLevelClicked>(this);
    const ClickCallback skip = ClickCallback::Bind<&GameFlow::OnSkipLevelClicked>(this);
    const auto shown = eng::Callback<void(UIElementType)>::Bind<&GameFlow::OnElementShown>(this);
    using PlayCallback = HalyardNamespace::GalleryModule::PlayButtonClickedDelegate::CallbackType;
    const PlayCallback play = PlayCallback::Bind<&GameFlow::OnGalleryPlay>(this);
    if (HalyardNamespace::GalleryModule* gallery = Halyard::Gallery()) {
        if (on) gallery->OnGalleryPlayButtonClicked.Add(play);
        else gallery->OnGalleryPlayButtonClicked.Remove(play);
    }
    if (on) {
        ui->OnUIElementShown.Add(shown);
        ui->StartLevelButtonClicked.Add(start);
        ui->RestartLevelButtonClicked.Add(restart);
        ui->NextLevelButtonClicked.Add(next);
        ui->SkipLevelButtonClicked.Add(skip);
    } else {
        ui->OnUIElementShown.Remove(shown);
        ui->StartLevelButtonClicked.Remove(start);
        ui->RestartLevelButtonClicked.Remove(restart);
        ui->NextLevelButtonClicked.Remove(next);
        ui->SkipLevelButtonClicked.Remove(skip);
    }
    subscribed_ = on;
}

void GameFlow::OnStart() {
    if (GameManager* gm = GameManager::Instance(); gm && gm->PlayerShieldComponent()) playerShieldAtStart_ = gm->PlayerShieldComponent()->Health();
    UIModule* ui = Halyard::UI();
    if (!ui) return;
    Subscribe(true);
    if (MainMenuOnNextLoad() && HasElement(*ui, UIElementType::MainMenu)) ShowMainMenu();
    else ShowBattleHud(false);
}

void GameFlow::ShowMainMenu() {
    LevelManager* lm = LevelManager::Instance();
    Halyard::UI()->SetMainMenuLevelLabel(LevelLabel(lm ? lm->CurrentLevel() : 0));
    Halyard::UI()->Show(UIElementType::MainMenu, 0);  // OnElementShown does the rest
}

// Whoever shows the main menu (the flow, --show MainMenu), the battle waits under it.
void GameFlow::OnElementShown(UIElementType type) {
    if (type != UIElementType::MainMenu) return;
    UIModule* ui = Halyard::UI();
    for (UIElementType t : {UIElementType::TopRestartButton, UIElementType::TopSkipLevelButton, UIElementType::TopCurrentLevelText,
                          UIElementType::TotalCoinsText})
        ui->Hide(t, 0);
    GameManager* gm = GameManager::Instance();
    LevelManager* lm = LevelManager::Instance();
    // The battle's hint waits for play.
    if (lm && lm->StartPanel() && !(gm && gm->gameStarted)) SetHudAlpha(*lm->StartPanel(), 0, 0);
    ShowHudParts(false, 0);
    // The counters show the balance as it is now: the shop or its coin videos may have
    // changed it since the level started (coins still flying land on top of it).
    if (HalyardNamespace::ShopModule* shop = Halyard::Shop()) ui->SetTotalCoins(shop->Coins() - ui->CoinsInFlight(), false);
}

void GameFlow::ShowHudParts(bool on, float delay) {
    for (const auto& o : hiddenInMainMenu) {
        if (!o) continue;
        // The delay applies only to canvas groups; an object without one is switched at once.
        if (auto* group = o->GetComponent<eng::ui::CanvasGroup>()) SetHudAlpha(*group, on ? 1.0f : 0.0f, delay);
        else o->SetActive(on);
    }
}

void GameFlow::ShowBattleHud(bool afterMenu) {
    UIModule* ui = Halyard::UI();
    ui->Hide(UIElementType::MainMenu);
    // After play the top bar, the bars and the hint come in once the menu has faded out;
    // a battle that opens straight into play (behind the scene fade) has them at once.
    const float delay = afterMenu ? UIModule::DEFAULT_FADE_DURATION : 0.0f;
    LevelManager* level = LevelManager::Instance();
    ui->SetTopCurrentLevelLabel(LevelLabel(level ? level->CurrentLevel() : 0));
    for (UIElementType t : {UIElementType::TopRestartButton, UIElementType::TopSkipLevelButton, UIElementType::TopCurrentLevelText,
                          UIElementType::TotalCoinsText})
        ui->Show(t, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, delay);
    if (LevelManager* lm = LevelManager::Instance(); lm && lm->StartPanel()) SetHudAlpha(*lm->StartPanel(), 1, delay);
    ShowHudParts(true, delay);
}

bool GameFlow::InMainMenu() const {
    UIModule* ui = Halyard::UI();
    return ui && ui->IsVisible(UIElementType::MainMenu);
}

// ---- the framework's questions ----

bool GameFlow::OnStartLevelClicked() {
    if (leaving_) return false;
    ShowBattleHud(true);
    return true;
}

bool GameFlow::OnRestartLevelClicked() {
    if (leaving_) return false;
    RestartLevel();
    return true;
}

bool GameFlow::OnNextLevelClicked() {
    if (leaving_) return false;
    NextLevel();
    return true;
}

bool GameFlow::OnGalleryPlay(const HalyardNamespace::GalleryConfiguration::LevelHolder& level) {
    if (leaving_) return false;
    // Only the gallery's active level changes here; the stored level number is not touched, unlike
    // in NextLevel.
    if (HalyardNamespace::GalleryModule* gallery = Halyard::Gallery()) gallery->SetActiveLevel(level.ID);
    if (UIModule* ui = Halyard::UI()) ui->Hide(UIElementType::GalleryMenu);
    Leave(false);
    return true;
}

bool GameFlow::OnSkipLevelClicked() {
    if (leaving_) return false;
    // A skip costs a rewarded video: one tap must not throw a level away. Without a video
    // to show the level stays.
    HalyardNamespace::AdsModule* ads = Halyard::Ads();
    if (!ads || !ads->IsRewardedAdAvailable()) return false;
    ads->ShowRewardedAd(HalyardNamespace::AdsModule::RewardedAdCallback::Bind<&GameFlow::OnSkipRewarded>(this), kSkipVideo);
    return true;
}

void GameFlow::OnSkipRewarded(const HalyardNamespace::AdsModule::RewardedAdReward&) { NextLevel(); }

// ---- scene changes ----

void GameFlow::Leave(bool mainMenu) {
    leaving_ = true;
    Resume();
    SetMainMenuOnNextLoad(mainMenu);
    if (UIModule* ui = Halyard::UI()) ui->FadeToScene(0);
    else eng::Scenes::Load(0);
}

void GameFlow::NextLevel() {
    // Tested before anything is raised, so a second request during the fade cannot skip a level.
    if (leaving_) return;
    if (LevelManager* lm = LevelManager::Instance()) lm->RaiseLevel();
    if (HalyardNamespace::GalleryModule* gallery = Halyard::Gallery(); gallery && gallery->Configuration()) gallery->IncrementActiveLevel();
    Leave(false);
}

void GameFlow::RestartLevel() {
    if (!leaving_) Leave(false);
}

void GameFlow::QuitToMainMenu() {
    if (!leaving_) Leave(true);
}

// ---- pause and back ----

void GameFlow::Pause() {
    // Pausing twice would save the scale 0 set by the first call, and Resume would then restore a
    // stopped clock.
    if (paused_) return;
    savedScale_ = eng::Time::Scale();
    eng::Time::SetScale(0);
    paused_ = true;
}

void GameFlow::Resume() {
    if (!paused_) return;
    // Returns to the scale found at the pause, not to 1: a battle running at 0.5 goes on at 0.5.
    eng::Time::SetScale(savedScale_);
    paused_ = false;
}

void GameFlow::OnUpdate() {
    // isGameOver stays true after the battle, so endSeen_ limits the check to the first frame that
    // sees it and a win is submitted once. A loss also sets it, without a score.
    if (!endSeen_)
        if (GameManager* gm = GameManager::Instance(); gm && gm->isGameOver) {
            endSeen_ = true;
            if (gm->LoserTeam() == Team::Enemy) RecordWin();
        }
    if (eng::Input::GetBackButtonDown()) OnBack();
}

// The gallery's best score of the level: what was left of the player's shield.
void GameFlow::RecordWin() {
    HalyardNamespace::GalleryModule* gallery = Halyard::Gallery();
    // The score belongs to the level active at the moment of the win; NextLevel moves the gallery
    // on only later.
    const auto* level = gallery ? gallery->ActiveLevel() : nullptr;
    GameManager* gm = GameManager::Instance();
    if (!level || !gm || !gm->PlayerShieldComponent()) return;
    gallery->SubmitScore(level->ID, WinScore(gm->PlayerShieldComponent()->Health(), playerShieldAtStart_));
}

void GameFlow::OnBack() {
    if (leaving_) return;
    UIModule* ui = Halyard::UI();
    const bool hasDialog = ui && HasElement(*ui, UIElementType::Dialog);
    if (!hasDialog) {
        // No dialog to ask with: back pauses and resumes.
        paused_ ? Resume() : Pause();
        return;
    }
    if (ui->IsVisible(UIElementType::Dialog)) {
        // Back on an open question answers no.
        ui->Hide(UIElementType::Dialog);
        Resume();
        return;
    }
    if (ui->IsVisible(UIElementType::GalleryMenu) || ui->IsVisible(UIElementType::ShopMenu)) {
        ui->Hide(ui->IsVisible(UIElementType::GalleryMenu) ? UIElementType::GalleryMenu : UIElementType::ShopMenu);
        ui->Show(UIElementType::MainMenu, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0.25f);
        return;
    }
    const eng::Ref<GameFlow> self(this);
    if (InMainMenu() && ui->SettingsPanelVisible()) {
        // Back folds the open settings away before it asks about quitting.
        ui->CloseSettingsPanel();
        return;
    }
    if (InMainMenu()) {
        ui->SetDialogButtonLabels(kQuitLabel, kKeepPlayingLabel);
        ui->ShowDialog(kQuitGameText, [] { eng::Application::Quit(); });
        return;
    }
    GameManager* gm = GameManager::Instance();
    if (gm && gm->isGameOver) return;  // the level-end screens have their own buttons
    Pause();
    ui->SetDialogButtonLabels(kQuitLabel, kKeepPlayingLabel);
    ui->ShowDialog(
        kQuitBattleText,
        [self] {
            if (GameFlow* f = self.Get()) f->QuitToMainMenu();
        },
        [self] {
            if (GameFlow* f = self.Get()) f->Resume();
        });
}

// Covers a level closed by another route than Leave; after Leave the pause is already over and
// this changes nothing.
void GameFlow::OnLevelClosed() { Resume(); }

// The bindings point at this object, so they are taken back before it can go away.
void GameFlow::OnDeactivated() { Subscribe(false); }

void GameFlow::OnDestroyed() {
    Resume();  // never carry a frozen clock into the next scene
    SingletonBehaviour<GameFlow>::OnDestroyed();
}
