#pragma once
// The arsenal: every gun a soldier can carry and the weapon lying in the arena that arms a
// squad with it, one row each. The enums' names in data, the balance counters' sizes, a
// capsule's configuration index per weapon and the soldier blueprint's gun children all
// follow this table; CheckCapsuleArms and CheckSoldierArms say at load when data does not.
//
// A new weapon is a value in each enum and a row here; CONTRIBUTING.md lists the rest.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>  // before archive.h, which uses typeid
#include <vector>

#include "platform/core/archive.h"

// A soldier's gun kind; also the index into its gun children and the "AttackType" value.
enum class GunType : std::int32_t { Minigun = 0, RocketLauncher = 1, FlameThrower = 2, Shuriken = 3, Pistol = 4, Spear = 5 };
// The kind of a weapon lying in the arena (Weapon::WeaponType).
enum class WeaponType : std::int32_t { Gun = 0, RocketLauncher = 1, Spear = 2, FlameThrower = 3, NinjaStar = 4 };

struct ArmsRow {
    GunType gun;
    std::string_view gunName;             // GunType's name in data and the report
    std::string_view gunClass;            // the component on the soldier blueprint's gun child; "": none carry it
    std::optional<WeaponType> weapon;     // the weapon that arms a squad with it; none: the default squad's gun
    std::string_view weaponName;          // WeaponType's name in data ("weaponType") and the report
    int configIndex;                      // into a capsule's _configs; -1: the weapon is spent without a squad
};

inline constexpr ArmsRow kArsenal[] = {
    {GunType::Minigun, "Minigun", "MiniGunController", WeaponType::Gun, "Gun", 0},
    {GunType::RocketLauncher, "RocketLauncher", "BazookaController", WeaponType::RocketLauncher, "RocketLauncher", 1},
    {GunType::FlameThrower, "FlameThrower", "FlameThrowController", WeaponType::FlameThrower, "FlameThrower", 2},
    {GunType::Shuriken, "Shuriken", "ShurikenThrowController", WeaponType::NinjaStar, "NinjaStar", 3},
    {GunType::Pistol, "Pistol", "PistolController", std::nullopt, "", 4},
    {GunType::Spear, "Spear", "", WeaponType::Spear, "Spear", -1},
};

namespace arsenal {

inline constexpr std::size_t kGuns = std::size(kArsenal);

constexpr std::size_t Count(bool (*pred)(const ArmsRow&)) {
    std::size_t n = 0;
    for (const ArmsRow& r : kArsenal) n += pred(r) ? 1 : 0;
    return n;
}
inline constexpr std::size_t kWeapons = Count([](const ArmsRow& r) { return r.weapon.has_value(); });
// Guns a squad can carry: one configuration each in a capsule, one gun child each on a soldier.
inline constexpr std::size_t kCarried = Count([](const ArmsRow& r) { return r.configIndex >= 0; });

constexpr const ArmsRow* OfWeapon(WeaponType w) {
    for (const ArmsRow& r : kArsenal)
        if (r.weapon == w) return &r;
    return nullptr;
}
constexpr const ArmsRow* OfWeaponName(std::string_view name) {
    for (const ArmsRow& r : kArsenal)
        if (r.weapon && r.weaponName == name) return &r;
    return nullptr;
}
// The configuration of a squad from a capsule that took no weapon.
constexpr int DefaultConfig() {
    for (const ArmsRow& r : kArsenal)
        if (!r.weapon) return r.configIndex;
    return -1;
}

constexpr bool Consistent() {
    std::size_t weaponSeen[kGuns] = {}, configSeen[kGuns] = {}, defaults = 0;
    for (std::size_t i = 0; i < kGuns; ++i) {
        const ArmsRow& r = kArsenal[i];
        if (static_cast<std::size_t>(r.gun) != i) return false;                 // rows in GunType order
        if ((r.configIndex >= 0) != !r.gunClass.empty()) return false;          // carried guns have a class
        if ((r.configIndex >= 0) != (i < kCarried)) return false;               // gun children come first
        if (r.weapon && static_cast<std::size_t>(*r.weapon) >= kWeapons) return false;
        if (r.weapon) ++weaponSeen[static_cast<std::size_t>(*r.weapon)];
        else ++defaults;
        if (r.configIndex >= static_cast<int>(kCarried)) return false;
        if (r.configIndex >= 0) ++configSeen[r.configIndex];
    }
    for (std::size_t i = 0; i < kWeapons; ++i)
        if (weaponSeen[i] != 1) return false;
    for (std::size_t i = 0; i < kCarried; ++i)
        if (configSeen[i] != 1) return false;
    return defaults == 1 && DefaultConfig() >= 0;
}
static_assert(Consistent(), "the arsenal: one row per GunType in order, every WeaponType and configuration index once, "
                            "carried guns first, exactly one default gun");

// The enums' names in value order, for eng::EnumNames.
std::vector<std::string_view> GunNames();
std::vector<std::string_view> WeaponNames();

}  // namespace arsenal

template <>
struct eng::EnumNames<GunType> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n = arsenal::GunNames();
        return n;
    }
};

template <>
struct eng::EnumNames<WeaponType> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n = arsenal::WeaponNames();
        return n;
    }
};

namespace eng {
class SceneObject;
}

// Whether a capsule blueprint's SoldierCapsule holds one configuration per carried gun, at
// the table's index, each of that gun. False after one error line naming the first miss.
bool CheckCapsuleArms(const eng::SceneObject& capsule);
// Whether a soldier blueprint's gun children are the table's gun classes in GunType order.
// False after one error line naming the first miss.
bool CheckSoldierArms(const eng::SceneObject& soldier);
