// The weapon table: names in data, a capsule's configuration per weapon, and the check at
// load that the capsules and the soldier blueprint follow it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "battle/arsenal.h"
#include "battle/game_flow.h"
#include "battle/runtime.h"
#include "battle/soldier.h"
#include "battle/throwing/projectile.h"
#include "battle/throwing/weapon.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "tests/support/test_engine.h"

// Checks the weapon table from two sides. The first test compares it with the enum names and with
// the configuration a capsule picks for a weapon name. The second boots the shipped battle once
// per case on a fresh engine, after damaging a loaded blueprint in memory, and reads the captured
// log for the one line that names the mismatch.
TEST(WeaponTable, NamesInDataAndTheCapsulesConfigurationFollowTheTable) {
    struct Case {
        const char* weaponName;
        int configIndex;
    };
    // A result of -1 means that no capsule configuration belongs to the name. That holds for the
    // empty name and for "Pistol" too, although the default configuration arms pistols.
    const Case cases[] = {{"Gun", 0},    {"RocketLauncher", 1}, {"FlameThrower", 2}, {"NinjaStar", 3},
                          {"Spear", -1}, {"Pistol", -1},        {"Minigun", -1},     {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(SoldierCapsule::ConfigIndex(c.weaponName), c.configIndex) << c.weaponName;
    EXPECT_EQ(SoldierCapsule::kDefaultConfig, 4);
    EXPECT_EQ(kArsenal[SoldierCapsule::kDefaultConfig].gun, GunType::Pistol) << "a capsule that took nothing arms pistols";

    for (const ArmsRow& r : kArsenal) {
        EXPECT_EQ(eng::EnumToString(r.gun), r.gunName);
        // Some rows may have a gun without a weapon, so the weapon's name is compared only where
        // one is set.
        if (r.weapon) {
            EXPECT_EQ(Weapon::TypeName(*r.weapon), r.weaponName);
        }
    }
    // Ties the number of enum names to the table's constants, so a value added to one side alone
    // fails here.
    EXPECT_EQ(eng::EnumNames<GunType>::Get().size(), arsenal::kGuns);
    EXPECT_EQ(eng::EnumNames<Weapon::WeaponType>::Get().size(), arsenal::kWeapons);
    EXPECT_EQ(eng::EnumToString(Weapon::WeaponType::Spear), "Spear") << "values keep their order in data";
    EXPECT_EQ(eng::EnumToString(GunType::Spear), "Spear");
}

namespace {

// Boots the shipped battle after `spoil` changed the blueprints; the weapon-table lines logged.
std::vector<std::string> TableLinesAtLoad(const std::function<void()>& spoil) {
    // Declared outside the engine's scope, so it captures from installation through teardown and
    // can still be read once the engine is gone.
    eng::LogCapture log;
    {
        sftest::TestEngine e(1, {}, sftest::SourceAssets());
        GameFlow::SetMainMenuOnNextLoad(false);
        GameRuntime runtime;
        runtime.mode = RunMode::Test;
        EXPECT_TRUE(InstallGame(*e, runtime));
        // The order matters: the game is installed first, and the damage has to be in place before
        // Boot, where the check runs.
        spoil();
        EXPECT_TRUE(e->Boot());
        e.Frames(2);
        // The flag is static and outlives the engine, so it is put back for the tests that follow
        // in this process.
        GameFlow::SetMainMenuOnNextLoad(true);
    }
    std::vector<std::string> out;
    for (const eng::LogLine& l : log.Lines())
        if (l.text.rfind("Weapon table: ", 0) == 0) out.push_back(l.text);
    return out;
}

// Returns a reference into the loaded blueprint, not a copy, so that a change made by a case is
// what Boot finds.
SoldierCapsule& Capsule(const char* blueprint) { return *eng::Resources::LoadBlueprint(blueprint)->GetComponent<SoldierCapsule>(); }
Soldier& SoldierBlueprint() { return *eng::Resources::LoadBlueprint("BattleSoldier")->GetComponent<Soldier>(); }

}  // namespace

TEST(WeaponTable, ABlueprintOutOfStepWithTheTableIsNamedInOneLineAtLoad) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::string line;  // empty: none
    };
    const std::string carried = std::to_string(arsenal::kCarried), short1 = std::to_string(arsenal::kCarried - 1);
    const Case cases[] = {
        {"the shipped data", [] {}, ""},
        {"a capsule short of a configuration", [] { Capsule("PlayerCapsule")._configs.pop_back(); },
         "Weapon table: PlayerCapsule holds " + short1 + " _configs, the table " + carried},
        {"a capsule's configurations swapped",
         [] {
             auto& c = Capsule("AICapsule")._configs;
             // Configurations 1 and 2 are now both wrong, yet one line is expected: the check
             // names the first mismatch and stops there. The swapped guns 0 and 4 below work the
             // same way.
             std::swap(c[1], c[2]);
         },
         "Weapon table: AICapsule _configs[1] is SoldierType_FlameThrower, the table wants one with GunType \"RocketLauncher\""},
        {"a soldier short of a gun", [] { SoldierBlueprint()._gunSceneObjects.pop_back(); },
         "Weapon table: Soldier has " + short1 + " gun objects, the table " + carried},
        {"a soldier's guns out of order",
         [] {
             auto& g = SoldierBlueprint()._gunSceneObjects;
             std::swap(g[0], g[4]);
         },
         "Weapon table: Soldier gun object 0 (Pistol) carries no MiniGunController, the table's gun \"Minigun\""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = TableLinesAtLoad(c.spoil);
        if (c.line.empty()) {
            EXPECT_TRUE(lines.empty()) << c.what << ": " << (lines.empty() ? "" : lines[0]);
        } else {
            // Fatal, because the next line reads lines[0].
            ASSERT_EQ(lines.size(), 1u) << c.what;
            EXPECT_EQ(lines[0], c.line) << c.what;
        }
    }
}
