#pragma once
// The few facts of the running battle the launchers and weapons read, in one place.
// Without a GameManager in the scene the battle reads as not started and not over.
bool BattleStarted();
bool BattleOver();
// LevelManager.StartGame of the scene (nothing without one).
void StartBattle();
