/*
 * Exercises the animator state machine: parameters, transitions, layers, events, curves, damping
 * and resets. The fixture loads one controller from JSON and gives it to an Animator that shares
 * an object with an EventProbe, which records the event calls it gets. Tests set parameters or
 * call Play, step the engine in frames, then read the state back through State() or
 * GetCurrentStateInfo. Play takes effect at once, while a transition needs a frame to be
 * evaluated. Expected normalized times are elapsed time times speed, divided by the state's
 * length.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

// Receives animation events.
struct EventProbe : Component {
    // Names are kept in call order, so a test can check the sequence of events as well as their
    // number.
    std::vector<std::string> calls;
    float lastValue = 0;
    void Spawn() { calls.push_back("Spawn"); }
    void Scale(float v) {
        calls.push_back("Scale");
        lastValue = v;
    }
    void Jump();  // plays another state from inside an event
};

void EventProbe::Jump() {
    calls.push_back("Jump");
    // This runs while the animator is still working through the events of the state that called
    // it, which is the case the Hop test needs.
    GetComponent<Animator>()->Play("Idle", 0, 0.0f);
}

// At its defaults the controller rests in Idle: AttackType is -1, and no other condition out of
// Idle holds. Victory, Hop and Lift have no transition leading out, so a test that enters one
// stays there unless it calls Play or sets the Victory trigger. The second layer deliberately
// names no default state.
const char* kSoldier = R"({"type": "AnimatorController", "fields": {
  "parameters": [
    {"name": "Forward", "type": "Float"},
    {"name": "AttackType", "type": "Int", "defaultInt": -1},
    {"name": "Shoot", "type": "Bool"},
    {"name": "Victory", "type": "Trigger"}],
  "layers": [{"name": "Base Layer", "defaultState": "Idle",
    "states": [
      {"name": "Idle", "length": 2, "loop": true},
      {"name": "Run", "length": 0.8, "loop": true},
      {"name": "Attack", "length": 0.5, "loop": true},
      {"name": "Fire", "length": 1, "events": [{"time": 0.25, "function": "Spawn"}, {"time": 0.5, "function": "Scale", "floatParameter": 2.5}]},
      {"name": "Victory", "length": 3, "speed": 2},
      {"name": "Hop", "length": 1, "events": [{"time": 0.2, "function": "Jump"}, {"time": 0.3, "function": "Spawn"}]},
      {"name": "Lift", "length": 1, "curves": [{"component": "Transform", "property": "localPosition.y",
         "curve": {"keys": [{"time": 0, "value": 0, "outTangent": 2}, {"time": 1, "value": 2, "inTangent": 2}]}}]}],
    "transitions": [
      {"from": "Any", "to": "Victory", "conditions": [{"mode": "If", "parameter": "Victory"}]},
      {"from": "Idle", "to": "Run", "conditions": [{"mode": "Greater", "parameter": "Forward", "threshold": 0.1}]},
      {"from": "Run", "to": "Idle", "conditions": [{"mode": "Less", "parameter": "Forward", "threshold": 0.1}]},
      {"from": "Idle", "to": "Attack", "conditions": [{"mode": "NotEqual", "parameter": "AttackType", "threshold": -1}]},
      {"from": "Attack", "to": "Idle", "conditions": [{"mode": "Equals", "parameter": "AttackType", "threshold": -1}]},
      {"from": "Idle", "to": "Fire", "conditions": [{"mode": "If", "parameter": "Shoot"}]},
      {"from": "Fire", "to": "Idle", "hasExitTime": true, "exitTime": 1, "conditions": [{"mode": "IfNot", "parameter": "Shoot"}]}]},
   {"name": "Upper", "states": [{"name": "Breathe", "length": 4, "loop": true}]}]}})";

class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest() {
        // Component types and event methods are registered first, since the controller data and
        // its events refer to them by name.
        RegisterAnimationTypes();
        AnimationSystem::Install(*e);
        RegisterComponent<EventProbe>("EventProbe");
        RegisterMethod<&EventProbe::Spawn>("Spawn");
        RegisterMethod<&EventProbe::Scale>("Scale");
        RegisterMethod<&EventProbe::Jump>("Jump");
        asset = Loader::AssetFromJson(kSoldier, "Soldier.json");
        // The cast gives null if the data produced another asset type; the first test asserts on
        // that. The asset member keeps ownership, and this pointer is a typed view of the same
        // object.
        controller = dynamic_cast<AnimatorController*>(asset.get());
        object = e->CreateObject("Soldier");
        animator = object->AddComponent<Animator>();
        probe = object->AddComponent<EventProbe>();
        animator->SetController(Ref<AnimatorController>(controller));
    }

    // State info identifies a state by hash, so the name is found by trying each known one. A
    // state added to kSoldier must be added here too, or it reads as "?".
    std::string State(int layer = 0) const {
        for (const char* n : {"Idle", "Run", "Attack", "Fire", "Victory", "Hop", "Lift", "Breathe"})
            if (animator->GetCurrentStateInfo(layer).IsName(n)) return n;
        return "?";
    }
    void Frames(int n, float dt = 0.1f) { e.Frames(n, dt); }

    sftest::TestEngine e;
    std::unique_ptr<Asset> asset;
    AnimatorController* controller = nullptr;
    SceneObject* object = nullptr;
    Animator* animator = nullptr;
    EventProbe* probe = nullptr;
};

TEST_F(AnimatorTest, ControllerLoadsFromDataAndStartsInItsDefaultStates) {
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(animator->LayerCount(), 2);
    AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Idle"));
    // The full path hash covers the layer name, a dot and the state name, which tells apart states
    // of the same name in different layers.
    EXPECT_EQ(info.fullPathHash, Animator::StringToHash("Base Layer.Idle"));
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    EXPECT_TRUE(info.loop);
    EXPECT_EQ(State(1), "Breathe") << "a layer without a default state starts in its first";
    EXPECT_EQ(animator->GetInteger("AttackType"), -1);
    EXPECT_EQ(AnimationSystem::Current()->AnimatorCount(), 1u);
}

TEST_F(AnimatorTest, PlayAppliesAtOnceSoStateInfoRightAfterItReportsTheNewState) {
    struct Case { const char* state; float t; float expectNorm; float expectLength; };
    // Run loops, yet a start at 1.0 must read back as 1.0 and not wrap to 0. Victory is 3 s long
    // at speed 2, so its reported length is 3 / 2 = 1.5.
    const Case cases[] = {{"Fire", 0.0f, 0.0f, 1.0f}, {"Run", 1.0f, 1.0f, 0.8f}, {"Victory", 0.5f, 0.5f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        animator->Play(c.state, 0, c.t);
        AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
        EXPECT_TRUE(info.IsName(c.state));
        EXPECT_FLOAT_EQ(info.normalizedTime, c.expectNorm);
        EXPECT_FLOAT_EQ(info.length, c.expectLength) << "length counts the state's own speed";
    }
}

TEST_F(AnimatorTest, PlayByHashOnEveryLayerWithoutATimeKeepsTheCurrentTime) {
    Frames(5);  // Idle and Breathe at 0.5 s
    for (int l = 0; l < animator->LayerCount(); ++l) {
        int hash = animator->GetCurrentStateInfo(l).fullPathHash;
        animator->Play(hash, l);
    }
    // Both layers have run 0.5 s: 0.5 / 2 = 0.25 for Idle and 0.5 / 4 = 0.125 for Breathe.
    // Restarting the states would have given 0.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.25f, 1e-4f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(1).normalizedTime, 0.125f, 1e-4f);
    // The loop above used full path hashes; this call shows that the short name hash is accepted
    // as well.
    animator->Play(animator->GetCurrentStateInfo(1).shortNameHash, 1, 0.75f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(1).normalizedTime, 0.75f, 1e-4f);
}

TEST_F(AnimatorTest, PlayingAnUnknownStateWarnsAndKeepsTheState) {
    LogCapture log;
    animator->Play("Dance", 0, 0.0f);
    EXPECT_EQ(State(), "Idle");
    EXPECT_TRUE(log.Contains("Animator on 'Soldier': no state \"Dance\" in layer 0"));
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    animator->SetTrigger("Victory");
    // A pending trigger can be read through GetBool, which is how the tests see whether it has
    // been consumed.
    EXPECT_TRUE(animator->GetBool("Victory"));
    Frames(1);
    EXPECT_EQ(State(), "Victory");
    EXPECT_FALSE(animator->GetBool("Victory"));
    // Back in Idle, the transition from Any could fire again, so a trigger still set would bring
    // Victory back within these frames.
    animator->Play("Idle", 0, 0.0f);
    Frames(3);
    EXPECT_EQ(State(), "Idle") << "a consumed trigger does not fire again";
}

TEST_F(AnimatorTest, AResetTriggerFiresNothingAndASetOneWaitsForItsTransition) {
    animator->SetTrigger("Victory");
    animator->ResetTrigger("Victory");
    Frames(2);
    EXPECT_EQ(State(), "Idle");
    animator->SetTrigger(Animator::StringToHash("Victory"));
    animator->SetEnabled(false);  // frozen: nothing consumes it
    Frames(2);
    EXPECT_TRUE(animator->GetBool("Victory"));
    animator->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(State(), "Victory");
}

TEST_F(AnimatorTest, ConditionsOnFloatsIntsAndBoolsChooseTheTransition) {
    // The setters are lambdas without captures, so they convert to plain function pointers and the
    // table needs no std::function.
    struct Case { const char* name; void (*set)(Animator&); const char* from; const char* expect; };
    const Case cases[] = {
        {"float above threshold", [](Animator& a) { a.SetFloat("Forward", 0.5f); }, "Idle", "Run"},
        {"float at threshold", [](Animator& a) { a.SetFloat("Forward", 0.1f); }, "Idle", "Idle"},
        {"float back below", [](Animator& a) { a.SetFloat("Forward", 0.0f); }, "Run", "Idle"},
        {"int not -1", [](Animator& a) { a.SetInteger("AttackType", 4); }, "Idle", "Attack"},
        {"int back to -1", [](Animator& a) { a.SetInteger("AttackType", -1); }, "Attack", "Idle"},
        {"bool on", [](Animator& a) { a.SetBool("Shoot", true); }, "Idle", "Fire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        animator->Rebind();
        // Play puts the animator in the starting state directly, so the parameter set next is what
        // decides the outcome. The "at threshold" case shows that Greater is strict: 0.1 is not
        // above 0.1, and Idle stays.
        animator->Play(c.from, 0, 0.0f);
        c.set(*animator);
        Frames(1);
        EXPECT_EQ(State(), c.expect);
    }
}

TEST_F(AnimatorTest, ExitTimeHoldsANonLoopingStateUntilItsEnd) {
    animator->SetBool("Shoot", true);
    Frames(1);
    ASSERT_EQ(State(), "Fire");
    // From here on the condition for leaving Fire holds, so the exit time of 1 is all that keeps
    // the state.
    animator->SetBool("Shoot", false);
    Frames(9);  // 0.9 s into a 1 s state
    EXPECT_EQ(State(), "Fire");
    // Two more frames bring it to 1.1 s, clearly past the exit time, so rounding near 1.0 cannot
    // decide the result.
    Frames(2);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, DampedFloatsApproachTheirTargetWithoutOvershoot) {
    const float dt = 1.0f / 60;
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        // No frame is run here: each call moves the value by the time step it is given. Sixty
        // steps of 1/60 s make 1 s, ten times the damping time of 0.1 s, which is enough to pass
        // 0.99.
        animator->SetFloat("Forward", 1.0f, 0.1f, dt);
        float v = animator->GetFloat("Forward");
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0f);
        last = v;
    }
    EXPECT_GT(last, 0.99f);
    animator->SetFloat("Forward", 0.0f, 0.1f, dt);
    EXPECT_LT(animator->GetFloat("Forward"), last) << "it turns back towards a new target";
    animator->SetFloat("Forward", 0.3f, 0.0f, dt);
    EXPECT_FLOAT_EQ(animator->GetFloat("Forward"), 0.3f) << "no damping time sets at once";
    animator->SetFloat("Forward", 1.0f, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(animator->GetFloat("Forward"), 0.3f) << "no frame time, no change";
}

TEST_F(AnimatorTest, ADisabledAnimatorFreezesAndResumesWhereItWas) {
    Frames(5);
    float before = animator->GetCurrentStateInfo(0).normalizedTime;
    animator->SetEnabled(false);
    Frames(10);
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).normalizedTime, before);
    animator->SetEnabled(true);
    Frames(1);
    // One 0.1 s frame in the 2 s Idle state adds 0.05. The ten frozen frames would have added 0.5
    // if they had been caught up.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, before + 0.05f, 1e-4f);
}

TEST_F(AnimatorTest, ReactivatingItsObjectResetsStatesAndParametersUnlessKept) {
    animator->SetInteger("AttackType", 2);
    Frames(1);
    ASSERT_EQ(State(), "Attack");
    object->SetActive(false);
    // The reset happens on reactivation, without a frame in between. The parameter has to go back
    // with the state, since a leftover 2 would send Idle to Attack again on the next frame.
    object->SetActive(true);
    EXPECT_EQ(State(), "Idle");
    EXPECT_EQ(animator->GetInteger("AttackType"), -1);

    animator->keepStateOnDisable = true;
    animator->SetInteger("AttackType", 2);
    Frames(1);
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(State(), "Attack");
}

TEST_F(AnimatorTest, SpeedScalesTimeAndUnscaledAnimatorsRunAtTimeScaleZero) {
    animator->speed = 2;
    Frames(5);
    // 0.5 s at speed 2 is 1 s of the 2 s Idle state.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    Time::SetScale(0);
    Frames(5);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-4f) << "game time is frozen";
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    Frames(5);
    // Another 0.5 s of real time at speed 2 adds 0.5, so speed still applies in unscaled mode.
    // Idle loops, but its normalized time reads 1.0 here and does not wrap to 0.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 1.0f, 1e-4f);
    Time::SetScale(1);
}

TEST_F(AnimatorTest, EventsCallNamedMethodsOncePerCrossingWithTheirArgument) {
    animator->Play("Fire", 0, 0.0f);
    // The events sit at 0.25 s and 0.5 s. The checks fall at 0.2, 0.3 and 0.6 s, on either side of
    // each event and not on it, so rounding cannot shift the result.
    Frames(2);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{}));
    Frames(1);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Spawn"}));
    Frames(3);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Spawn", "Scale"}));
    EXPECT_FLOAT_EQ(probe->lastValue, 2.5f);
    // Shoot is off, so Fire also passes its exit time and returns to Idle during these frames;
    // that change must not repeat an event.
    Frames(10);
    EXPECT_EQ(probe->calls.size(), 2u) << "a non-looping state fires its events once";
}

TEST_F(AnimatorTest, AnEventThatPlaysAnotherStateStopsTheOldStatesLaterEvents) {
    animator->Play("Hop", 0, 0.0f);
    Frames(1, 0.32f);  // crosses both 0.2 and 0.3 in one frame
    // Jump at 0.2 moves the layer to Idle, so Spawn at 0.3 is dropped although the same frame
    // crossed it.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Jump"}));
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, AnEventWithoutReceiverLogsAnError) {
    Destroy(probe);
    // Destruction is deferred, so the frame must run before Fire starts or the probe would still
    // receive the event. The probe member must not be used after this.
    Frames(1);  // the probe is gone at the end of the frame
    LogCapture log;
    animator->Play("Fire", 0, 0.0f);
    Frames(3);
    EXPECT_TRUE(log.Contains("AnimationEvent 'Spawn' on 'Soldier' has no receiver"));
}

TEST_F(AnimatorTest, CurvesDriveRegisteredProperties) {
    animator->Play("Lift", 0, 0.0f);
    // The curve is a straight line of slope 2, so 0.5 s gives 1.0. The ten frames after it go to
    // 1.5 s, past the 1 s length, where the value stays at 2.0.
    Frames(5);
    EXPECT_NEAR(object->GetTransform().LocalPosition().y, 1.0f, 1e-3f);
    Frames(10);
    EXPECT_NEAR(object->GetTransform().LocalPosition().y, 2.0f, 1e-3f) << "a non-looping curve holds its end";
}

TEST_F(AnimatorTest, UnknownParametersWarnOncePerAnimator) {
    LogCapture log;
    animator->SetFloat("Nope", 1);
    animator->SetBool("Forward", true);
    animator->SetInteger("Nope", 1);
    // Three bad calls give one warning in total: the second use of "Nope" adds none, and neither
    // does writing the Float "Forward" through SetBool.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_FALSE(animator->HasParameter(Animator::StringToHash("Nope")));
    EXPECT_TRUE(animator->HasParameter(Animator::StringToHash("Shoot")));
}

TEST_F(AnimatorTest, ABrokenTransitionIsDroppedWithOneErrorNamingIt) {
    LogCapture log;
    auto a = Loader::AssetFromJson(R"({"type": "AnimatorController", "fields": {"layers": [{"states": [{"name": "A"}],
        "transitions": [{"from": "A", "to": "B"}]}]}})", "Broken.json");
    ASSERT_NE(a, nullptr);
    auto* c = dynamic_cast<AnimatorController*>(a.get());
    // The name is set before compiling because the error message quotes it.
    c->SetName("Broken");
    c->Compile();
    EXPECT_TRUE(log.Contains("AnimatorController 'Broken': transition A -> B names an unknown state"));
    // The layer itself survives; just the transition with the unknown target is left out.
    EXPECT_TRUE(c->CompiledLayers()[0].transitions.empty());
}

TEST_F(AnimatorTest, WithoutAControllerTheAnimatorIsInertAndSaysSo) {
    SceneObject* o = e->CreateObject("Bare");
    auto* bare = o->AddComponent<Animator>();
    // Created after the component is added, so the count covers Play and the queries below.
    LogCapture log;
    bare->Play("Idle", 0, 0.0f);
    EXPECT_EQ(bare->LayerCount(), 0);
    EXPECT_FLOAT_EQ(bare->GetCurrentStateInfo(0).length, 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // Updating an animator that has no controller must be harmless, so one frame is run with it in
    // the scene.
    Frames(1);
}

TEST_F(AnimatorTest, AnAnimatorBlueprintClonesWithItsControllerAndFreshState) {
    // The source is moved to Attack first, so a copy that took over its running state or
    // parameters would be noticed.
    animator->SetInteger("AttackType", 1);
    Frames(1);
    SceneObject* copy = Instantiate(*object);
    auto* a = copy->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->controller == Ref<AnimatorController>(controller));
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_EQ(a->GetInteger("AttackType"), -1);
}

TEST_F(AnimatorTest, ABlueprintNamesItsControllerByAssetName) {
    // The controller is added under its name before the blueprint's "@PodController" refers to it.
    Resources::Add("PodController", Loader::AssetFromJson(kSoldier, "PodController.json"));
    auto blueprint = Loader::ObjectFromJson(R"({"name": "Pod", "components": [
        {"type": "Animator", "controller": "@PodController", "speed": 2, "updateMode": "UnscaledTime"}]})", "Pod.json");
    ASSERT_NE(blueprint, nullptr);
    SceneObject* pod = Instantiate(*blueprint);
    auto* a = pod->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->updateMode, AnimatorUpdateMode::UnscaledTime);
    EXPECT_FLOAT_EQ(a->speed, 2.0f);
    EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Idle"));
    // The animator's speed of 2 does not shorten this: the reported length counts the state's own
    // speed, which is 1 for Idle.
    EXPECT_FLOAT_EQ(a->GetCurrentStateInfo(0).length, 2.0f);
}

}  // namespace
