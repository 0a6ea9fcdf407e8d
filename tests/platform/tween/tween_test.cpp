/*
 * Tests the tween library: ease curves against a table of midpoints, then tweens advanced by
 * hand-fed time steps, and last the calls made with no current world. The fixture installs its own
 * world as the current one, tweens created through the static calls join it, and time passes only
 * when a test calls Update with a scaled and an unscaled step. Setters capture test locals by
 * reference while the world outlives the test body, so no step may run after the body returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/tween/tween.h"

using namespace eng;

namespace {

// ---- eases ----

struct EaseCase {
    Ease ease;
    const char* name;
    float mid;  // value at t = 0.5
};

// An out form's midpoint is one minus that of its in form, because both are sampled at the point
// where they mirror: InCubic is 0.5 cubed, 0.125, and OutCubic is 0.875. The InOut forms and
// Linear cross the middle at 0.5. Back and Elastic leave the 0 to 1 range on purpose.
const EaseCase kEases[] = {
    {Ease::Linear, "Linear", 0.5f},
    {Ease::InSine, "InSine", 0.2928932f},     {Ease::OutSine, "OutSine", 0.7071068f},     {Ease::InOutSine, "InOutSine", 0.5f},
    {Ease::InQuad, "InQuad", 0.25f},          {Ease::OutQuad, "OutQuad", 0.75f},          {Ease::InOutQuad, "InOutQuad", 0.5f},
    {Ease::InCubic, "InCubic", 0.125f},       {Ease::OutCubic, "OutCubic", 0.875f},       {Ease::InOutCubic, "InOutCubic", 0.5f},
    {Ease::InQuart, "InQuart", 0.0625f},      {Ease::OutQuart, "OutQuart", 0.9375f},      {Ease::InOutQuart, "InOutQuart", 0.5f},
    {Ease::InQuint, "InQuint", 0.03125f},     {Ease::OutQuint, "OutQuint", 0.96875f},     {Ease::InOutQuint, "InOutQuint", 0.5f},
    {Ease::InExpo, "InExpo", 0.03125f},       {Ease::OutExpo, "OutExpo", 0.96875f},       {Ease::InOutExpo, "InOutExpo", 0.5f},
    {Ease::InCirc, "InCirc", 0.1339746f},     {Ease::OutCirc, "OutCirc", 0.8660254f},     {Ease::InOutCirc, "InOutCirc", 0.5f},
    {Ease::InElastic, "InElastic", -0.015625f}, {Ease::OutElastic, "OutElastic", 1.015625f}, {Ease::InOutElastic, "InOutElastic", 0.5f},
    {Ease::InBack, "InBack", -0.0876975f},    {Ease::OutBack, "OutBack", 1.0876975f},     {Ease::InOutBack, "InOutBack", 0.5f},
    {Ease::InBounce, "InBounce", 0.234375f},  {Ease::OutBounce, "OutBounce", 0.765625f},  {Ease::InOutBounce, "InOutBounce", 0.5f},
};

TEST(Eases, EveryEaseStartsAtZeroEndsAtOneAndHasItsTextbookMidpoint) {
    // An ease added to the enum count without a row here fails at once instead of going untested.
    ASSERT_EQ(std::size(kEases), static_cast<std::size_t>(kEaseCount));
    for (const EaseCase& c : kEases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.mid, 1e-5f);
        // Outside [0, 1] the ease holds its end values.
        EXPECT_FLOAT_EQ(Evaluate(c.ease, -0.5f), 0.0f);
        EXPECT_FLOAT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
        // In and out forms mirror each other where both exist.
        EXPECT_EQ(EaseName(c.ease), c.name);
        // ASSERT rather than EXPECT, since the next line dereferences the optional.
        ASSERT_TRUE(EaseFromName(c.name).has_value());
        EXPECT_EQ(*EaseFromName(c.name), c.ease);
    }
}

TEST(Eases, InAndOutFormsAreMirrorImages) {
    const Ease pairs[][2] = {{Ease::InSine, Ease::OutSine},     {Ease::InQuad, Ease::OutQuad},     {Ease::InCubic, Ease::OutCubic},
                             {Ease::InQuart, Ease::OutQuart},   {Ease::InQuint, Ease::OutQuint},   {Ease::InExpo, Ease::OutExpo},
                             {Ease::InCirc, Ease::OutCirc},     {Ease::InBack, Ease::OutBack},     {Ease::InBounce, Ease::OutBounce},
                             {Ease::InElastic, Ease::OutElastic}};
    // Linear and the InOut forms are left out because they have no separate counterpart to compare
    // with.
    for (auto& p : pairs) {
        SCOPED_TRACE(std::string(EaseName(p[0])));
        // Mirroring flips both time and value: InQuad at 0.3 is 0.09, and OutQuad at 0.7 is 0.91,
        // which is 1 - 0.09.
        for (float t : {0.1f, 0.3f, 0.7f, 0.9f}) EXPECT_NEAR(Evaluate(p[0], t), 1.0f - Evaluate(p[1], 1.0f - t), 1e-5f);
    }
}

TEST(Eases, UnknownNamesAreRefusedAndTheDefaultIsOutQuad) {
    // The lookup is case-sensitive: "OutQuad" is a known name, "outquad" is not.
    EXPECT_FALSE(EaseFromName("outquad").has_value());
    EXPECT_FALSE(EaseFromName("").has_value());
    EXPECT_FALSE(EaseFromName("Flash").has_value());
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST(Eases, BouncesStayBetweenZeroAndOne) {
    for (Ease e : {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce})
        for (int i = 0; i <= 100; ++i) {
            // Time is computed from the integer counter, so rounding does not build up and the
            // last sample is exactly 1. The bounds below leave a little slack for float error at
            // the ends.
            float v = Evaluate(e, static_cast<float>(i) / 100.0f);
            EXPECT_GE(v, -1e-6f);
            EXPECT_LE(v, 1.0f + 1e-6f);
        }
}

// ---- tweens ----

class TweenTest : public ::testing::Test {
protected:
    TweenTest() { TweenWorld::SetCurrent(&world); }
    // The destructor body runs before the members are destroyed, so the current-world pointer is
    // cleared while the world still exists.
    ~TweenTest() override { TweenWorld::SetCurrent(nullptr); }

    TweenHandle FloatTween(float end, float duration) {
        // Counting setter calls lets a test tell "nothing was written" from "the same value was
        // written again".
        return Tween::To([this] { return value; }, [this](float v) { value = v; ++writes; }, end, duration);
    }
    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i) world.Update(dt, dt);
    }

    // Starts with room for 16 tweens; tests that create 30 or 40 make it grow.
    TweenWorld world{16};
    float value = 0;
    int writes = 0;
};

TEST_F(TweenTest, FloatTweenUsesOutQuadByDefaultAndEndsExactlyOnItsEndValue) {
    int completed = 0;
    FloatTween(10, 1).OnComplete([&] { ++completed; });
    world.Update(0.5f, 0.5f);
    // OutQuad at half time is 0.75, so 10 * 0.75 = 7.5; a linear default would give 5.
    EXPECT_NEAR(value, 7.5f, 1e-5f);
    EXPECT_EQ(completed, 0);
    world.Update(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(world.ActiveCount(), 0u);
    int w = writes;
    world.Update(0.5f, 0.5f);
    EXPECT_EQ(writes, w) << "a finished tween writes no more";
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsNotWhenItIsCreated) {
    FloatTween(10, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    value = 4;  // changed after creation, before the start
    world.Update(0.25f, 0.25f);
    EXPECT_EQ(writes, 0) << "nothing is written during the delay";
    EXPECT_FLOAT_EQ(value, 4.0f);
    // The tween runs from 4 to 10 and is half done, giving 7. Had the start been read at creation
    // it would run from 0 and give 5, and dropping the time left over after the delay would also
    // miss 7.
    world.Update(0.75f, 0.75f);  // 0.25 of delay left, then 0.5 s of tween
    EXPECT_NEAR(value, 7.0f, 1e-5f);
}

TEST_F(TweenTest, GameTimeTweensFreezeAtTimeScaleZeroAndUnscaledOnesRunOn) {
    float scaled = 0, unscaled = 0;
    Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tween::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear).SetUnscaled();
    // The first argument is the scaled step and the second the unscaled one, so this is half a
    // second of real time with the game frozen.
    world.Update(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-6f);
}

TEST_F(TweenTest, VectorAndColourTweensInterpolateEveryComponent) {
    Vector3 v(0);
    Color c = Color::White();
    Tween::To([&] { return v; }, [&](const Vector3& x) { v = x; }, Vector3(2, 4, -6), 1).SetEase(Ease::Linear);
    Tween::To([&] { return c; }, [&](const Color& x) { c = x; }, Color::Red(), 1).SetEase(Ease::Linear);
    // White to red changes only green and blue, so at half time those are 0.5 while red and alpha
    // stay at 1.
    world.Update(0.5f, 0.5f);
    EXPECT_NEAR(v.x, 1, 1e-5f);
    EXPECT_NEAR(v.y, 2, 1e-5f);
    EXPECT_NEAR(v.z, -3, 1e-5f);
    EXPECT_NEAR(c.r, 1, 1e-5f);
    EXPECT_NEAR(c.g, 0.5f, 1e-5f);
    EXPECT_NEAR(c.b, 0.5f, 1e-5f);
    EXPECT_NEAR(c.a, 1, 1e-5f);
}

struct LoopCase {
    LoopType type;
    int loops;
    float at;     // seconds after the start
    float value;  // 0 -> 10 in 1 s, linear
    bool active;
};

// Each row is one 0 to 10 tween. Yoyo at 1.25 s is a quarter into its backward loop, so 7.5;
// Incremental at 1.5 s has banked 10 and adds 5, so 15. Two yoyo loops finish at 0, three at 10. A
// count of -1 never ends, and a count of 0 plays once.
TEST_F(TweenTest, LoopsRestartYoyoAndIncrementAsTheirTypeSays) {
    const LoopCase cases[] = {
        {LoopType::Restart, 2, 1.5f, 5, true},      {LoopType::Restart, 2, 2.5f, 10, false},
        {LoopType::Yoyo, 2, 1.25f, 7.5f, true},     {LoopType::Yoyo, 2, 2.5f, 0, false},
        {LoopType::Yoyo, 3, 3.5f, 10, false},       {LoopType::Incremental, 2, 1.5f, 15, true},
        {LoopType::Incremental, 3, 4.0f, 30, false}, {LoopType::Restart, -1, 100.25f, 2.5f, true},
        {LoopType::Yoyo, -1, 101.25f, 7.5f, true},  {LoopType::Restart, 0, 2.0f, 10, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " loops " << c.loops << " at " << c.at);
        // The endless rows leave a live tween behind, which would keep writing to the same value
        // during the next row.
        world.KillAll();
        value = 0;
        TweenHandle h = FloatTween(10, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
        // The whole time goes in as one step, so a single Update has to cross several loop ends,
        // over a hundred in the endless rows.
        world.Update(c.at, c.at);
        EXPECT_NEAR(value, c.value, 1e-3f);
        EXPECT_EQ(h.IsActive(), c.active);
    }
}

TEST_F(TweenTest, YoyoLoopsCarryTimeAcrossManySmallFrames) {
    TweenHandle h = FloatTween(10, 0.125f).SetEase(Ease::Linear).SetLoops(4, LoopType::Yoyo);
    // Frame 31 of 32 is seven eighths through the fourth loop, which runs backward, so 10 * 1/8 =
    // 1.25 remains. Both 0.125 and 1/64 are exact in binary, so the frame sums carry no rounding
    // error.
    Frames(31, 1.0f / 64);  // 8 frames a loop
    EXPECT_NEAR(value, 1.25f, 1e-4f) << "the last loop runs back towards the start";
    EXPECT_TRUE(h.IsActive());
    Frames(2, 1.0f / 64);
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, KillWithCompleteWritesTheEndValueAndRunsOnComplete) {
    int completed = 0;
    TweenHandle h = FloatTween(10, 1).OnComplete([&] { ++completed; });
    world.Update(0.1f, 0.1f);
    h.Kill(true);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);
    EXPECT_EQ(completed, 1) << "a dead handle does nothing";
}

// No Update has run, so Kill(true) itself has to read the start value and work out where the last
// loop would rest, without waiting for the delay.
TEST_F(TweenTest, KillWithCompleteBeforeTheFirstUpdateStillReachesTheEnd) {
    FloatTween(10, 1).SetLoops(3, LoopType::Yoyo).SetDelay(5).Kill(true);
    EXPECT_FLOAT_EQ(value, 10.0f) << "three yoyo loops end on the end value";
    value = 2;
    FloatTween(10, 1).SetLoops(2, LoopType::Yoyo).Kill(true);
    // The result is 2 only if the start was read from the value as it stood at the kill.
    EXPECT_FLOAT_EQ(value, 2.0f) << "two yoyo loops end where they began";
    value = 1;
    FloatTween(2, 1).SetLoops(3, LoopType::Incremental).Kill(true);
    // Each loop adds the distance 2 - 1, so three loops from 1 end at 4.
    EXPECT_FLOAT_EQ(value, 4.0f);
}

TEST_F(TweenTest, KillWithoutCompleteLeavesTheValueAndSkipsOnComplete) {
    int completed = 0;
    TweenHandle h = FloatTween(10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    world.Update(0.5f, 0.5f);
    h.Kill();
    EXPECT_NEAR(value, 5.0f, 1e-5f);
    // This step is longer than the time the tween had left, so a tween still alive would both
    // write and complete here.
    world.Update(1, 1);
    EXPECT_NEAR(value, 5.0f, 1e-5f);
    EXPECT_EQ(completed, 0);
}

// An endless tween has no last loop, so completing it means jumping to the end of a loop. At 20 s
// with 8 s loops it is halfway through its third.
TEST_F(TweenTest, AnEndlessLoopKilledWithCompleteEndsAtOnceOnItsLoopEnd) {
    int completed = 0;
    TweenHandle h = FloatTween(360, 8).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++completed; });
    world.Update(20, 20);
    h.Kill(true);
    EXPECT_FLOAT_EQ(value, 360.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(world.ActiveCount(), 0u);
}

TEST_F(TweenTest, ZeroLengthTweensFinishAtOnceAndEndlessOnesDoNotHang) {
    TweenHandle once = FloatTween(3, 0);
    world.Update(0.016f, 0.016f);
    EXPECT_FLOAT_EQ(value, 3.0f);
    EXPECT_FALSE(once.IsActive());
    float other = 0;
    // With zero duration, a loop count advanced by subtracting the duration would never use up the
    // frame's time. The tween must instead write its end value, return from Update and stay active
    // until killed.
    TweenHandle endless = Tween::To([&] { return other; }, [&](float v) { other = v; }, 5.0f, 0.0f).SetLoops(-1);
    world.Update(0.016f, 0.016f);
    EXPECT_FLOAT_EQ(other, 5.0f);
    EXPECT_TRUE(endless.IsActive());
    endless.Kill(true);
    EXPECT_FALSE(endless.IsActive());
}

TEST_F(TweenTest, AStaleHandleDoesNotControlTheTweenThatReusedItsSlot) {
    TweenHandle old = FloatTween(1, 1);
    old.Kill();
    float other = 0;
    TweenHandle fresh = Tween::To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f);
    // If the old handle still reached the slot, this would complete the new tween and set its
    // value to 1.
    old.Kill(true);
    old.Pause();
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_TRUE(fresh.IsPlaying());
    EXPECT_FLOAT_EQ(other, 0.0f);
}

TEST_F(TweenTest, PausedTweensHoldTheirTimeUntilPlayed) {
    TweenHandle h = FloatTween(10, 1).SetEase(Ease::Linear);
    world.Update(0.25f, 0.25f);
    h.Pause();
    world.Update(0.5f, 0.5f);
    EXPECT_NEAR(value, 2.5f, 1e-5f);
    EXPECT_FALSE(h.IsPlaying());
    h.Play();
    world.Update(0.25f, 0.25f);
    // Only the two played quarters count; if the paused half second counted as well, the value
    // would be 10.
    EXPECT_NEAR(value, 5.0f, 1e-5f);
}

TEST_F(TweenTest, TweensOfADestroyedTargetEndQuietly) {
    auto target = std::make_unique<Object>();
    int completed = 0;
    LogCapture log;
    TweenHandle h = FloatTween(10, 1).SetTarget(*target).OnComplete([&] { ++completed; });
    TweenHandle looping = FloatTween(10, 1).SetTarget(*target).SetLoops(-1);
    world.Update(0.1f, 0.1f);
    target.reset();
    // Sampled after the target dies, so a single further write in the next step is caught.
    int w = writes;
    world.Update(0.1f, 0.1f);
    EXPECT_EQ(writes, w);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(looping.IsActive());
    // Completing through a handle whose target has died must not run the callback either.
    h.Kill(true);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(world.ActiveCount(), 0u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TweenTest, KillWithCompleteOnADestroyedTargetWritesNothing) {
    auto target = std::make_unique<Object>();
    // The id is saved while the object lives, because the kill by id comes after it is gone.
    ObjectId id = target->Id();
    TweenHandle h = FloatTween(10, 1).SetTarget(*target);
    target.reset();
    h.Kill(true);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(world.Kill(id, true), 0);
}

// Both button tweens are on their first yoyo leg when killed, 0.05 s into 0.12 s. Completing them
// lands on the end of the second leg, the start value, and the callbacks run in creation order.
// The tween on the other object must be neither counted nor ended.
TEST_F(TweenTest, KillByTargetCompletesOnlyThatTargetsTweensInCreationOrder) {
    Object button, other;
    Color colour = Color::White();
    float scale = 1, unrelated = 0;
    std::vector<int> order;
    Tween::To([&] { return colour; }, [&](const Color& c) { colour = c; }, Color::Red(), 0.12f)
        .SetLoops(2, LoopType::Yoyo).SetTarget(button).OnComplete([&] { order.push_back(1); });
    Tween::To([&] { return scale; }, [&](float s) { scale = s; }, 1.2f, 0.12f)
        .SetLoops(2, LoopType::Yoyo).SetTarget(button).OnComplete([&] { order.push_back(2); });
    Tween::To([&] { return unrelated; }, [&](float s) { unrelated = s; }, 1.0f, 1.0f).SetTarget(other);
    world.Update(0.05f, 0.05f);
    EXPECT_TRUE(Tween::IsTweening(button));
    EXPECT_EQ(Tween::Kill(button, true), 2);
    EXPECT_EQ(colour, Color::White()) << "yoyo there and back rests at its start";
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Tween::IsTweening(button));
    EXPECT_TRUE(Tween::IsTweening(other));
}

TEST_F(TweenTest, KillAllEndsEveryTweenWithoutCompleting) {
    int completed = 0;
    for (int i = 0; i < 40; ++i) FloatTween(10, 1).OnComplete([&] { ++completed; });  // beyond the initial capacity
    EXPECT_EQ(Tween::ActiveCount(), 40u);
    EXPECT_EQ(Tween::KillAll(), 40);
    world.Update(2, 2);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0u);
}

// One 0.2 s step finishes the first and third tweens. The first one's callback creates the chained
// tween, then the third one's callback kills everything, including that new tween and the victim.
// Creation order matters here: the killer has to come after the tween that starts the chain.
TEST_F(TweenTest, CallbacksMayStartAndKillTweensSafely) {
    float second = 0;
    TweenHandle chained;
    FloatTween(1, 0.1f).OnComplete([&] {
        chained = Tween::To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    });
    TweenHandle victim = FloatTween(5, 10);
    // The getter and setter do nothing useful; this tween serves only as a timer for its callback.
    Tween::To([] { return 0.0f; }, [&](float) {}, 1.0f, 0.1f).OnComplete([&] { Tween::KillAll(); });
    world.Update(0.2f, 0.2f);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_FALSE(chained.IsActive()) << "KillAll in a later callback also ends the chained tween";
    EXPECT_FLOAT_EQ(second, 0.0f) << "a tween made during the walk starts next frame";
}

// A new half-second rotation starts on each 1/60 s frame, so up to 30 of them write the same value
// at once. The newest must write last, otherwise an older target would show through. It also takes
// the world past its initial 16 tweens while tweens are running.
TEST_F(TweenTest, NewestOfManyRotationTweensOnOneValueWins) {
    Quaternion rot = math::Identity();
    std::vector<int> lastWriter;
    int frame = 0;
    for (int i = 0; i < 30; ++i) {
        float yaw = -2.0f * static_cast<float>(i);
        Tween::Rotation([&] { return rot; },
                        [&, i](const Quaternion& q) {
                            rot = q;
                            // Frames skipped over are filled with -1, which matches no tween
                            // index, so a frame without a write fails the check below.
                            if (static_cast<int>(lastWriter.size()) <= frame) lastWriter.resize(frame + 1, -1);
                            lastWriter[frame] = i;
                        },
                        Vector3(0, yaw, 0), 0.5f);
        world.Update(1.0f / 60, 1.0f / 60);
        ++frame;
    }
    for (int f = 0; f < 30; ++f) EXPECT_EQ(lastWriter[f], f) << "frame " << f;
    // Forty frames outlast the half second of the last tween, whose target is -2 * 29 = -58
    // degrees. The frame counter stays at 30 meanwhile, so the entries already checked are not
    // touched.
    Frames(40, 1.0f / 60);
    EXPECT_NEAR(math::Angle(rot, math::Euler(0, -58, 0)), 0.0f, 0.05f);
}

TEST_F(TweenTest, ShortestRotationTakesTheShortArc) {
    Quaternion rot = math::Euler(0, 350, 0);
    Tween::Rotation([&] { return rot; }, [&](const Quaternion& q) { rot = q; }, Vector3(0, 10, 0), 1).SetEase(Ease::Linear);
    // From 350 to 10 the short way is 20 degrees through 0, so halfway is no rotation at all; the
    // long way would be facing 180 here.
    world.Update(0.5f, 0.5f);
    EXPECT_NEAR(math::Angle(rot, math::Identity()), 0.0f, 0.05f);
    world.Update(0.5f, 0.5f);
    EXPECT_NEAR(math::Angle(rot, math::Euler(0, 10, 0)), 0.0f, 0.05f);
}

// A full turn ends in the same orientation it starts from, so a shortest-arc tween would not move.
// Here the angle itself advances at 360 / 8 = 45 degrees a second, which gives 90 at 2 s and 180
// at 4 s.
TEST_F(TweenTest, Beyond360RotationTurnsTheFullWayAndLoopsForever) {
    Quaternion rot = math::Identity();
    TweenHandle spin = Tween::Rotation([&] { return rot; }, [&](const Quaternion& q) { rot = q; }, Vector3(0, 360, 0), 8, RotateMode::Beyond360)
                           .SetEase(Ease::Linear)
                           .SetLoops(-1, LoopType::Restart);
    world.Update(2, 2);
    EXPECT_NEAR(math::Angle(rot, math::Euler(0, 90, 0)), 0.0f, 0.05f);
    world.Update(2, 2);
    EXPECT_NEAR(math::Angle(rot, math::Euler(0, 180, 0)), 0.0f, 0.05f);
    world.Update(5, 5);  // 9 s: into the second turn
    EXPECT_NEAR(math::Angle(rot, math::Euler(0, 45, 0)), 0.0f, 0.05f);
    EXPECT_EQ(spin.CompletedLoops(), 1);
    spin.Kill(true);
    EXPECT_FALSE(spin.IsActive());
    EXPECT_NEAR(math::Angle(rot, math::Identity()), 0.0f, 0.05f);
}

// Derives from Object so that a tween can take it as its target and notice when it is destroyed.
struct Fader : Object {
    float alpha = 1;
    float Alpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }
};

TEST_F(TweenTest, PropertyTweensTargetTheirObjectAndStopWhenItDies) {
    auto f = std::make_unique<Fader>();
    TweenHandle h = Tween::Property<&Fader::Alpha, &Fader::SetAlpha>(*f, 0.0f, 0.5f).SetEase(Ease::InSine);
    world.Update(0.25f, 0.25f);
    // Alpha runs from 1 down to 0, so the eased fraction is subtracted from 1.
    EXPECT_NEAR(f->alpha, 1.0f - Evaluate(Ease::InSine, 0.5f), 1e-5f);
    EXPECT_TRUE(Tween::IsTweening(*f));
    // SetTarget was never called: the property form ties the tween to the object itself, and
    // without that this step would call accessors on a destroyed object.
    f.reset();
    world.Update(0.25f, 0.25f);
    EXPECT_FALSE(h.IsActive());
}

// Uses plain TEST, since the fixture would install a world. The refused calls still return a
// handle that can be queried and killed, and two refusals may log at most one error between them.
TEST(TweenFacade, WithoutAWorldTweensAreRefusedWithOneLogLine) {
    TweenWorld::SetCurrent(nullptr);
    LogCapture log;
    float v = 0;
    TweenHandle h = Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);
    EXPECT_EQ(Tween::KillAll(), 0);
    EXPECT_LE(log.Count(LogLevel::Error), 1);
}

}  // namespace
