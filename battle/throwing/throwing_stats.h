#pragma once
// Counters the capsules keep for balance statistics (both sides), in the game's session
// (GameSession::Current().throwing); the autoplay reads them. Plain integers: counting
// costs nothing in the frame loop.
struct ThrowingStats {
    int soldiersByGun[6] = {};  // soldiers spawned, by GunType value
    int weaponsTaken[5] = {};   // squads armed by a weapon, by Weapon::WeaponType value
    int throws[2] = {};         // capsules launched, by Team value (the player's, the AI's)
};
