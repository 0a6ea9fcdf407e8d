/*
 * Exercises clip playback by name: starting, ending, wrapping, events, disabling and time scale.
 * The fixture loads one JSON panel, instantiates it and keeps pointers to the instance's
 * components; a test then starts a clip and steps the engine in frames of 0.1 s. Expected values
 * follow from frames times step times speed, set against the clip's length and its curve.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/animation/animation_system.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

struct Counter : Component {
    int ticks = 0;
    void Tick() { ++ticks; }
};

// Both curves run from 0 to 1 in 0.5 s with tangents of 2, which is exactly that slope, so they
// are straight lines: the value is twice the clip time. The tests rely on this to turn elapsed
// time into an expected pose.
const char* kPanel = R"({"name": "Panel", "components": [
  {"type": "Animation", "clip": "Show", "playAutomatically": false, "clips": [
    {"name": "Show", "length": 0.5, "curves": [{"component": "Transform", "property": "localScale.x",
       "curve": {"keys": [{"time": 0, "value": 0, "outTangent": 2}, {"time": 0.5, "value": 1, "inTangent": 2}]}}]},
    {"name": "Hide", "length": 1},
    {"name": "Fast", "length": 1, "speed": 2},
    {"name": "Pulse", "length": 0.4, "wrapMode": "Loop", "events": [{"time": 0.1, "function": "Tick"}]},
    {"name": "Hold", "length": 0.5, "wrapMode": "ClampForever"},
    {"name": "Swing", "length": 0.5, "wrapMode": "PingPong", "curves": [{"component": "Transform", "property": "localPosition.x",
       "curve": {"keys": [{"time": 0, "value": 0, "outTangent": 2}, {"time": 0.5, "value": 1, "inTangent": 2}]}}]}]},
  {"type": "Counter"}]})";

class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        // Types, the system and the event method are registered before the JSON is loaded, because
        // the panel refers to "Animation", "Counter" and "Tick" by name.
        RegisterAnimationTypes();
        AnimationSystem::Install(*e);
        RegisterComponent<Counter>("Counter");
        RegisterMethod<&Counter::Tick>("Tick");
        auto root = Loader::ObjectFromJson(kPanel, "Panel.json");
        blueprint = std::move(root);
        object = Instantiate(*blueprint);
        anim = object->GetComponent<Animation>();
    }
    void Frames(int n, float dt = 0.1f) { e.Frames(n, dt); }
    float ScaleX() const { return object->GetTransform().LocalScale().x; }

    sftest::TestEngine e;
    std::unique_ptr<SceneObject> blueprint;
    SceneObject* object = nullptr;
    Animation* anim = nullptr;
};

TEST_F(AnimationTest, PlayStartsTheNamedClipAndStopsTheOthers) {
    ASSERT_NE(anim, nullptr);
    EXPECT_FALSE(anim->IsPlaying()) << "playAutomatically is off";
    EXPECT_TRUE(anim->Play("Hide"));
    EXPECT_TRUE(anim->Play("Show"));
    EXPECT_TRUE(anim->IsPlaying("Show"));
    EXPECT_FALSE(anim->IsPlaying("Hide"));
    // Two frames make 0.2 s, and the curve gives 2 * 0.2 = 0.4.
    Frames(2);
    EXPECT_NEAR(ScaleX(), 0.4f, 1e-3f);
}

TEST_F(AnimationTest, AOnceClipEndsOnItsLastPoseAndStops) {
    anim->Play();
    // 0.6 s overshoots the 0.5 s clip. The pose must still come from the clip's end, although the
    // state's own time goes back to 0.
    Frames(6);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(anim->GetState("Show")->time, 0.0f) << "a finished clip is rewound";
}

TEST_F(AnimationTest, StateSpeedLengthAndNormalizedTimeSteerTheClip) {
    anim->Play("Hide");
    AnimationState* s = anim->GetState("Hide");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->Length(), 1.0f);
    s->speed = 4;  // lasts 0.25 s
    // 0.2 s at speed 4 is 0.8 of the 1 s clip; the next frame would reach 1.2 and so ends it.
    Frames(2);
    EXPECT_NEAR(s->NormalizedTime(), 0.8f, 1e-4f);
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying());
    anim->Play("Fast");
    EXPECT_FLOAT_EQ(anim->GetState("Fast")->speed, 2.0f) << "a clip's data speed starts its state";
    Frames(6);
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(AnimationTest, SettingNormalizedTimeToOneJumpsToTheEnd) {
    anim->Play("Show");
    anim->GetState("Show")->SetNormalizedTime(1);
    EXPECT_FLOAT_EQ(anim->GetState("Show")->time, 0.5f);
    // The jump itself changes just the time. This frame applies the end pose and then stops the
    // clip.
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_NEAR(ScaleX(), 1.0f, 1e-5f);
}

TEST_F(AnimationTest, LoopingClipsKeepPlayingAndFireTheirEventsEveryLap) {
    anim->Play("Pulse");
    // The tenth frame leaves a margin after the crossing at 0.9 s; the next one is not due until
    // 1.3 s.
    Frames(10);  // 1 s: laps at 0.1, 0.5, 0.9
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_EQ(object->GetComponent<Counter>()->ticks, 3);
}

TEST_F(AnimationTest, ClampForeverHoldsTheEndAndPingPongComesBack) {
    anim->Play("Hold");
    Frames(10);
    EXPECT_TRUE(anim->IsPlaying("Hold"));
    anim->Play("Swing");
    // The clip time is 0.5 - 0.2 = 0.3 s, so the curve gives 0.6.
    Frames(7);  // 0.7 s: 0.2 s on the way back
    EXPECT_NEAR(object->GetTransform().LocalPosition().x, 0.6f, 1e-3f);
}

TEST_F(AnimationTest, UnknownClipsAreRefusedWithAWarning) {
    LogCapture log;
    EXPECT_FALSE(anim->Play("Nope"));
    EXPECT_TRUE(log.Contains("Animation on 'Panel': no clip named \"Nope\""));
    EXPECT_EQ(anim->GetState("Nope"), nullptr);
}

TEST_F(AnimationTest, DisablingFreezesAndDeactivatingTheObjectStops) {
    anim->Play("Hide");
    Frames(2);
    anim->SetEnabled(false);
    // Had the clip kept running, its time would be 0.5 s here instead of 0.2 s.
    Frames(3);
    EXPECT_NEAR(anim->GetState("Hide")->time, 0.2f, 1e-5f);
    anim->SetEnabled(true);
    object->SetActive(false);
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(AnimationTest, PlayAutomaticallyPlaysTheDefaultClipOnActivation) {
    // The fixture's object became active with the flag off, so it has to be switched off and on
    // again for the flag to take effect.
    object->SetActive(false);
    anim->playAutomatically = true;
    object->SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("Show"));
}

TEST_F(AnimationTest, UnscaledClipsRunAtTimeScaleZero) {
    anim->Play("Hide");
    Time::SetScale(0);
    Frames(2);
    EXPECT_FLOAT_EQ(anim->GetState("Hide")->time, 0.0f);
    anim->unscaledTime = true;
    Frames(2);
    EXPECT_NEAR(anim->GetState("Hide")->time, 0.2f, 1e-5f);
    // The scale is set through a static call, not on the component, so it is put back by hand. The
    // checks above are EXPECTs, which do not return early, so a failure still reaches this line.
    Time::SetScale(1);
}

}  // namespace
