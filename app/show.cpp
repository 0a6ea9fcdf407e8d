#include "app/show.h"

#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"

namespace shieldfall {

std::string CheckUiElementName(const std::string& name) {
    UIElementType t;
    return HalyardNamespace::TryParseUIElementType(name, t) ? std::string() : "\"" + name + "\" is no UI element (e.g. MainMenu, Dialog)";
}

void ShowElements(const std::vector<std::string>& names) {
    HalyardNamespace::UIModule* ui = Halyard::UI();
    if (!ui) return;
    for (const std::string& n : names) {
        UIElementType t;
        if (HalyardNamespace::TryParseUIElementType(n, t)) ui->Show(t, 0);
    }
}

}  // namespace shieldfall
