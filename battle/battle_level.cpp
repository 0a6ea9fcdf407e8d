#include "battle/battle_level.h"

#include <algorithm>

#include "battle/force_shield.h"
#include "battle/level_manager.h"
#include "battle/throwing/ai_shoot.h"
#include "battle/throwing/weapon.h"
#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "platform/core/assert.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"

void BattleLevel::Fields(eng::Archive& ar) {
    // Ranges: what a battle can play, wide around the shipped levels (throws every 5.5 to
    // 9 s, spreads up to 3.5 m, thresholds 3 to 6 soldiers, 1 to 3 weapons, shields 200 to
    // 300, rewards 50 to 120).
    eng::Field(ar, "aiThrowInterval", aiThrowInterval, 3.0f, 120.0f);  // below 3 the AI never throws
    eng::Field(ar, "aiAimSpread", aiAimSpread, 0.0f, 20.0f);           // metres; the arena is about that wide
    eng::Field(ar, "aiCrowdThreshold", aiCrowdThreshold, 1, 500);      // soldiers; a side holds no more
    eng::Field(ar, "weaponFirstDelay", weaponFirstDelay, 0.0f, 600.0f);
    eng::Field(ar, "maxWeaponsInArena", maxWeaponsInArena, 1, 16);
    eng::Field(ar, "weapons", weapons);
    eng::Field(ar, "playerShieldHealth", playerShieldHealth, 1.0f, 100000.0f);  // 300 fills a bar
    eng::Field(ar, "enemyShieldHealth", enemyShieldHealth, 1.0f, 100000.0f);
    eng::Field(ar, "coinReward", coinReward, 0, 1000000);
    eng::Field(ar, "bonusLevel", bonusLevel);
}

void BattleLevelLoader::Fields(eng::Archive& ar) {
    eng::Field(ar, "levels", levels);
    eng::Field(ar, "aiShoot", aiShoot);
    eng::Field(ar, "deployWeapons", deployWeapons);
    eng::Field(ar, "playerShield", playerShield);
    eng::Field(ar, "enemyShield", enemyShield);
}

// An ID that matches no entry falls through to the number. Unset entries are skipped in the
// search, but the number can still land on one, which OnCreated checks for. With five levels,
// number 7 gives index 4 and -2 gives 0.
int BattleLevelLoader::Choose(int levelNumber, const std::string& galleryLevelId) const {
    // Must come before the clamp, whose upper bound would be -1, below its lower bound of 0.
    if (levels.empty()) return -1;
    if (!galleryLevelId.empty())
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i] && levels[i]->Name() == galleryLevelId) return static_cast<int>(i);
    return std::clamp(levelNumber, 0, static_cast<int>(levels.size()) - 1);
}

void BattleLevelLoader::Apply(const BattleLevel& level) {
    if (AIShoot* ai = aiShoot.Get()) {
        ai->timer = std::max(level.aiThrowInterval, 3.0f);
        ai->aimSpread = std::max(level.aiAimSpread, 0.0f);
        ai->amountOfSoldiersInPlayerSide = level.aiCrowdThreshold;
    }
    if (DeployWeapons* d = deployWeapons.Get()) {
        d->timeToSpawn = level.weaponFirstDelay;
        d->maxAmountOfWeaponsInArena = level.maxWeaponsInArena;
        // An empty list leaves the launcher with the weapons the scene gave it.
        if (!level.weapons.empty()) d->weaponList = level.weapons;
    }
    if (ForceShield* s = playerShield.Get()) s->_health = level.playerShieldHealth;
    if (ForceShield* s = enemyShield.Get()) s->_health = level.enemyShieldHealth;
}

std::string BattleLevelLoader::GalleryLevelId() {
    const HalyardNamespace::GalleryModule* gallery = Halyard::Gallery();
    if (!gallery) return {};
    if (const auto* active = gallery->ActiveLevel()) return active->ID;
    // The first battle loads before the gallery has its configuration: its saved level.
    return gallery->Data().activeLevelID.value_or(std::string());
}

void BattleLevelLoader::OnCreated() {
    SingletonBehaviour<BattleLevelLoader>::OnCreated();
    // The same stored number LevelManager reads; it may not have read it yet.
    const LevelManager* lm = LevelManager::Instance();
    const int number = lm ? lm->CurrentLevel() : LevelManager::ClampLevelNumber(eng::Prefs::GetInt(LevelManager::levelPrefsName, 0));
    levelIndex_ = Choose(number, GalleryLevelId());
    if (levelIndex_ < 0) return;
    SF_ASSERT(static_cast<std::size_t>(levelIndex_) < levels.size(), "the chosen level lies outside the level list");
    level_ = levels[static_cast<std::size_t>(levelIndex_)];
    if (!level_) {
        eng::Log::Error("BattleLevelLoader: level " + std::to_string(levelIndex_) + " of the list is not set");
        return;
    }
    Apply(*level_);
}
