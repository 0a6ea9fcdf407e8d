#include "battle/ui_manager.h"

#include "battle/force_shield.h"
#include "platform/ui/ui_rect.h"

void UIManager::Fields(eng::Archive& ar) {
    eng::Field(ar, "playerHealthBar", playerHealthBar);
    eng::Field(ar, "aiHealthBar", aiHealthBar);
    eng::Field(ar, "enemy", enemy);
    eng::Field(ar, "player", player);
}

void UIManager::OnUpdate() {
    LowerPlayerBaseHealth();
    LowerAIHealthBaseHealth();
}

namespace {
// A filled bar shows the share by its fill; a sliced one (a pill with rounded ends) by
// its length, from the left or from the right, so both its ends stay round.
void ShowBar(eng::ui::Image& bar, float fill, bool fromRight) {
    bar.SetFillAmount(fill);
    if (bar.Type() != eng::ui::ImageType::Sliced) return;
    eng::ui::UiRect* r = eng::ui::RectOf(bar.Owner());
    if (!r) return;
    const float f = bar.FillAmount();  // clamped to 0..1
    if (fromRight) r->SetAnchorMin(eng::Vector2(1 - f, r->AnchorMin().y));
    else r->SetAnchorMax(eng::Vector2(f, r->AnchorMax().y));
}
}  // namespace

float ShieldBarFill(float health, float& full) {
    if (health > full) full = health;
    return full > 0 ? health / full : 0.0f;  // the image clamps to 0..1
}

void UIManager::LowerPlayerBaseHealth() {
    if (!player) return;
    const float fill = ShieldBarFill(player->Health(), playerFull_);
    if (aiHealthBar) ShowBar(*aiHealthBar.Get(), fill, false);
}

void UIManager::LowerAIHealthBaseHealth() {
    if (!enemy) return;
    const float fill = ShieldBarFill(enemy->Health(), enemyFull_);
    if (playerHealthBar) ShowBar(*playerHealthBar.Get(), fill, true);
}

float UIManager::PlayerShieldShare() const {
    if (!player || !(playerFull_ > 0)) return 1;
    const float share = player->Health() / playerFull_;
    return share < 0 ? 0.0f : share > 1 ? 1.0f : share;
}
