#pragma once
// Data assets of a soldier: its type (numbers and gun) and its side (team, layers, material).
#include <cstdint>

#include "battle/team.h"
#include "platform/core/resources.h"
#include "platform/render/material.h"

// One per soldier type: assets/data/SoldierType_<Gun>.json.
class SoldierTypeConfig : public eng::Asset {
public:
    float Speed = 5;          // walking speed, units per second
    float Health = 10;        // starting health
    float MissileSpeed = 5;   // speed of its gun's bullets
    float AttackRange = 2;    // horizontal distance within which it stops and fires
    float Damage = 1;         // damage of one bullet
    float AttackTimeSc = 1;   // seconds between two shots
    ::GunType GunType = ::GunType::Minigun;

    void Fields(eng::Archive& ar) override;
};

// One per side: assets/data/SoldierInfo_<Team>.json.
class SoldierInfo : public eng::Asset {
public:
    ::Team Team = ::Team::Alliance;
    std::uint32_t OwnLayer = 0;     // single-bit mask: the layer its soldiers stand on
    std::uint32_t TargetLayer = 0;  // single-bit mask: the other side's soldier layer
    eng::Ref<eng::Material> Material;  // body material of the side

    void Fields(eng::Archive& ar) override;
};
