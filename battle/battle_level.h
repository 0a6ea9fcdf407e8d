#pragma once
// Levels as data. Each level of the game is a `BattleLevel` data asset
// (assets/data/Level_NN.json): how quickly and how well the AI throws, how weapons come
// into the arena and which ones, how strong each side's shield is, and what a win pays.
// Later levels are harder. `BattleLevelLoader` in the battle scene writes the chosen
// level into the scene's launchers, weapon placement and shields when the scene is
// created, before any of them runs.
//
// Which level: the gallery's active level (its ID names the level asset), so that the
// gallery's list and order are the game's; without a gallery, "Level_No" counts through
// the loader's list and stays on its last, hardest level. "Level_No" itself remains the
// battle's own counter (analytics, the "LEVEL n" label).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/host/singleton_behaviour.h"
#include "platform/core/resources.h"

class AIShoot;
class DeployWeapons;
class ForceShield;

class BattleLevel : public eng::Asset {
public:
    // The AI's catapult. A throw interval below 3 s would stop it (its countdown starts
    // at 3), so the loader keeps it at 3 or more.
    float aiThrowInterval = 7;
    float aiAimSpread = 0;               // metres: how far an AI throw may land from its aim
    std::int32_t aiCrowdThreshold = 3;   // player soldiers from which the AI leans on the player's side
    // Weapons in the arena.
    float weaponFirstDelay = 4;          // seconds before the first one
    std::int32_t maxWeaponsInArena = 2;
    std::vector<eng::Ref<eng::SceneObject>> weapons;  // the kinds that may appear (blueprints)
    // Shields (each health bar is full at its own shield's starting health).
    float playerShieldHealth = 300;
    float enemyShieldHealth = 300;
    // A win's coins.
    std::int32_t coinReward = 50;
    // The last level of a stage: a win first offers the bonus reward (the coins multiplied
    // for a video) before the level-complete screen.
    bool bonusLevel = false;

    void Fields(eng::Archive& ar) override;
};

class BattleLevelLoader : public SingletonBehaviour<BattleLevelLoader> {
public:
    std::vector<eng::Ref<BattleLevel>> levels;  // in play order
    eng::Ref<AIShoot> aiShoot;
    eng::Ref<DeployWeapons> deployWeapons;
    eng::Ref<ForceShield> playerShield;
    eng::Ref<ForceShield> enemyShield;

    // The level this battle plays (none when the list is empty) and its place in `levels`.
    BattleLevel* Level() const { return level_.Get(); }
    int LevelIndex() const { return levelIndex_; }

    // The level a battle with this level number and gallery level ID plays: the level of
    // that ID if there is one, else the number's place in the list (the last for any
    // number past it). -1 for an empty list.
    int Choose(int levelNumber, const std::string& galleryLevelId) const;
    // Writes `level` into the scene's pieces.
    void Apply(const BattleLevel& level);
    // The gallery's active level (empty without a gallery or a level).
    static std::string GalleryLevelId();

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;

private:
    eng::Ref<BattleLevel> level_;
    int levelIndex_ = -1;
};
