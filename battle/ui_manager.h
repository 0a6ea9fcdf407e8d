#pragma once
// The two shield health bars. Each bar follows the shield of the opposite name:
// aiHealthBar shows the player's shield and playerHealthBar the AI's. Each is full at its
// own shield's starting health (the most it has had this battle), so a 200 shield
// beside a 300 one starts full too.
#include "framework/host/singleton_behaviour.h"
#include "platform/ui/image.h"

class ForceShield;

class UIManager : public SingletonBehaviour<UIManager> {
public:

    eng::Ref<ForceShield> enemy;
    eng::Ref<ForceShield> player;

    eng::ui::Image* PlayerHealthBar() const { return playerHealthBar.Get(); }
    eng::ui::Image* AIHealthBar() const { return aiHealthBar.Get(); }
    // The share of the player's shield left, 0 to 1 (1 before it is known).
    float PlayerShieldShare() const;
    void Fields(eng::Archive& ar) override;

public:
    void OnUpdate() override;

private:
    void LowerPlayerBaseHealth();
    void LowerAIHealthBaseHealth();

    eng::Ref<eng::ui::Image> playerHealthBar;
    eng::Ref<eng::ui::Image> aiHealthBar;
    float playerFull_ = 0, enemyFull_ = 0;  // the most health each shield has had
};

// The fill of a bar for `health` out of the most seen so far (`full` grows to it).
float ShieldBarFill(float health, float& full);
