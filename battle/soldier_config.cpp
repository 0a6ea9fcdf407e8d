/*
 * Binds the members of a soldier's type and side assets to archive keys spelled exactly like them.
 */
#include "battle/soldier_config.h"

void SoldierTypeConfig::Fields(eng::Archive& ar) {
    eng::Field(ar, "Speed", Speed);
    eng::Field(ar, "Health", Health);
    eng::Field(ar, "MissileSpeed", MissileSpeed);
    eng::Field(ar, "AttackRange", AttackRange);
    eng::Field(ar, "Damage", Damage);
    eng::Field(ar, "AttackTimeSc", AttackTimeSc);
    eng::Field(ar, "GunType", GunType);
}

void SoldierInfo::Fields(eng::Archive& ar) {
    eng::Field(ar, "Team", Team);
    // A mask, not an index: Soldier::Setup takes its Log2, so 256 becomes layer 8.
    eng::Field(ar, "OwnLayer", OwnLayer);
    eng::Field(ar, "TargetLayer", TargetLayer);
    eng::Field(ar, "Material", Material);
}
