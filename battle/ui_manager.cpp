#include "battle/ui_manager.h"

#include "battle/force_shield.h"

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

float ShieldBarFill(float health, float& full) {
    if (health > full) full = health;
    return full > 0 ? health / full : 0.0f;  // the image clamps to 0..1
}

void UIManager::LowerPlayerBaseHealth() {
    if (!player) return;
    const float fill = ShieldBarFill(player->Health(), playerFull_);
    if (aiHealthBar) aiHealthBar->SetFillAmount(fill);
}

void UIManager::LowerAIHealthBaseHealth() {
    if (!enemy) return;
    const float fill = ShieldBarFill(enemy->Health(), enemyFull_);
    if (playerHealthBar) playerHealthBar->SetFillAmount(fill);
}

float UIManager::PlayerShieldShare() const {
    if (!player || !(playerFull_ > 0)) return 1;
    const float share = player->Health() / playerFull_;
    return share < 0 ? 0.0f : share > 1 ? 1.0f : share;
}
