/*
 * Derives the enums' name lists from the arsenal table and checks loaded blueprints against it.
 * Each check compares the list's size first, so indexing by table row stays in range, then stops
 * at the first mismatch, which Miss logs. Capsule configurations are matched by GunType value, gun
 * objects by the registered class name of a component they carry.
 */
#include "battle/arsenal.h"

#include <typeindex>

#include "battle/soldier.h"
#include "battle/soldier_config.h"
#include "battle/throwing/projectile.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace arsenal {

std::vector<std::string_view> GunNames() {
    std::vector<std::string_view> n;
    for (const ArmsRow& r : kArsenal) n.push_back(r.gunName);
    return n;
}

std::vector<std::string_view> WeaponNames() {
    // Filled by enum value, since rows follow GunType order: Spear is the sixth row but its weapon
    // value 2 puts it in n[2]. Pistol has no weapon and adds nothing.
    std::vector<std::string_view> n(kWeapons);
    for (const ArmsRow& r : kArsenal)
        if (r.weapon) n[static_cast<std::size_t>(*r.weapon)] = r.weaponName;
    return n;
}

}  // namespace arsenal

namespace {

bool Miss(const eng::SceneObject& o, const std::string& what) {
    eng::Log::Error("Weapon table: " + o.Name() + " " + what);
    return false;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The registered name of a component class, as data names it.
std::string_view ClassName(const eng::Component& c) {
    // typeid through the reference gives the object's dynamic class, not Component.
    const eng::TypeInfo* info = eng::TypeRegistry::Find(std::type_index(typeid(c)));
    return info ? std::string_view(info->name) : std::string_view{};
}

// Names must match exactly, so a class derived from the gun's does not count.
bool Carries(const eng::SceneObject& o, std::string_view gunClass) {
    for (std::size_t i = 0; i < o.ComponentCount(); ++i)
        if (ClassName(*o.ComponentAt(i)) == gunClass) return true;
    return false;
}

}  // namespace

bool CheckCapsuleArms(const eng::SceneObject& capsule) {
    const SoldierCapsule* c = capsule.GetComponent<SoldierCapsule>();
    if (!c) return Miss(capsule, "has no capsule to check");
    if (c->_configs.size() != arsenal::kCarried)
        return Miss(capsule, "holds " + std::to_string(c->_configs.size()) + " _configs, the table " + std::to_string(arsenal::kCarried));
    for (const ArmsRow& r : kArsenal) {
        // A spear's -1, cast to size_t, would index far past the end.
        if (r.configIndex < 0) continue;
        const SoldierTypeConfig* config = c->_configs[static_cast<std::size_t>(r.configIndex)].Get();
        if (!config || config->GunType != r.gun)
            return Miss(capsule, "_configs[" + std::to_string(r.configIndex) + "] is " + (config ? config->Name() : "none") +
                                     ", the table wants one with GunType " + Quoted(r.gunName));
    }
    return true;
}

bool CheckSoldierArms(const eng::SceneObject& soldier) {
    const Soldier* s = soldier.GetComponent<Soldier>();
    if (!s) return Miss(soldier, "has no soldier to check");
    if (s->_gunSceneObjects.size() != arsenal::kCarried)
        return Miss(soldier, "has " + std::to_string(s->_gunSceneObjects.size()) + " gun objects, the table " +
                                 std::to_string(arsenal::kCarried));
    // Carried guns fill the table's first rows, so i is both child index and row: 0 to 4, leaving
    // out Spear at 5.
    for (std::size_t i = 0; i < arsenal::kCarried; ++i) {
        const eng::SceneObject* gun = s->_gunSceneObjects[i].Get();
        if (!gun || !Carries(*gun, kArsenal[i].gunClass))
            return Miss(soldier, "gun object " + std::to_string(i) + " (" + (gun ? gun->Name() : "none") + ") carries no " +
                                     std::string(kArsenal[i].gunClass) + ", the table's gun " + Quoted(kArsenal[i].gunName));
    }
    return true;
}
