/*
 * Copies both shields' health into their bars every frame as a fraction of kFullShield: 150 health
 * fills half a bar.
 */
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

// The image clamps the fraction to 0..1.
void UIManager::LowerPlayerBaseHealth() {
    // An unset image or shield leaves the bar at its last fill.
    if (aiHealthBar && player) aiHealthBar->SetFillAmount(player->Health() / kFullShield);
}

void UIManager::LowerAIHealthBaseHealth() {
    if (playerHealthBar && enemy) playerHealthBar->SetFillAmount(enemy->Health() / kFullShield);
}
