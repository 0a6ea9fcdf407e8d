// The battle's sounds in a whole battle on the real scene: each event is heard through
// the framework's pooled sources, no source is made while the battle runs, and the
// player's sound switch silences all of it.
#include <algorithm>
#include <optional>

#include "battle/battle_sounds.h"
#include "battle/force_shield.h"
#include "battle/autoplay/autoplay.h"
#include "framework/host/halyard.h"
#include "framework/services/audio_module.h"
#include "platform/audio/audio.h"
#include "tests/support/battle_scene.h"

namespace {

class BattleSoundsTest : public sftest::BattleScene {
protected:
    // One battle by the scripted player; the most audio sources alive at once.
    std::size_t PlayOneBattle() {
        AutoplayOptions o;
        o.battles = 1;
        o.progress = false;
        std::size_t most = 0;
        o.afterFrame = [&] {
            most = std::max(most, eng::Audio::SourceCount());
            // Bullets still flying can bring the other shield down too: the first fall decides.
            if (!firstLoser && Game() && Game()->isGameOver) firstLoser = Game()->LoserTeam();
        };
        EXPECT_EQ(RunAutoplay(*e, o), 0);
        Seconds(0.2f);  // the fall is heard in the frame after it
        return most;
    }
    std::optional<Team> firstLoser;
};

}  // namespace

TEST_F(BattleSoundsTest, AWholeBattleIsHeardWithoutMakingASourceWhileItRuns) {
    ASSERT_TRUE(booted);
    BattleSounds* sounds = BattleSounds::Instance();
    ASSERT_NE(sounds, nullptr);
    const std::size_t atStart = eng::Audio::SourceCount();
    EXPECT_GE(atStart, static_cast<std::size_t>(sounds->maxVoices));  // filled before the battle
    const std::size_t most = PlayOneBattle();
    EXPECT_LE(most, atStart);

    for (BattleSound s : {BattleSound::CatapultThrow, BattleSound::CapsuleLand, BattleSound::CapsuleBurst, BattleSound::ShieldHit})
        EXPECT_GT(sounds->PlayedCount(s), 0) << eng::EnumToString(s);
    const int shots = sounds->PlayedCount(BattleSound::GunPistol) + sounds->PlayedCount(BattleSound::GunMinigun) +
                      sounds->PlayedCount(BattleSound::FlameThrower) + sounds->PlayedCount(BattleSound::ShurikenThrow) +
                      sounds->PlayedCount(BattleSound::RocketLaunch);
    EXPECT_GT(shots, 0);
    EXPECT_EQ(sounds->PlayedCount(BattleSound::ShieldFall), 1);
    EXPECT_EQ(sounds->PlayedCount(BattleSound::Win) + sounds->PlayedCount(BattleSound::Lose), 1);
    ASSERT_TRUE(firstLoser.has_value());
    const bool won = *firstLoser == Team::Enemy;
    EXPECT_EQ(sounds->PlayedCount(won ? BattleSound::Win : BattleSound::Lose), 1);
}

TEST_F(BattleSoundsTest, WithSoundSwitchedOffNothingIsPlayed) {
    ASSERT_TRUE(booted);
    Halyard::Audio()->SetAudioEnabled(false);
    PlayOneBattle();
    BattleSounds* sounds = BattleSounds::Instance();
    ASSERT_NE(sounds, nullptr);
    for (int i = 1; i < kBattleSoundCount; ++i) EXPECT_EQ(sounds->PlayedCount(static_cast<BattleSound>(i)), 0) << i;
    Halyard::Audio()->SetAudioEnabled(true);
}

TEST_F(BattleSoundsTest, TheCoinsOfAWinAreHeardAsTheyReachTheCounterButTheStartingBalanceIsNot) {
    ASSERT_TRUE(booted);
    BattleSounds* sounds = BattleSounds::Instance();
    Seconds(1);
    EXPECT_EQ(sounds->PlayedCount(BattleSound::CoinArrive), 0);
    StartBattle();
    Game()->EnemyShieldComponent()->TakeDamage(10000);
    Seconds(4);  // the level-complete card, the coins' flight
    EXPECT_GT(sounds->PlayedCount(BattleSound::CoinArrive), 0);
    EXPECT_EQ(sounds->PlayedCount(BattleSound::Win), 1);
}
