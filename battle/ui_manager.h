#pragma once
// The two shield health bars. Each bar follows the shield of the opposite name:
// aiHealthBar shows the player's shield and playerHealthBar the AI's; 300 is a full bar.
#include "framework/host/singleton_behaviour.h"
#include "platform/ui/image.h"

class ForceShield;

class UIManager : public SingletonBehaviour<UIManager> {
public:
    static constexpr float kFullShield = 300;

    eng::Ref<ForceShield> enemy;
    eng::Ref<ForceShield> player;

    eng::ui::Image* PlayerHealthBar() const { return playerHealthBar.Get(); }
    eng::ui::Image* AIHealthBar() const { return aiHealthBar.Get(); }
    void Fields(eng::Archive& ar) override;

public:
    void OnUpdate() override;

private:
    void LowerPlayerBaseHealth();
    void LowerAIHealthBaseHealth();

    eng::Ref<eng::ui::Image> playerHealthBar;
    eng::Ref<eng::ui::Image> aiHealthBar;
};
