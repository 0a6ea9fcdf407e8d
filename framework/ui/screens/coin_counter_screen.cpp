/*
 * Writes a coin total to the HUD label and the main menu's label, and gives flying coins their
 * destination. The last total written is remembered, so a repeated value changes neither label and
 * plays no bump.
 */
#include "framework/ui/screens/coin_counter_screen.h"

#include "framework/ui/integer_text.h"
#include "framework/ui/screens/main_menu_screen.h"
#include "framework/ui/ui_module.h"

namespace HalyardNamespace {

void CoinCounterScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "totalCoinsText", totalCoinsText);
    eng::Field(ar, "totalCoinsTextAnim", totalCoinsTextAnim);
    eng::Field(ar, "totalCoinsIcon", totalCoinsIcon);
}

// On false `out` is left untouched, so a caller can fill it with a fallback first, as
// EffectsScreen::Spawn does with the start point.
bool CoinCounterScreen::LandingPoint(eng::Vector3& out) const {
    if (totalCoinsIcon) out = totalCoinsIcon->GetTransform().Position();
    else if (totalCoinsText) out = totalCoinsText->GetTransform().Position();
    else return false;
    return true;
}

void CoinCounterScreen::SetTotalCoins(std::int64_t totalCoins, bool animate) {
    if (totalCoins == displayedTotalCoins_) return;
    displayedTotalCoins_ = totalCoins;
    if (UIModule* ui = Ui())
        if (MainMenuScreen* menu = ui->Screen<MainMenuScreen>(); menu && menu->mainMenuCoinsText)
            LBL_IntegerText::SetText(*menu->mainMenuCoinsText.Get(), totalCoins);
    if (totalCoinsText) {
        LBL_IntegerText::SetText(*totalCoinsText.Get(), totalCoins);
        if (animate && totalCoinsTextAnim && totalCoinsTextAnim->Owner().ActiveSelf()) totalCoinsTextAnim->Play();
    }
}

}  // namespace HalyardNamespace
