#include "app/show.h"

#include <algorithm>

#include "battle/game_flow.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"

namespace shieldfall {

namespace {
using HalyardNamespace::UIModule;

template <class E>
bool ParseVariant(const std::string& text, E& out) {
    const auto& names = eng::EnumNames<E>::Get();
    auto it = std::find(names.begin(), names.end(), text);
    if (it == names.end()) return false;
    out = static_cast<E>(it - names.begin());
    return true;
}

// "Name" or "Name=Variant"; the variant is applied to `ui` when it is given and fits.
bool Parse(const std::string& arg, UIElementType& type, UIModule* ui) {
    const std::size_t eq = arg.find('=');
    if (!HalyardNamespace::TryParseUIElementType(arg.substr(0, eq), type)) return false;
    if (eq == std::string::npos) {
        // Without a variant the level-complete card shows as a won battle shows it, with its
        // buttons; the module's own default would go straight on to the next level.
        if (ui && type == UIElementType::LevelCompletedMenu) ui->SetLevelCompleteMenuType(UIModule::LevelCompleteMenu::ShowButtons);
        return true;
    }
    const std::string variant = arg.substr(eq + 1);
    switch (type) {
        case UIElementType::LevelCompletedMenu: {
            UIModule::LevelCompleteMenu v;
            if (!ParseVariant(variant, v)) return false;
            if (ui) ui->SetLevelCompleteMenuType(v);
            return true;
        }
        case UIElementType::LevelFailedMenu: {
            UIModule::LevelFailedMenu v;
            if (!ParseVariant(variant, v)) return false;
            if (ui) ui->SetLevelFailedMenuType(v);
            return true;
        }
        case UIElementType::BonusLevelRewardMenu: {
            UIModule::BonusLevelRewardMenu v;
            if (!ParseVariant(variant, v)) return false;
            if (ui) ui->SetBonusLevelRewardMenuType(v);
            return true;
        }
        default: return false;
    }
}
}  // namespace

std::string CheckUiElementName(const std::string& name) {
    UIElementType t;
    return Parse(name, t, nullptr) ? std::string()
                                   : "\"" + name + "\" is no UI element (e.g. MainMenu, Dialog, LevelFailedMenu=AllowSkip)";
}

void ShowElements(const std::vector<std::string>& names) {
    UIModule* ui = Halyard::UI();
    if (!ui) return;
    // A menu asked for takes the place of the menus the game shows at start-up (the shop
    // opens from the main menu, not over it).
    const auto& menus = HalyardNamespace::UIElement::UI_MENUS;
    for (const std::string& n : names) {
        UIElementType t;
        if (Parse(n, t, nullptr) && std::find(menus.begin(), menus.end(), t) != menus.end()) {
            ui->HideAllMenus(0);
            break;
        }
    }
    for (const std::string& n : names) {
        UIElementType t;
        if (!Parse(n, t, ui)) continue;
        // Any other screen is looked at over the battle, not under the start-up menu.
        if (t != UIElementType::MainMenu) GameFlow::SetMainMenuOnNextLoad(false);
        // The cards as a battle fills them in.
        if (t == UIElementType::LevelCompletedMenu) {
            ui->SetLevelCompletedRewardAmount(50);
            ui->SetLevelCompletedScore(0.6f);  // two stars of three: the muted one shows too
        }
        if (t == UIElementType::BonusLevelRewardMenu) ui->SetBonusLevelRewardAmount(100);
        if (t == UIElementType::Dialog) {
            // The preview asks what the battle's back button asks; both answers only close it.
            ui->SetDialogButtonLabels(GameFlow::kQuitLabel, GameFlow::kKeepPlayingLabel);
            ui->ShowDialog(GameFlow::kQuitBattleText, {}, {}, 0);
            continue;
        }
        ui->Show(t, 0);
    }
}

}  // namespace shieldfall
