/*
 * Ties the names used in scene and asset data to the C++ types and methods behind them, in one
 * function made up of registration calls. Data assets come first, then components, then the
 * methods that data may call by name. The strings are the contract with the data: a class can be
 * renamed in C++ while its string stays, but changing a string breaks the data that uses it.
 */
#include "battle/battle_types.h"

#include "battle/arena_framing.h"
#include "battle/area_placer.h"
#include "battle/battle_level.h"
#include "battle/battle_sounds.h"
#include "battle/battle_tutorials.h"
#include "battle/game_flow.h"
#include "battle/force_shield.h"
#include "battle/game_manager.h"
#include "battle/guns.h"
#include "battle/hazards.h"
#include "battle/impact_control.h"
#include "battle/level_end.h"
#include "battle/level_manager.h"
#include "battle/player_outfit.h"
#include "battle/pool_manager.h"
#include "battle/projectile_move.h"
#include "battle/screen_follow.h"
#include "battle/shield_breakup.h"
#include "battle/soldier.h"
#include "battle/soldier_config.h"
#include "battle/drag_hint.h"
#include "battle/ui_manager.h"
#include "platform/core/registry.h"

// A new battle component needs an entry here before scene data can name it; an object with type
// "BattleTutorials", for one, is matched through the string below.
void RegisterBattleTypes() {
    eng::RegisterAsset<SoldierTypeConfig>("SoldierTypeConfig");
    eng::RegisterAsset<SoldierInfo>("SoldierInfo");
    eng::RegisterAsset<BattleLevel>("BattleLevel");

    eng::RegisterComponent<GameManager>("GameManager");
    eng::RegisterComponent<GameManagerM>("GameManagerM");
    eng::RegisterComponent<LevelManager>("LevelManager");
    eng::RegisterComponent<LevelEndScreen>("LevelEndScreen");
    eng::RegisterComponent<LevelEndFlow>("LevelEndFlow");
    eng::RegisterComponent<UIManager>("UIManager");
    eng::RegisterComponent<DragHint>("DragHint");
    eng::RegisterComponent<PoolManager>("PoolManager");
    eng::RegisterComponent<ForceShield>("ForceShield");
    eng::RegisterComponent<BaseShield>("BaseShield");
    eng::RegisterComponent<ShieldBreakup>("ShieldBreakup");
    eng::RegisterComponent<ScreenFollow>("ScreenFollow");
    eng::RegisterComponent<Soldier>("Soldier");
    eng::RegisterComponent<AnimController>("AnimController");
    eng::RegisterComponent<AreaPlacer>("AreaPlacer");
    eng::RegisterComponent<ArenaFraming>("ArenaFraming");
    eng::RegisterComponent<ImpactControl>("ImpactControl");
    eng::RegisterComponent<ProjectileMove>("ProjectileMove");
    // Registers further types in a function of its own, so a name absent from this list may still
    // be known.
    RegisterGunTypes();
    eng::RegisterComponent<KillEnemy>("KillEnemy");
    eng::RegisterComponent<ProjectileKiller>("ProjectileKiller");
    eng::RegisterComponent<RandomGenerator>("RandomGenerator");
    eng::RegisterComponent<PlayerOutfit>("PlayerOutfit");
    eng::RegisterComponent<OutfitPiece>("OutfitPiece");
    eng::RegisterComponent<SideMarker>("SideMarker");
    eng::RegisterComponent<BattleSounds>("BattleSounds");
    eng::RegisterComponent<BattleLevelLoader>("BattleLevelLoader");
    eng::RegisterComponent<GameFlow>("GameFlow");
    eng::RegisterComponent<BattleTutorials>("BattleTutorials");
    eng::RegisterComponent<WaterSplash>("WaterSplash");

    // The template argument picks the C++ method and the string is what data writes, without the
    // class name.
    eng::RegisterMethod<&LevelManager::ContinueGame>("ContinueGame");
    eng::RegisterMethod<&LevelManager::RetryGame>("RetryGame");
    eng::RegisterMethod<&LevelManager::StartGame>("StartGame");
    eng::RegisterMethod<&RandomGenerator::ScaleFactor>("ScaleFactor");
    eng::RegisterMethod<&RandomGenerator::Restart>("Restart");
    // The one entry whose two names differ: data says KillThemAll, and KillThemAllByNumber is what
    // runs.
    eng::RegisterMethod<&AreaPlacer::KillThemAllByNumber>("KillThemAll");
}
