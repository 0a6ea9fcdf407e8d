#pragma once
// The battle's sounds and touch feedback. The clips are scene data; everything plays
// through the framework's audio module (pooled 2D and 3D sources, silent while the
// player has switched sound off). A battle fires many guns at once, so each sound has a
// minimum interval between repeats and all of them share a few voices: a shot that finds
// no free voice is simply not heard. The pool of sources is filled when the battle
// starts, so no source is made while it runs.
//
// Guns, impacts, capsules and catapults name their sound (BattleSounds::Play). The
// player hears the shields' hits and falls, the end of the battle and the coins of a reward
// reaching the HUD counter by watching them.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/host/singleton_behaviour.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"

class ForceShield;

enum class BattleSound : std::int32_t {
    None = 0,
    GunPistol,
    GunMinigun,
    RocketLaunch,
    FlameThrower,
    ShurikenThrow,
    RocketExplosion,
    CatapultThrow,
    CapsuleLand,
    CapsuleBurst,
    Splash,
    ShieldHit,
    ShieldFall,
    Win,
    Lose,
    CoinArrive,
};
constexpr int kBattleSoundCount = static_cast<int>(BattleSound::CoinArrive) + 1;

template <>
struct eng::EnumNames<BattleSound> {
    static const std::vector<std::string_view>& Get() {
        static const std::vector<std::string_view> n{"None", "GunPistol", "GunMinigun", "RocketLaunch", "FlameThrower",
                                                     "ShurikenThrow", "RocketExplosion", "CatapultThrow", "CapsuleLand",
                                                     "CapsuleBurst", "Splash", "ShieldHit", "ShieldFall", "Win", "Lose", "CoinArrive"};
        return n;
    }
};

class BattleSounds : public SingletonBehaviour<BattleSounds> {
public:
    struct Entry {
        BattleSound sound = BattleSound::None;
        eng::Ref<eng::AudioClip> clip;
        float volume = 1;
        float minInterval = 0.05f;  // seconds before the same sound plays again
        bool spatial = true;        // 3D at the event's place, else 2D
        void Fields(eng::Archive& ar);
    };

    std::vector<Entry> sounds;
    std::int32_t maxVoices = 12;   // battle sounds playing at once
    eng::Ref<ForceShield> playerShield;
    eng::Ref<ForceShield> enemyShield;

    // Plays `sound` at `position` (2D sounds ignore it). Nothing without a BattleSounds
    // in the scene, an audio module, the clip, or a free voice.
    static void Play(BattleSound sound, const eng::Vector3& position = eng::Vector3(0));

    // What played in this battle (tests, the autoplay report).
    int PlayedCount(BattleSound sound) const { return played_[Index(sound)]; }
    int DroppedCount() const { return dropped_; }

    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override;
    void OnStart() override;
    void OnUpdate() override;

private:
    static std::size_t Index(BattleSound s) {
        const int i = static_cast<int>(s);
        return i >= 0 && i < kBattleSoundCount ? static_cast<std::size_t>(i) : 0;
    }
    void PlayNow(BattleSound sound, const eng::Vector3& position);
    void WatchShield(const eng::Ref<ForceShield>& shield, float& lastHealth);
    void WatchEnd();
    void WatchCoins();

    std::array<int, kBattleSoundCount> entryOf_{};      // index into `sounds` + 1, 0: none
    std::array<double, kBattleSoundCount> lastPlayed_{};
    std::array<int, kBattleSoundCount> played_{};
    std::vector<double> voiceEnds_;                     // when each voice frees up
    int dropped_ = 0;
    float playerHealth_ = 0, enemyHealth_ = 0;
    bool endHeard_ = false;
    std::int64_t coinsShown_ = -1;
    bool coinsFlying_ = false;
};

// On a water surface's trigger: a soldier or a capsule falling in is heard.
class WaterSplash : public eng::Component {
public:
    void OnTriggerEnter(eng::Collider& other) override;
};
