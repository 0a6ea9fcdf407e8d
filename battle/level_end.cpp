/*
 * Turns the activation of a hand-over object into the end of a battle: the first screen to
 * activate claims the session, a win pays its coins, and the matching UI screen is shown. A win
 * then continues in OnCompletedShown, reached directly or, after a bonus screen, through the UI's
 * shown event. The shop balance changes before the win screens appear, so the coin flight is
 * display only. LevelEndFlow resets the screens and the counter when the next battle's scene is
 * created.
 */
#include "battle/level_end.h"

#include <string>

#include "battle/battle_level.h"
#include "battle/game_flow.h"
#include "battle/game_session.h"
#include "battle/level_manager.h"
#include "battle/ui_manager.h"
#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "framework/shop/shop_module.h"
#include "platform/ui/ui_rect.h"

using HalyardNamespace::UIModule;

namespace {
UIElementType ScreenOf(bool won) { return won ? UIElementType::LevelCompletedMenu : UIElementType::LevelFailedMenu; }
}  // namespace

void LevelEndScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "won", won);
    eng::Field(ar, "fallback", fallback);
    eng::Field(ar, "flyingCoins", flyingCoins);
    eng::Field(ar, "levelCompleteMenuType", levelCompleteMenuType);
    eng::Field(ar, "levelFailedMenuType", levelFailedMenuType);
}

std::int32_t LevelEndScreen::WinReward() {
    const BattleLevelLoader* loader = BattleLevelLoader::Instance();
    const BattleLevel* level = loader ? loader->Level() : nullptr;
    const std::int32_t own = level ? level->coinReward : kDefaultReward;
    // The remote getter keeps the first default it is given for a key, so it is asked with
    // one fixed "none" (-1) rather than each level's own reward.
    HalyardNamespace::AnalyticsModule* analytics = Halyard::Analytics();
    const std::int32_t remote = analytics ? analytics->GetRemoteIntValue(kRewardKey, -1) : -1;
    // Zero is a valid remote value and pays nothing; only a negative one falls back to the level.
    // With a level reward of 80, remote -1 pays 80, remote 0 pays 0 and remote 120 pays 120.
    const std::int32_t reward = remote >= 0 ? remote : own;
    return reward > 0 ? reward : 0;
}

void LevelEndScreen::OnActivated() {
    // Bullets still in flight can bring the second shield down too; the player sees the
    // end of the battle that came first.
    GameSession& session = GameSession::Current();
    if (LevelEndScreen* first = session.levelEndShown.Get(); first && first != this) return;
    // Claimed before the screen lookup, so an end shown through the fallback button also blocks a
    // later one.
    session.levelEndShown = eng::Ref<LevelEndScreen>(this);
    UIModule* ui = Halyard::UI();
    if (!ui || !ui->FindElement(ScreenOf(won))) {
        if (fallback) fallback->SetActive(true);
        return;
    }
    if (fallback) fallback->SetActive(false);
    if (!won) {
        ui->SetLevelFailedMenuType(levelFailedMenuType);
        ui->Show(UIElementType::LevelFailedMenu);
        return;
    }
    reward_ = WinReward();
    if (HalyardNamespace::ShopModule* shop = Halyard::Shop()) {
        shop->IncrementCoins(reward_, true);
        session.levelEndCoins += reward_;
    }
    LevelManager* level = LevelManager::Instance();
    ui->SetLevelCompleteMenuType(levelCompleteMenuType);
    ui->SetLevelCompletedRewardAmount(reward_);
    const UIManager* bars = UIManager::Instance();
    ui->SetLevelCompletedScore(bars ? bars->PlayerShieldShare() : 1.0f);
    auto* completed = ui->Screen<HalyardNamespace::LevelCompletedScreen>();
    if (completed && completed->levelCompletedText)
        completed->levelCompletedText->SetText(GameFlow::LevelLabel(level ? level->CurrentLevel() : 0) + " COMPLETE");
    const BattleLevelLoader* loader = BattleLevelLoader::Instance();
    const bool bonus = loader && loader->Level() && loader->Level()->bonusLevel;
    if (bonus && ui->FindElement(UIElementType::BonusLevelRewardMenu)) {
        ui->SetBonusLevelRewardMenuType(UIModule::BonusLevelRewardMenu::RotatingStick);
        ui->SetBonusLevelRewardAmount(reward_);
        waitingForCompleted_ = true;
        // Subscribed before Show, so the completed screen's event cannot slip past. The bonus
        // screen's own event is ignored by its type.
        ui->OnUIElementShown.Add(eng::Callback<void(UIElementType)>::Bind<&LevelEndScreen::OnElementShown>(this));
        ui->Show(UIElementType::BonusLevelRewardMenu);
        return;
    }
    ui->Show(UIElementType::LevelCompletedMenu);
    OnCompletedShown();
}

void LevelEndScreen::OnCompletedShown() {
    if (UIModule* ui = Halyard::UI()) ui->PlayNextUnlockAnimation();
    if (reward_ > 0) StartRoutine(FlyReward(reward_));
}

void LevelEndScreen::OnElementShown(UIElementType type) {
    if (!waitingForCompleted_ || type != UIElementType::LevelCompletedMenu) return;
    // Flag and subscription are dropped together, so a later showing of the completed screen does
    // not fly the coins again.
    waitingForCompleted_ = false;
    if (UIModule* ui = Halyard::UI()) ui->OnUIElementShown.Remove(eng::Callback<void(UIElementType)>::Bind<&LevelEndScreen::OnElementShown>(this));
    OnCompletedShown();
}

// Going inactive while the bonus screen is up must end the subscription, which is bound to this
// object. The coins are already paid by then; only their flight is lost.
void LevelEndScreen::OnDeactivated() {
    if (!waitingForCompleted_) return;
    waitingForCompleted_ = false;
    if (UIModule* ui = Halyard::UI()) ui->OnUIElementShown.Remove(eng::Callback<void(UIElementType)>::Bind<&LevelEndScreen::OnElementShown>(this));
}

// Picks the best known start point for the coins, from the reward's coin icon down to the middle
// of the screen, and hands the UI the amount. The wait runs in real time, so a paused or slowed
// game does not hold it up.
eng::Routine LevelEndScreen::FlyReward(std::int32_t reward) {
    co_await eng::WaitForRealtime(0.35f);  // the card has popped in
    // Looked up after the wait, as the UI may have gone meanwhile.
    UIModule* ui = Halyard::UI();
    if (!ui) co_return;
    eng::Vector2 from(eng::Screen::Width() * 0.5f, eng::Screen::Height() * 0.5f);
    const auto* completed = ui->Screen<HalyardNamespace::LevelCompletedScreen>();
    if (!completed || !completed->levelCompletedRewardText) {
        ui->SpawnCollectedCoins(from, flyingCoins, reward, 1, 90);
        co_return;
    }
    // From the reward's coin, out of the card's side and round its top: the title, the
    // stars and the amount stay in view.
    const eng::Transform* coin = completed->levelCompletedRewardText->GetTransform().Find("Coin");
    if (const eng::ui::UiRect* r = coin ? eng::ui::RectOf(coin->Owner()) : nullptr) {
        const eng::Rect icon = r->ScreenRect();  // its outer edge: the digits stay clear
        // The middle of the icon's left edge: x 200, y 300 and height 60 give (200, 330).
        from = eng::Vector2(icon.x, icon.y + icon.height * 0.5f);
    } else {
        const eng::Vector3 p = completed->levelCompletedRewardText->GetTransform().Position();
        from = eng::Vector2(p.x, p.y);
    }
    if (completed->levelCompletedCard) ui->SpawnCollectedCoinsAround(from, flyingCoins, reward, completed->levelCompletedCard->ScreenRect(), 1, 20);
    else ui->SpawnCollectedCoins(from, flyingCoins, reward, 1, 20);
}

void LevelEndFlow::OnCreated() {
    UIModule* ui = Halyard::UI();
    if (!ui) return;
    // A battle left by any path starts clean.
    ui->Hide(UIElementType::LevelCompletedMenu, 0);
    ui->Hide(UIElementType::LevelFailedMenu, 0);
    ui->Hide(UIElementType::NextUnlockPanel, 0);
    if (HalyardNamespace::ShopModule* shop = Halyard::Shop()) {
        // Coins still flying from the last reward land on top of what the counter shows.
        ui->SetTotalCoins(shop->Coins() - ui->CoinsInFlight(), false);
    }
}
