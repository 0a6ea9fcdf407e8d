/*
 * Ties the framework's menu events to the alpha of the battle's start hint. Install creates one
 * object that survives scene loads, and only when a UI module exists. OnCreated subscribes to that
 * module and OnDestroyed removes the same two bindings. In between, the main menu appearing hides
 * the hint, while the play click closes the menu and brings it back.
 */
#include "battle/framework_menus.h"

#include "battle/game_manager.h"
#include "battle/level_manager.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "platform/input/input.h"

void FrameworkMenus::Install() {
    if (!Halyard::UI()) return;
    eng::SceneObject* o = eng::CreateObject("FrameworkMenus");
    eng::KeepAcrossLoads(o);
    o->AddComponent<FrameworkMenus>();
}

void FrameworkMenus::OnCreated() {
    if (auto* ui = Halyard::UI()) {
        ui->StartLevelButtonClicked += eng::Callback<bool()>::Bind<&FrameworkMenus::OnStartLevelClicked>(this);
        ui->OnUIElementShown += eng::Callback<void(UIElementType)>::Bind<&FrameworkMenus::OnElementShown>(this);
    }
}

void FrameworkMenus::OnDestroyed() {
    if (auto* ui = Halyard::UI()) {
        ui->StartLevelButtonClicked -= eng::Callback<bool()>::Bind<&FrameworkMenus::OnStartLevelClicked>(this);
        ui->OnUIElementShown -= eng::Callback<void(UIElementType)>::Bind<&FrameworkMenus::OnElementShown>(this);
    }
}

void FrameworkMenus::ShowStartHint(bool on) {
    // The panel is looked up afresh because this object outlives the scenes. Once gameStarted is
    // set the alpha is left alone; without a GameManager the battle counts as not started.
    if (LevelManager* level = LevelManager::Instance())
        if (eng::ui::CanvasGroup* hint = level->StartPanel(); hint && !(GameManager::Instance() && GameManager::Instance()->gameStarted))
            hint->SetAlpha(on ? 1.0f : 0.0f);
}

void FrameworkMenus::OnElementShown(UIElementType type) {
    if (type == UIElementType::MainMenu) ShowStartHint(false);
}

bool FrameworkMenus::OnStartLevelClicked() {
    Halyard::UI()->Hide(UIElementType::MainMenu);
    ShowStartHint(true);
    return true;
}

void FrameworkMenus::OnUpdate() {
    if (!eng::Input::GetBackButtonDown()) return;
    HalyardNamespace::UIModule* ui = Halyard::UI();
    if (!ui) return;
    // A second press closes the open question instead of asking again.
    if (ui->IsVisible(UIElementType::Dialog)) ui->Hide(UIElementType::Dialog);
    else ui->ShowDialog("Quit the game?", [] { eng::Application::Quit(); });
}
