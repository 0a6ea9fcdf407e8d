#pragma once
// The game's answers to the framework's menus, until the level flow owns them: while the
// main menu shows, the battle's start hint waits under it; PLAY closes the menu and lets the
// battle run; the back button (Escape on the desktop) asks whether to quit, through the
// framework's dialog.
#include "framework/ui/ui_element.h"
#include "platform/core/engine.h"

class FrameworkMenus : public eng::Component {
public:
    // A start-up hook: one persistent object carrying this component, after the host started.
    static void Install();

public:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnUpdate() override;

private:
    bool OnStartLevelClicked();
    void OnElementShown(UIElementType type);
    static void ShowStartHint(bool on);
};
