/*
 * Drives sources and the listener through the engine, then asks OpenAL itself what reached the
 * device. A test first picks its surroundings: ALSOFT_DRIVERS set to null before Audio::Open gives
 * a silent but working device, while an unknown device name leaves audio without one. Sources are
 * made in the fixture's engine and share its clip by raw pointer. The listener volume outlasts a
 * closed device, so tests that change it put it back.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cstdlib>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
// Builds a mono sawtooth that climbs from 0 to 19000 in steps of 1000 and repeats after 20
// samples. One second at 8000 Hz gives 8000 samples, a 400 Hz tone.
std::unique_ptr<AudioClip> Tone(float seconds, int rate = 8000) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * float(rate)));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>((i % 20) * 1000);
    return AudioClip::FromSamples(std::move(s), 1, rate);
}

// TearDown runs before the members are destroyed, so the device closes while the clip and the
// engine still exist.
struct AudioFixture : ::testing::Test {
    sftest::TestEngine engine;
    std::unique_ptr<AudioClip> clip = Tone(1.0f);
    void TearDown() override { Audio::Close(); }
    AudioSource* NewSource(const char* name = "ReusableAudioSource") {
        return CreateObject(name)->AddComponent<AudioSource>();
    }
    static ALint Int(ALuint s, ALenum p) { ALint v = 0; alGetSourcei(s, p, &v); return v; }
    static ALfloat Float(ALuint s, ALenum p) { ALfloat v = 0; alGetSourcef(s, p, &v); return v; }
};
}  // namespace

TEST_F(AudioFixture, TheNullDriverOpensAsADeviceWithLinearClampedRolloff) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    LogCapture log;
    ASSERT_TRUE(Audio::Open());
    EXPECT_TRUE(Audio::HasDevice());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
}

TEST_F(AudioFixture, TwoDimensionalSourcesPlayHeadRelativeAndThreeDimensionalOnesAtTheObject) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(Audio::Open());
    AudioSource* flat = NewSource();
    flat->SetClip(clip.get());
    flat->Play();
    ASSERT_NE(flat->DeviceSourceId(), 0u);
    // Source-relative means the position is measured from the listener, so moving the listener
    // does not change how a flat source sounds.
    EXPECT_EQ(Int(flat->DeviceSourceId(), AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(Int(flat->DeviceSourceId(), AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_FLOAT_EQ(Float(flat->DeviceSourceId(), AL_REFERENCE_DISTANCE), 1.0f);
    EXPECT_FLOAT_EQ(Float(flat->DeviceSourceId(), AL_MAX_DISTANCE), 500.0f);

    AudioSource* spatial = NewSource();
    spatial->GetTransform().SetPosition({3, 4, 5});
    spatial->SetClip(clip.get());
    spatial->SetSpatialBlend(1);
    spatial->SetLoop(true);
    spatial->SetVolume(0.25f);
    spatial->Play();
    ALuint s = spatial->DeviceSourceId();
    EXPECT_EQ(Int(s, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(Int(s, AL_LOOPING), AL_TRUE);
    EXPECT_FLOAT_EQ(Float(s, AL_GAIN), 0.25f);
    ALfloat p[3];
    alGetSourcefv(s, AL_POSITION, p);
    EXPECT_FLOAT_EQ(p[0], 3);
    // The object's z of 5 must arrive as -5; x passes through unchanged.
    EXPECT_FLOAT_EQ(p[2], -5);  // OpenAL looks down -Z

    // A moved 3D source follows its object in the frame step.
    engine->AddSubsystem(std::make_unique<AudioSubsystem>());
    // No frame has run yet, so the position read above was written by Play. This new one can reach
    // OpenAL through the frame step.
    spatial->GetTransform().SetPosition({7, 0, 0});
    engine.Frames(1);
    alGetSourcefv(s, AL_POSITION, p);
    EXPECT_FLOAT_EQ(p[0], 7);

    spatial->Stop();
    EXPECT_FALSE(spatial->IsPlaying());
    EXPECT_NE(Int(s, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(AudioFixture, WithoutADeviceOneWarningAndEveryCallKeepsItsState) {
    LogCapture log;
    EXPECT_FALSE(Audio::Open(AudioOptions{true, "no such sound device"}));
    EXPECT_FALSE(Audio::HasDevice());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // Emptied here so that the check at the end counts just what was logged after the failed open.
    log.Clear();

    Audio::SetListenerVolume(0);
    EXPECT_EQ(Audio::ListenerVolume(), 0.0f);
    // The volume would otherwise stay at 0 for later tests.
    Audio::SetListenerVolume(1);

    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->SetSpatialBlend(1);
    s->SetVolume(0.5f);
    s->Play();
    EXPECT_EQ(s->DeviceSourceId(), 0u);
    EXPECT_EQ(s->Volume(), 0.5f);
    EXPECT_EQ(s->SpatialBlend(), 1.0f);
    EXPECT_TRUE(s->IsPlaying());
    // A one-shot plays for its clip's length in unscaled time, at any time scale.
    Time::SetScale(0);
    // 30 frames of 0.02 s make 0.6 s, short of the 1 s clip. The next 25 bring it to 1.1 s, past
    // its end, although the time scale is 0.
    engine.Frames(30, 0.02f);
    EXPECT_TRUE(s->IsPlaying());
    engine.Frames(25, 0.02f);
    EXPECT_FALSE(s->IsPlaying());
    Time::SetScale(1);

    s->SetLoop(true);
    s->Play();
    // 2 s is twice the clip's length, so a source that ignored its loop flag would have stopped.
    engine.Frames(100, 0.02f);
    EXPECT_TRUE(s->IsPlaying());
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(log.Lines().size(), 0u);  // the warning came once, at open
}

TEST_F(AudioFixture, PlayWithoutAClipPlaysNothing) {
    AudioSource* s = NewSource();
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioFixture, ListenerVolumeAndSourcesSurviveTheDeviceClosingAndReopening) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(Audio::Open());
    // 0 differs from OpenAL's default listener gain of 1, so a reopened device that was not given
    // the stored volume would show up.
    Audio::SetListenerVolume(0);
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->Play();
    Audio::Close();
    EXPECT_EQ(s->DeviceSourceId(), 0u);
    ASSERT_TRUE(Audio::Open());
    // Starts at -1 so that a query which writes nothing cannot pass for the expected 0.
    ALfloat gain = -1;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    s->Play();
    ASSERT_NE(s->DeviceSourceId(), 0u);
    EXPECT_EQ(Int(s->DeviceSourceId(), AL_SOURCE_STATE), AL_PLAYING);
    Audio::SetListenerVolume(1);
}

TEST_F(AudioFixture, DestroyedSourcesLeaveTheDeviceAndAListenerSetsThePose) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(Audio::Open());
    engine->AddSubsystem(std::make_unique<AudioSubsystem>());
    std::size_t before = Audio::SourceCount();
    AudioSource* s = NewSource();
    s->SetClip(clip.get());
    s->Play();
    EXPECT_EQ(Audio::SourceCount(), before + 1);
    // Destruction waits for the end of the frame, so the count is read after one has run.
    Destroy(&s->Owner());
    engine.Frames(1);
    EXPECT_EQ(Audio::SourceCount(), before);

    SceneObject* cam = CreateObject("Main Camera");
    cam->AddComponent<AudioListener>();
    cam->GetTransform().SetPosition({1, 2, 3});
    engine.Frames(1);
    // The engine's own position keeps its z of 3, while OpenAL receives -3.
    EXPECT_EQ(Audio::ListenerPosition(), Vector3(1, 2, 3));
    ALfloat p[3];
    alGetListenerfv(AL_POSITION, p);
    EXPECT_FLOAT_EQ(p[2], -3);
}
