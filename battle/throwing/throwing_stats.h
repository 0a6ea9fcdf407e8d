#pragma once
// Counters the capsules keep for balance statistics (both sides); the autoplay resets
// and reads them. Plain integers: counting costs nothing in the frame loop.
struct ThrowingStats {
    static inline int soldiersByGun[6] = {};  // soldiers spawned, by GunType value
    static inline int weaponsTaken[5] = {};   // squads armed by a weapon, by Weapon::WeaponType value
    static inline int throws[2] = {};         // capsules launched, by Team value (the player's, the AI's)
    static void Reset() {
        for (int& n : soldiersByGun) n = 0;
        for (int& n : weaponsTaken) n = 0;
        for (int& n : throws) n = 0;
    }
};
