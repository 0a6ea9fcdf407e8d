/*
 * Looks up the scene's managers on each call and keeps nothing, so the answers follow the managers
 * across scene changes.
 */
#include "battle/throwing/battle_state.h"

#include "battle/game_manager.h"
#include "battle/level_manager.h"

bool BattleStarted() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->gameStarted;
}

bool BattleOver() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->isGameOver;
}

void StartBattle() {
    if (LevelManager* lm = LevelManager::Instance()) lm->StartGame();
}
