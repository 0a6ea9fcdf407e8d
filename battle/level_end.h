#pragma once
// The battle's end as the player sees it: the framework's level-end screens.
//
// LevelManager's `continueGame` and `retryButton` are hand-over objects carrying a
// `LevelEndScreen`: when the battle shows one of them, it shows the framework's
// level-completed or level-failed screen instead. A win pays its coin reward (the level's,
// or the remote "level_reward") into the shop's balance, which flies to the coin counter,
// and fills a step of the next free unlock. The screens' buttons raise the UI module's
// click events, which the game flow answers (GameFlow: next level raises "Level_No" by
// one, restart keeps it). The battle's own Continue / Retry buttons stay as the hand-over
// objects' `fallback`, switched on only when the UI has no such screen.
//
// A bonus level's win (BattleLevel::bonusLevel) first shows the bonus reward screen, with
// the level's reward as the amount its stick multiplies for a video; the level-complete
// screen follows when the player leaves it, and the coins fly then.
//
// `LevelEndFlow` runs when each battle's scene is made: it clears level-end screens left
// over from the last battle and sets the coin counter to the shop's balance.
#include <cstdint>

#include "framework/ui/ui_module.h"
#include "platform/core/engine.h"

class LevelEndScreen : public eng::Component {
public:
    static constexpr const char* kRewardKey = "level_reward";
    static constexpr std::int32_t kDefaultReward = 50;

    bool won = true;                        // the completed screen (else the failed one)
    eng::Ref<eng::SceneObject> fallback;    // the battle's own button, for a UI without the screen
    std::int32_t flyingCoins = 10;
    HalyardNamespace::UIModule::LevelCompleteMenu levelCompleteMenuType = HalyardNamespace::UIModule::LevelCompleteMenu::ShowButtons;
    HalyardNamespace::UIModule::LevelFailedMenu levelFailedMenuType = HalyardNamespace::UIModule::LevelFailedMenu::RestartOnly;

    // The reward this win paid (0 before one, and for a loss).
    std::int32_t Reward() const { return reward_; }
    // What a win pays: the remote "level_reward" when set, else the level's own reward.
    static std::int32_t WinReward();

    void Fields(eng::Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    void OnElementShown(UIElementType type);
    void OnCompletedShown();
    eng::Routine FlyReward(std::int32_t reward);

    std::int32_t reward_ = 0;
    bool waitingForCompleted_ = false;  // the bonus screen shows first
};

class LevelEndFlow : public eng::Component {
public:
    void OnCreated() override;
};
