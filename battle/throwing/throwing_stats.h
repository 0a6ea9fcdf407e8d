#pragma once
// Counters the capsules keep for balance statistics (both sides), in the game's session
// (GameSession::Current().throwing); the autoplay reads them. Plain integers: counting
// costs nothing in the frame loop.
#include "battle/arsenal.h"

struct ThrowingStats {
    int soldiersByGun[arsenal::kGuns] = {};    // soldiers spawned, by GunType value
    int weaponsTaken[arsenal::kWeapons] = {};  // squads armed by a weapon, by WeaponType value
    int throws[2] = {};                        // capsules launched, by Team value (the player's, the AI's)
};
