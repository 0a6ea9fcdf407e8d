// Levels as data: the battle plays the level its number (or the gallery) names, and the
// shipped levels grow harder. (That two levels play differently on the same seed is a
// test of the app, in two processes: see CMakeLists.txt.)
#include "battle/battle_level.h"
#include "battle/force_shield.h"
#include "battle/game_flow.h"
#include "battle/level_manager.h"
#include "battle/throwing/ai_shoot.h"
#include "battle/throwing/weapon.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/resources.h"
#include "tests/support/battle_scene.h"

namespace {

// Two-digit padding makes 1 "Level_01" and 10 "Level_10". The tests assert that the result is not
// null before they read through it.
BattleLevel* LoadLevel(int n) {
    char name[32];
    // The buffer has room for any int: "Level_" and at most 11 characters of number, with the
    // closing zero, take 18 of the 32 bytes.
    std::snprintf(name, sizeof name, "Level_%02d", n);
    return eng::Resources::Load<BattleLevel>(name).Get();
}

// Hands its number to the scene as the stored level. Stored numbers count from 0 while the file
// names count from 1, so 8 stands for Level_09.
class LevelScene : public sftest::BattleScene {
protected:
    explicit LevelScene(int storedLevel) : BattleScene(3, storedLevel) {}
};
// The tests that use -1 expect the scene to start at index 0, in the loader and in the battle's
// own counter.
struct FirstLevel : LevelScene {
    FirstLevel() : LevelScene(-1) {}
};
struct NinthLevel : LevelScene {
    NinthLevel() : LevelScene(8) {}
};
// The largest 32-bit int: adding one to it before clamping would overflow.
struct LargestStoredLevel : LevelScene {
    LargestStoredLevel() : LevelScene(2147483647) {}
};

}  // namespace

// Uses a loader of its own with three levels, apart from the scene's, so the expected indices
// don't depend on how many levels ship.
TEST_F(FirstLevel, TheLoaderChoosesTheGalleryLevelByIdElseTheLevelNumberKeptInTheList) {
    BattleLevelLoader loader;
    // With an empty list there is no last index to clamp to, so the answer is -1 rather than 0.
    EXPECT_EQ(loader.Choose(0, ""), -1);  // no levels
    for (int n = 1; n <= 3; ++n) {
        ASSERT_NE(LoadLevel(n), nullptr);
        // Added in file order, so Level_0n sits at index n - 1.
        loader.levels.emplace_back(LoadLevel(n));
    }
    struct Case { int number; const char* id; int expect; };
    // An id that is in the list wins over the number: 2 with "Level_01" gives 0. An unknown id
    // falls back to the number: 1 with "Level_99" gives 1. Without an id the number is clamped to
    // 0..2, so 7 gives 2 and -4 gives 0.
    const Case cases[] = {{0, "", 0}, {2, "", 2}, {7, "", 2}, {-4, "", 0}, {0, "Level_03", 2}, {2, "Level_01", 0}, {1, "Level_99", 1}};
    for (const Case& c : cases) EXPECT_EQ(loader.Choose(c.number, c.id), c.expect) << c.number << " " << c.id;
}

TEST_F(FirstLevel, TheOrdinaryLevelsGrowHarderAndTheBonusLevelsCloseEachStageOfFive) {
    // This has to come first: L below dereferences without a check, and a failed ASSERT here ends
    // the test before it is called.
    for (int n = 1; n <= 10; ++n) ASSERT_NE(LoadLevel(n), nullptr) << n;
    auto L = [](int n) -> const BattleLevel& { return *LoadLevel(n); };
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_GE(L(n).aiThrowInterval, 3.0f);  // below 3 the AI would never throw
        EXPECT_FALSE(L(n).weapons.empty());
        EXPECT_GT(L(n).playerShieldHealth, 0);
        EXPECT_LE(L(n).playerShieldHealth, 300);  // 300 fills a bar
        EXPECT_LE(L(n).enemyShieldHealth, 300);
    }
    // Levels 5 and 10 are the bonus levels and stay out of the chain, so level 6 is compared with
    // level 4.
    const int ordinary[] = {1, 2, 3, 4, 6, 7, 8, 9};
    for (std::size_t i = 1; i < std::size(ordinary); ++i) {
        const BattleLevel& a = L(ordinary[i - 1]);
        const BattleLevel& b = L(ordinary[i]);
        SCOPED_TRACE(ordinary[i]);
        // Harder means the AI throws at least as often and spreads its aim no wider, the player's
        // shield is no stronger and the enemy's no weaker, while the reward never drops. Equal
        // neighbours pass, so a new level may keep some of the numbers before it.
        EXPECT_LE(b.aiThrowInterval, a.aiThrowInterval);
        EXPECT_LE(b.aiAimSpread, a.aiAimSpread);
        EXPECT_LE(b.playerShieldHealth, a.playerShieldHealth);
        EXPECT_GE(b.enemyShieldHealth, a.enemyShieldHealth);
        EXPECT_GE(b.coinReward, a.coinReward);
    }
    // Strictly more than the level just before: 5 must beat 4, and 10 must beat 9.
    for (int bonus : {5, 10}) EXPECT_GT(L(bonus).coinReward, L(bonus - 1).coinReward);
}

// Compares the live components with the loaded level rather than with fixed numbers, so tuning a
// level file does not break this test.
TEST_F(FirstLevel, AFreshInstallPlaysTheFirstLevelsNumbers) {
    ASSERT_TRUE(booted);
    BattleLevelLoader* loader = BattleLevelLoader::Instance();
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(loader->Level(), nullptr);
    EXPECT_EQ(loader->LevelIndex(), 0);
    const BattleLevel& level = *loader->Level();
    AIShoot* ai = Find<AIShoot>("AICatapult");
    ASSERT_NE(ai, nullptr);
    EXPECT_FLOAT_EQ(ai->timer, level.aiThrowInterval);
    EXPECT_FLOAT_EQ(ai->aimSpread, level.aiAimSpread);
    EXPECT_EQ(ai->amountOfSoldiersInPlayerSide, level.aiCrowdThreshold);
    DeployWeapons* weapons = DeployWeapons::Instance();
    ASSERT_NE(weapons, nullptr);
    EXPECT_FLOAT_EQ(weapons->timeToSpawn, level.weaponFirstDelay);
    EXPECT_EQ(weapons->maxAmountOfWeaponsInArena, level.maxWeaponsInArena);
    // Compares the number of weapons, not which ones they are.
    EXPECT_EQ(weapons->weaponList.size(), level.weapons.size());
    EXPECT_FLOAT_EQ(Game()->PlayerShieldComponent()->Health(), level.playerShieldHealth);
    EXPECT_FLOAT_EQ(Game()->EnemyShieldComponent()->Health(), level.enemyShieldHealth);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 0);  // the battle's own counter
}

TEST_F(NinthLevel, TheStoredNumberPicksItsLevel) {
    ASSERT_TRUE(booted);
    ASSERT_NE(BattleLevelLoader::Instance(), nullptr);
    // The loader's index and the battle's counter agree here because 8 is still within the list;
    // past its end they part, as in the largest stored level's test.
    EXPECT_EQ(BattleLevelLoader::Instance()->LevelIndex(), 8);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 8);
    EXPECT_FLOAT_EQ(Find<AIShoot>("AICatapult")->timer, BattleLevelLoader::Instance()->Level()->aiThrowInterval);
}

TEST(LevelNumbers, AStoredOrRequestedNumberIsKeptWithinWhatTheLabelShows) {
    struct Case {
        int number;
        int kept;
        const char* label;
    };
    // The label is the kept number plus one, so 41 reads "LEVEL 42". The last case is written as a
    // subtraction because 2147483648 does not fit an int, so its negative can't be written
    // directly.
    const Case cases[] = {
        {0, 0, "LEVEL 1"},
        {41, 41, "LEVEL 42"},
        {LevelManager::kMaxLevelNumber, LevelManager::kMaxLevelNumber, "LEVEL 100000"},
        {LevelManager::kMaxLevelNumber + 1, LevelManager::kMaxLevelNumber, "LEVEL 100000"},
        {2147483647, LevelManager::kMaxLevelNumber, "LEVEL 100000"},
        {-1, 0, "LEVEL 1"},
        {-2147483647 - 1, 0, "LEVEL 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelManager::ClampLevelNumber(c.number), c.kept) << c.number;
        // Gets the raw number, not the kept one, so LevelLabel has to clamp for itself, and before
        // it adds one.
        EXPECT_EQ(GameFlow::LevelLabel(c.number), c.label) << c.number;
    }
}

TEST_F(LargestStoredLevel, IsReadAsTheHighestLevelKeptAndAWinDoesNotRaiseItFurther) {
    ASSERT_TRUE(booted);
    LevelManager* lm = LevelManager::Instance();
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(lm->CurrentLevel(), LevelManager::kMaxLevelNumber);
    // The battle's counter may run far past the ten levels; the loader clamps it to the last
    // index, 9.
    EXPECT_EQ(BattleLevelLoader::Instance()->LevelIndex(), 9) << "the last, hardest level";
    // At the cap a win must leave both the counter and the saved value where they are.
    lm->RaiseLevel();
    EXPECT_EQ(lm->CurrentLevel(), LevelManager::kMaxLevelNumber);
    EXPECT_EQ(eng::Prefs::GetInt(LevelManager::levelPrefsName, 0), LevelManager::kMaxLevelNumber);
    // A negative number, stored by hand, plays the first level.
    eng::Prefs::SetInt(LevelManager::levelPrefsName, -2147483647 - 1);
    // The scene is loaded anew so that the stored number is read again. Both instances are then
    // fetched afresh, since lm came from the scene before.
    ASSERT_TRUE(e->LoadSceneNow("Battle"));
    e.Frames(2);
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 0);
    EXPECT_EQ(BattleLevelLoader::Instance()->LevelIndex(), 0);
}

// Every number of a level and a weapon is checked for type and range when its file loads:
// one line naming file, object and field, and the file is refused.
TEST_F(FirstLevel, EveryLevelAndWeaponNumberOutOfItsRangeOrOfTheWrongTypeIsOneLineNamingIt) {
    struct Case {
        // The value is pasted into the JSON as it stands, so a string case carries its own quotes.
        const char* field;
        const char* value;
        const char* said;  // null: loads
    };
    // The lower bounds belong to the range: 3 loads for aiThrowInterval. For a decimal field 2e9
    // is a number and fails on range, but an integer field refuses that notation by type, before
    // any range check.
    const Case levelCases[] = {
        {"aiThrowInterval", "-1", "-1 is out of range [3, 120]"},
        {"aiThrowInterval", "0", "0 is out of range [3, 120]"},
        {"aiThrowInterval", "2e9", "2000000000 is out of range [3, 120]"},
        {"aiThrowInterval", "\"NaN\"", "expected a number, got string"},
        {"aiThrowInterval", "3", nullptr},
        {"aiAimSpread", "-1", "-1 is out of range [0, 20]"},
        {"aiAimSpread", "0", nullptr},
        {"aiAimSpread", "2e9", "2000000000 is out of range [0, 20]"},
        {"aiCrowdThreshold", "-1", "-1 is out of range [1, 500]"},
        {"aiCrowdThreshold", "0", "0 is out of range [1, 500]"},
        {"aiCrowdThreshold", "2000000000", "2000000000 is out of range [1, 500]"},
        {"aiCrowdThreshold", "2e9", "expected an integer, got number"},
        {"aiCrowdThreshold", "null", "expected an integer"},
        {"weaponFirstDelay", "-1", "-1 is out of range [0, 600]"},
        {"weaponFirstDelay", "0", nullptr},
        {"weaponFirstDelay", "2e9", "2000000000 is out of range [0, 600]"},
        {"maxWeaponsInArena", "-1", "-1 is out of range [1, 16]"},
        {"maxWeaponsInArena", "0", "0 is out of range [1, 16]"},
        {"maxWeaponsInArena", "2000000000", "2000000000 is out of range [1, 16]"},
        {"maxWeaponsInArena", "2e9", "expected an integer, got number"},
        {"playerShieldHealth", "-1", "-1 is out of range [1, 100000]"},
        {"playerShieldHealth", "0", "0 is out of range [1, 100000]"},
        {"playerShieldHealth", "2e9", "2000000000 is out of range [1, 100000]"},
        {"enemyShieldHealth", "-1", "-1 is out of range [1, 100000]"},
        {"enemyShieldHealth", "0", "0 is out of range [1, 100000]"},
        {"enemyShieldHealth", "{}", "expected a number, got object"},
        {"coinReward", "-1", "-1 is out of range [0, 1000000]"},
        {"coinReward", "0", nullptr},
        {"coinReward", "2000000000", "2000000000 is out of range [0, 1000000]"},
        {"coinReward", "2e9", "expected an integer, got number"},
    };
    // Loads json as file, expecting c: one line starting with `where` and the field.
    auto check = [](const Case& c, const std::string& json, bool asset, const std::string& file, const std::string& where) {
        // A new capture for each case, opened before the load, so the count below holds this
        // case's errors alone.
        eng::LogCapture log;
        const bool loaded = asset ? eng::Loader::AssetFromJson(json, file) != nullptr : eng::Loader::ObjectFromJson(json, file) != nullptr;
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        EXPECT_EQ(loaded, c.said == nullptr);
        if (!c.said) return;
        // Guards Lines()[0] below. A failure here leaves just the lambda, so the remaining cases
        // still run.
        ASSERT_EQ(log.Count(eng::LogLevel::Error), 1);
        const std::string& line = log.Lines()[0].text;
        // rfind from position 0 can match only at the start, so this checks that the line begins
        // with the file, object and field.
        EXPECT_EQ(line.rfind(where + "field '" + c.field + "': ", 0), 0u) << line;
        EXPECT_NE(line.find(c.said), std::string::npos) << line;
    };
    // Each document sets one field and leaves out the rest, so a case that should load also shows
    // that absent fields are accepted.
    for (const Case& c : levelCases)
        check(c, std::string(R"({"type": "BattleLevel", "fields": {")") + c.field + "\": " + c.value + "}}", true, "Level_01.json",
              "Level_01.json: object 'Level_01': ");
    const Case weaponCases[] = {
        {"timeToDestroyWeapon", "-1", "-1 is out of range [0.5, 3600]"},
        {"timeToDestroyWeapon", "0", "0 is out of range [0.5, 3600]"},
        {"timeToDestroyWeapon", "2e9", "2000000000 is out of range [0.5, 3600]"},
        {"timeToDestroyWeapon", "14", nullptr},
    };
    // A weapon is a component of an object, so its field stands beside "type" instead of under
    // "fields", and the expected line names the component too.
    for (const Case& c : weaponCases)
        check(c, std::string(R"({"name": "Weapon_Gun", "components": [{"type": "Weapon", ")") + c.field + "\": " + c.value + "}]}", false,
              "Weapon_Gun.json", "Weapon_Gun.json: object 'Weapon_Gun': component 'Weapon': ");
}
