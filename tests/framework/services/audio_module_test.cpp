/*
 * Boots a host and checks how its audio module handles the stored sound switch, button clicks, 2D
 * and 3D clips and the pool of reusable sources. Playing a clip takes a source from the pool, and
 * a timed wait returns it when the clip ends, while looping sources come back only when pooled by
 * hand. The tests watch this cycle through the pooled count and the source objects at the root of
 * the active scene. Frame counts are chosen against clip lengths, so changing one means checking
 * the other.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/host/halyard.h"
#include "framework/services/audio_module.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "tests/framework/services/services_fixture.h"
#include "tests/support/alloc_counter.h"

using namespace HalyardNamespace;
using ButtonState = AudioModule::ButtonState;

namespace {
// The sample count sets the length: 0.1 seconds at 8000 samples per second in one channel is 800
// samples. The content is a constant level, as only the duration and the identity of a clip matter
// here.
std::unique_ptr<eng::AudioClip> Tone(float seconds) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 8000), 1000);
    return eng::AudioClip::FromSamples(std::move(s), 1, 8000);
}

// A booted host whose created audio module has three click clips of different lengths.
struct AudioHost {
    svc::Host host;
    std::unique_ptr<eng::AudioClip> neutral = Tone(0.1f), positive = Tone(0.2f), negative = Tone(0.3f), long_ = Tone(1.0f);
    AudioModule* audio = nullptr;
    // If the host has no audio module, the pointer stays null and no clips are assigned. The clips
    // remain owned by this struct; the module is only handed pointers.
    explicit AudioHost(const std::string& prefs = "") : host(svc::MakeAssets(svc::kMinimalHost), prefs) {
        audio = Halyard::Audio();
        if (!audio) return;
        audio->neutralButtonClick = neutral.get();
        audio->positiveButtonClick = positive.get();
        audio->negativeButtonClick = negative.get();
    }
    // Finds sources by object name among the scene roots, so a source under a parent or with
    // another name would not be counted.
    int Playing() const {
        int n = 0;
        for (auto& root : eng::Scenes::Active()->Roots())
            if (root->Name() == "ReusableAudioSource")
                if (auto* s = root->GetComponent<eng::AudioSource>(); s && s->IsPlaying()) ++n;
        return n;
    }
    // Counts every source object, playing or idle, which shows when the pool had to make a new
    // one.
    int SourceObjects() const {
        int n = 0;
        for (auto& root : eng::Scenes::Active()->Roots()) n += root->Name() == "ReusableAudioSource";
        return n;
    }
};
}  // namespace

TEST(AudioModule, TheStoredSwitchReadsOnOnlyForOneAndSetsTheMasterVolumeAtStartUp) {
    struct Case { const char* prefs; bool on; };
    // A missing entry counts as on, but a stored value must be exactly 1, so 2 reads as off.
    for (const Case& c : {Case{"", true}, Case{R"({"AudioEnabled": 1})", true}, Case{R"({"AudioEnabled": 0})", false},
                          Case{R"({"AudioEnabled": 2})", false}}) {
        AudioHost h(c.prefs);
        ASSERT_NE(h.audio, nullptr);
        EXPECT_EQ(h.audio->AudioEnabled(), c.on) << c.prefs;
        EXPECT_EQ(eng::Audio::ListenerVolume(), c.on ? 1.0f : 0.0f) << c.prefs;
    }
}

TEST(AudioModule, WithSoundOffClicksPlayNothingButClipsStillPlaySilently) {
    AudioHost h(R"({"AudioEnabled": 0})");
    h.audio->PlayButtonClickAudio(ButtonState::Positive);
    EXPECT_EQ(h.Playing(), 0);
    // All three sources are still in the pool, so the click was refused before one was taken.
    EXPECT_EQ(h.audio->PooledCount(), 3u);
    // Play2DClip does not look at the switch. The clip runs as usual and is silent only because
    // the master volume is 0.
    eng::AudioSource* s = h.audio->Play2DClip(h.long_.get(), false);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(eng::Audio::ListenerVolume(), 0.0f);
}

TEST(AudioModule, SwitchingSoundStoresItAtOnceAndSetsTheMasterVolume) {
    AudioHost h;
    h.audio->SetAudioEnabled(false);
    EXPECT_EQ(eng::Prefs::GetInt("AudioEnabled", -1), 0);
    // Nothing is left unsaved, so the setting has already been written out and needs no later
    // save.
    EXPECT_FALSE(eng::Prefs::Dirty());
    EXPECT_EQ(eng::Audio::ListenerVolume(), 0.0f);
    EXPECT_FALSE(h.audio->AudioEnabled());
    h.audio->SetAudioEnabled(true);
    EXPECT_EQ(eng::Prefs::GetInt("AudioEnabled", -1), 1);
    EXPECT_EQ(eng::Audio::ListenerVolume(), 1.0f);
}

TEST(AudioModule, EachButtonStatePlaysItsClipAndAnUnknownStatePlaysNothing) {
    AudioHost h;
    struct Case { ButtonState state; eng::AudioClip* clip; };
    for (const Case& c : {Case{ButtonState::Neutral, h.neutral.get()}, Case{ButtonState::Positive, h.positive.get()},
                          Case{ButtonState::Negative, h.negative.get()}}) {
        h.audio->PlayButtonClickAudio(c.state);
        EXPECT_EQ(h.Playing(), 1);
        bool found = false;
        // Compares clip pointers. The check above found exactly one playing source, so no other
        // can overwrite the result.
        for (auto& root : eng::Scenes::Active()->Roots())
            if (auto* src = root->GetComponent<eng::AudioSource>(); src && src->IsPlaying()) found = src->Clip() == c.clip;
        EXPECT_TRUE(found) << static_cast<int>(c.state);
        // 30 frames of 0.02 make 0.6 seconds, longer than the longest click of 0.3.
        h.host.Frames(30, 0.02f);  // the clip ends and its source returns
        EXPECT_EQ(h.Playing(), 0);
    }
    h.audio->PlayButtonClickAudio(static_cast<ButtonState>(3));
    EXPECT_EQ(h.Playing(), 0);
    h.audio->neutralButtonClick.Reset();
    h.audio->PlayButtonClickAudio(ButtonState::Neutral);  // a clip not set plays nothing
    EXPECT_EQ(h.Playing(), 0);
    EXPECT_EQ(h.audio->Play2DClip(nullptr, false), nullptr);
    EXPECT_EQ(h.audio->Play3DClip(nullptr, {1, 2, 3}, true), nullptr);
    // Neither the unknown state nor the null clips may cost the pool a source.
    EXPECT_EQ(h.audio->PooledCount(), 3u);
}

TEST(AudioModule, FourOneShotsTakeThePremadeSourcesMakeAFourthAndAllReturnInRealTime) {
    AudioHost h;
    EXPECT_EQ(h.SourceObjects(), 3);
    std::set<eng::AudioSource*> used;
    // The set keeps distinct pointers, so a size of 4 proves that no busy source was handed out
    // twice.
    for (int i = 0; i < 4; ++i) used.insert(h.audio->Play2DClip(h.neutral.get(), false));
    EXPECT_EQ(used.size(), 4u);
    EXPECT_EQ(h.SourceObjects(), 4);
    EXPECT_EQ(h.audio->PooledCount(), 0u);
    // With the scale at 0, scaled time stands still. After 3 frames only 0.06 of the clip's 0.1
    // seconds have passed; after 8 frames it is 0.16, and all four sources are back.
    eng::Time::SetScale(0);  // sources come back on unscaled time
    h.host.Frames(3, 0.02f);
    EXPECT_EQ(h.audio->PooledCount(), 0u);
    h.host.Frames(5, 0.02f);
    eng::Time::SetScale(1);
    EXPECT_EQ(h.audio->PooledCount(), 4u);
}

TEST(AudioModule, ThreeDimensionalClipsPlayAtTheirPositionWithFullVolume) {
    AudioHost h;
    // Returns a source with its volume turned down, to show that the change does not carry over to
    // a later use.
    eng::AudioSource* first = h.audio->FetchAudioSource();
    first->SetVolume(0.2f);
    h.audio->Pool(first);
    eng::AudioSource* s = h.audio->Play3DClip(h.long_.get(), {4, 5, 6}, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SpatialBlend(), 1.0f);
    EXPECT_EQ(s->GetTransform().Position(), eng::Vector3(4, 5, 6));
    EXPECT_FALSE(s->PlayOnActivate());
    EXPECT_EQ(s->MinDistance(), 1.0f);
    EXPECT_EQ(s->MaxDistance(), 500.0f);
    EXPECT_EQ(s->Volume(), 1.0f);  // the pool's take hook resets it
    eng::AudioSource* flat = h.audio->Play2DClip(h.long_.get(), false);
    EXPECT_EQ(flat->SpatialBlend(), 0.0f);
}

TEST(AudioModule, ALoopingClipKeepsItsSourceUntilItIsPooled) {
    AudioHost h;
    eng::AudioSource* loop = h.audio->Play2DClip(h.neutral.get(), true);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->Loop());
    // Two seconds, twenty times the clip's length, so a timed return would have happened by now.
    h.host.Frames(100, 0.02f);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(h.audio->PooledCount(), 2u);
    loop->Stop();
    h.audio->Pool(loop);
    EXPECT_EQ(h.audio->PooledCount(), 3u);
}

TEST(AudioModule, ASourceDestroyedWhileItsClipPlaysIsHarmlessAndNeverHandedOutAgain) {
    AudioHost h;
    eng::AudioSource* s = h.audio->Play2DClip(h.long_.get(), false);
    // The Ref compares equal to null once its object is destroyed, which the raw pointer cannot
    // show.
    eng::Ref<eng::AudioSource> ref(s);
    eng::Destroy(&s->Owner());
    h.host.Frames(80, 0.02f);  // past the clip's length: the wait ends, nothing comes back
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(h.audio->PooledCount(), 2u);
    // Only two sources remain pooled, so the third fetch has to go beyond them and must still give
    // a live source.
    for (int i = 0; i < 3; ++i) {
        eng::AudioSource* next = h.audio->FetchAudioSource();
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->IsDestroying());
    }
}

TEST(AudioModule, StoppingASourcesAnimationsEndsItsWaitWithoutReturningIt) {
    AudioHost h;
    eng::AudioSource* s = h.audio->Play2DClip(h.long_.get(), false);
    auto* system = AnimationSystem<AudioModule::WaitForClipAnimation>::Get();
    ASSERT_NE(system, nullptr);
    const std::size_t running = system->RunningCount();
    AnimationSystem<AudioModule::WaitForClipAnimation>::StopAnimation(s, false);
    // Exactly one wait ends, the one tied to this source.
    EXPECT_EQ(system->RunningCount(), running - 1);
    h.host.Frames(80, 0.02f);
    // After 1.6 seconds the one-second clip is over, yet the source is still out: without its
    // wait, nothing returns it.
    EXPECT_EQ(h.audio->PooledCount(), 2u);
}

TEST(AudioModule, AWarmOneShotCyclePlaysAndReturnsWithoutAllocating) {
    AudioHost h;
    AnimationModule* animation = Halyard::Animation();
    ASSERT_NE(animation, nullptr);
    auto cycle = [&] {
        h.audio->PlayButtonClickAudio(ButtonState::Neutral);
        h.audio->Play3DClip(h.positive.get(), {1, 0, 1}, false);
        // 20 steps of 0.02 cover 0.4 seconds, enough for both the 0.1 and the 0.2 second clip to
        // return. Advancing the animation module directly keeps the rest of a frame's work out of
        // the allocation count.
        for (int i = 0; i < 20; ++i) animation->Advance(0.02f);
    };
    cycle();  // warms the pool and the wait jobs
    // Counting begins only after the warm-up cycle, which may allocate.
    sftest::AllocationScope scope;
    for (int i = 0; i < 5; ++i) cycle();
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(h.audio->PooledCount(), 3u);
}
