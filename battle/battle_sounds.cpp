/*
 * Plays the battle's sounds within a repeat interval per sound and a fixed number of voices. Other
 * code calls the static Play, while OnUpdate compares shields, game end and coins with what it saw
 * last; both ways end in PlayNow. OnCreated must build the lookup and voice tables before that,
 * and OnStart takes the shields' first readings.
 */
#include "battle/battle_sounds.h"

#include <algorithm>
#include <limits>

#include "battle/force_shield.h"
#include "battle/game_manager.h"
#include "battle/soldier.h"
#include "battle/throwing/projectile.h"
#include "framework/host/halyard.h"
#include "framework/services/audio_module.h"
#include "framework/ui/ui_module.h"
#include "platform/sdk/haptics.h"

void BattleSounds::Entry::Fields(eng::Archive& ar) {
    eng::Field(ar, "sound", sound);
    eng::Field(ar, "clip", clip);
    eng::Field(ar, "volume", volume);
    eng::Field(ar, "minInterval", minInterval);
    eng::Field(ar, "spatial", spatial);
}

void BattleSounds::Fields(eng::Archive& ar) {
    eng::Field(ar, "sounds", sounds);
    eng::Field(ar, "maxVoices", maxVoices);
    eng::Field(ar, "playerShield", playerShield);
    eng::Field(ar, "enemyShield", enemyShield);
}

void BattleSounds::OnCreated() {
    SingletonBehaviour<BattleSounds>::OnCreated();
    entryOf_.fill(0);
    // Positions are stored plus one, so sounds[0] is kept as 1 and 0 means no entry. A sound
    // listed twice uses its last entry. Index() sends out-of-range values to slot 0, which is
    // cleared afterwards.
    for (std::size_t i = 0; i < sounds.size(); ++i) entryOf_[Index(sounds[i].sound)] = static_cast<int>(i) + 1;
    entryOf_[0] = 0;
    // Lets the first play of a sound pass its interval check.
    lastPlayed_.fill(-std::numeric_limits<double>::infinity());
    played_.fill(0);
    // A negative maxVoices would become a huge size in the cast; with 0 voices PlayNow drops every
    // sound that reaches the voice check.
    voiceEnds_.assign(static_cast<std::size_t>(std::max(0, maxVoices)), 0.0);
}

void BattleSounds::OnStart() {
    // Without this reading the last health would be 0, and a hit before the first update would
    // look like a rise.
    if (ForceShield* s = playerShield.Get()) playerHealth_ = s->Health();
    if (ForceShield* s = enemyShield.Get()) enemyHealth_ = s->Health();
    // One source per voice, made now rather than in the middle of the battle.
    HalyardNamespace::AudioModule* audio = Halyard::Audio();
    if (!audio) return;
    std::vector<eng::AudioSource*> taken;
    taken.reserve(voiceEnds_.size());
    for (std::size_t i = 0; i < voiceEnds_.size(); ++i)
        if (eng::AudioSource* s = audio->FetchAudioSource()) taken.push_back(s);
    // Returned only after all are fetched, as a source given back at once could be handed out
    // again by the next fetch.
    for (eng::AudioSource* s : taken) audio->Pool(s);
}

void BattleSounds::OnUpdate() {
    WatchShield(playerShield, playerHealth_);
    WatchShield(enemyShield, enemyHealth_);
    WatchEnd();
    WatchCoins();
}

void BattleSounds::WatchCoins() {
    HalyardNamespace::UIModule* ui = Halyard::UI();
    if (!ui) return;
    const std::int64_t shown = ui->DisplayedTotalCoins();
    // A coin that lands raises the counter while coins fly (or as the last one lands);
    // the counter set to the balance at a battle's start is no arrival.
    if (coinsFlying_ && coinsShown_ >= 0 && shown > coinsShown_) PlayNow(BattleSound::CoinArrive, eng::Vector3(0));
    // Stored after the comparison, so the next update still knows that coins were flying before
    // the last one landed.
    coinsShown_ = shown;
    coinsFlying_ = ui->CoinsInFlight() > 0;
}

void BattleSounds::WatchShield(const eng::Ref<ForceShield>& shield, float& lastHealth) {
    ForceShield* s = shield.Get();
    if (!s) return;
    const float health = s->Health();
    if (health < lastHealth) {
        // Only crossing zero is a fall: 20 to -5 is one, 20 to 5 is a hit.
        const bool fell = health <= 0 && lastHealth > 0;
        PlayNow(fell ? BattleSound::ShieldFall : BattleSound::ShieldHit, s->GetTransform().Position());
    }
    lastHealth = health;
}

void BattleSounds::WatchEnd() {
    GameManager* gm = GameManager::Instance();
    if (endHeard_ || !gm || !gm->isGameOver || !gm->LoserTeam()) return;
    endHeard_ = true;
    const bool won = *gm->LoserTeam() == Team::Enemy;
    PlayNow(won ? BattleSound::Win : BattleSound::Lose, eng::Vector3(0));
    // Outside PlayNow, so it is felt even when the sound is switched off or finds no voice.
    won ? sdk::Haptics::Success() : sdk::Haptics::Warning();
}

void BattleSounds::Play(BattleSound sound, const eng::Vector3& position) {
    if (sound == BattleSound::None) return;
    if (BattleSounds* self = Instance()) self->PlayNow(sound, position);
}

void BattleSounds::PlayNow(BattleSound sound, const eng::Vector3& position) {
    const std::size_t k = Index(sound);
    const int entry = entryOf_[k];
    if (entry == 0) return;
    const Entry& e = sounds[static_cast<std::size_t>(entry - 1)];
    eng::AudioClip* clip = e.clip.Get();
    HalyardNamespace::AudioModule* audio = Halyard::Audio();
    if (!clip || !audio || !audio->AudioEnabled()) return;
    const double now = eng::Time::Unscaled();
    // With an interval of 0.05 s, a repeat 0.03 s later is refused and not counted as dropped.
    if (now - lastPlayed_[k] < e.minInterval) return;
    auto voice = std::min_element(voiceEnds_.begin(), voiceEnds_.end());
    // If even the voice that ends first is still busy, none is free.
    if (voice == voiceEnds_.end() || *voice > now) {
        ++dropped_;
        return;
    }
    eng::AudioSource* source = e.spatial ? audio->Play3DClip(clip, position, false) : audio->Play2DClip(clip, false);
    if (!source) return;
    source->SetVolume(e.volume);
    *voice = now + clip->Length();
    // Reached only once a source has started, so a failed attempt neither takes a voice nor delays
    // the next try.
    lastPlayed_[k] = now;
    ++played_[k];
}

void WaterSplash::OnTriggerEnter(eng::Collider& other) {
    eng::SceneObject& o = other.Owner();
    if (o.GetComponent<Soldier>() || o.GetComponent<SoldierCapsule>()) BattleSounds::Play(BattleSound::Splash, o.GetTransform().Position());
}
