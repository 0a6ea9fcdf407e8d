#pragma once
// The battle's shared vocabulary: the two sides, what a soldier can attack, the scene tags.
#include <cstdint>
#include <string_view>
#include <vector>

#include "battle/arsenal.h"
#include "platform/core/archive.h"
#include "platform/core/callback.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

enum class Team : std::int32_t { Alliance = 0, Enemy = 1 };

template <>
struct eng::EnumNames<Team> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"Alliance", "Enemy"};
        return n;
    }
};

// The other side.
inline Team Opponent(Team t) { return t == Team::Enemy ? Team::Alliance : Team::Enemy; }

class ITarget;
// Announces a target leaving play; the argument is the target itself, valid during the call.
using UnBindList = eng::MulticastDelegate<void(ITarget*)>;
using UnBindCallback = eng::Callback<void(ITarget*)>;

// Everything a soldier can attack: soldiers and shields. Implemented by components only,
// so a target is always held as a Ref<ITarget> that reads as none once it is destroyed.
class ITarget {
public:
    virtual ~ITarget() = default;
    virtual eng::SceneObject* MainObject() const = 0;
    [[nodiscard]] virtual bool IsBase() const = 0;
    virtual ::Team Team() const = 0;
    [[nodiscard]] virtual bool CanTargeted() const = 0;
    virtual void SetCanTargeted(bool v) = 0;
    virtual float Health() const = 0;
    // Returns true while the target still stands after the hit.
    virtual bool TakeDamage(float value) = 0;
    virtual UnBindList& UnBindHandler() = 0;
    virtual eng::Vector3 GetClosestPosition(const eng::Vector3& position) = 0;
    // The engine object that carries this target (the handle's liveness key).
    virtual eng::ObjectId TargetId() const = 0;
};

// A handle on a target; none when `t` is none.
inline eng::Ref<ITarget> TargetRef(ITarget* t) { return t ? eng::Ref<ITarget>(t->TargetId(), t) : eng::Ref<ITarget>(); }

// The scene tags the battle compares against (the constant names and texts differ on purpose).
struct TagControl {
    static constexpr const char* PlayerShield = "PlayerShield";
    static constexpr const char* EnemyShield = "EnemyShield";
    static constexpr const char* Player = "Player";
    static constexpr const char* Enemy = "Enemy";
    static constexpr const char* Ground = "Respawn";
    static constexpr const char* Weapon = "Weapon";
    static constexpr const char* AIProjectile = "AIProjectile";
    static constexpr const char* PlayerProjectile = "Projectile";
    static constexpr const char* Water = "Water";
};
