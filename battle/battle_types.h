#pragma once
// Registers every battle component and data-asset type by its class name, and the
// methods that scene data may call ("ContinueGame", "RetryGame", "ScaleFactor", "Restart",
// "KillThemAll"). Safe to call more than once.
void RegisterBattleTypes();
