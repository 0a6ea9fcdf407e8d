/*
 * Drives coroutines frame by frame and checks when they resume and how they end. StartRoutine runs
 * a body at once up to its first wait; after that e.Frames advances the clock by a fixed step and
 * resumes whatever is due. The RoutineHandle tells whether a routine is running, succeeded or was
 * aborted. The components here supply small scripted bodies that leave marks, so the tests can
 * compare exact order and timing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
struct Runner : Component {
    std::vector<int> marks;
    // With 0.1 s frames from time 0: mark 1 at once, 2 at 0.1, and then the 0.5 s wait makes 3 due
    // at 0.6.
    Routine Steps() {
        marks.push_back(1);
        co_await NextFrame();
        marks.push_back(2);
        co_await WaitForSeconds(0.5f);
        marks.push_back(3);
    }
    Routine Realtime(float s) {
        co_await WaitForRealtime(s);
        marks.push_back(9);
    }
    // Never finishes by itself, so it takes an abort to end it.
    Routine Forever() {
        for (;;) co_await NextFrame();
    }
    Routine Instant() {
        marks.push_back(7);
        // co_return makes this a coroutine although it has no wait, so it finishes inside
        // StartRoutine.
        co_return;
    }
    Routine WaitOn(RoutineHandle h) {
        co_await h;
        marks.push_back(8);
    }
};

struct CountingWait : KeepWaitingObject {
    int polls = 0;
    int answerFalseAt = 3;
    // With the default of 3 the answers are true, true, false, as polls reaches 1, 2 and 3.
    bool KeepWaiting() override { return ++polls < answerFalseAt; }
};

struct ObjectWaiter : Component {
    bool done = false;
    Routine Run(KeepWaitingObject* w) {
        co_await *w;
        done = true;
    }
};

constexpr float kDt = 0.1f;
}  // namespace

TEST(Routine, RunsAtOnceToItsFirstWaitThenResumesInLaterFrames) {
    sftest::TestEngine e;
    auto* r = e->CreateObject("R")->AddComponent<Runner>();
    RoutineHandle h = r->StartRoutine(r->Steps());
    EXPECT_EQ(r->marks, (std::vector<int>{1}));
    e.Frames(1, kDt);
    EXPECT_EQ(r->marks, (std::vector<int>{1, 2}));
    e.Frames(4, kDt);
    EXPECT_EQ(r->marks.size(), 2u);
    EXPECT_TRUE(h.IsRunning());
    // Two frames instead of one leave room for float rounding around 0.6 s.
    e.Frames(2, kDt);
    EXPECT_EQ(r->marks, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h.State(), RoutineState::Succeeded);
}

TEST(Routine, GameTimeWaitsFreezeAtTimeScaleZeroButRealtimeWaitsRunOn) {
    sftest::TestEngine e;
    auto* r = e->CreateObject("R")->AddComponent<Runner>();
    Time::SetScale(0);
    RoutineHandle game = r->StartRoutine(r->Steps());
    r->StartRoutine(r->Realtime(0.3f));
    e.Frames(10, kDt);
    // NextFrame still passes at scale zero and gives the 2. The 0.5 s game wait stalls, while 0.3
    // s of real time elapses within the ten frames.
    EXPECT_EQ(r->marks, (std::vector<int>{1, 2, 9}));
    EXPECT_TRUE(game.IsRunning());
    Time::SetScale(1);
}

TEST(Routine, EndsWhenItsObjectIsDeactivatedButNotWhenItsComponentIsDisabled) {
    sftest::TestEngine e;
    SceneObject* o = e->CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    RoutineHandle a = r->StartRoutine(r->Forever());
    r->SetEnabled(false);
    e.Frames(2, kDt);
    EXPECT_TRUE(a.IsRunning());
    o->SetActive(false);
    // Deactivation aborts at once, with no frame in between.
    EXPECT_FALSE(a.IsRunning());
    EXPECT_EQ(a.State(), RoutineState::Aborted);
}

TEST(Routine, EndsWhenItsObjectIsDestroyed) {
    sftest::TestEngine e;
    SceneObject* o = e->CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    RoutineHandle a = r->StartRoutine(r->Forever());
    e->Destroy(o);
    e.Frames(1, kDt);
    EXPECT_FALSE(a.IsRunning());
}

TEST(Routine, WaitingOnAFinishedRoutineResumesTheNextFrame) {
    sftest::TestEngine e;
    auto* r = e->CreateObject("R")->AddComponent<Runner>();
    RoutineHandle done = r->StartRoutine(r->Instant());
    EXPECT_FALSE(done.IsRunning());
    r->StartRoutine(r->WaitOn(done));
    EXPECT_EQ(r->marks, (std::vector<int>{7}));
    e.Frames(1, kDt);
    EXPECT_EQ(r->marks, (std::vector<int>{7, 8}));
}

TEST(Routine, StoppingAHandleEndsItAndStoppingAFinishedOneIsHarmless) {
    sftest::TestEngine e;
    auto* r = e->CreateObject("R")->AddComponent<Runner>();
    RoutineHandle h = r->StartRoutine(r->Forever());
    r->StopRoutine(h);
    EXPECT_EQ(h.State(), RoutineState::Aborted);
    r->StopRoutine(h);
    e.Frames(1, kDt);
}

TEST(Routine, AKeepWaitingObjectIsPolledOncePerFrameAndNeverAfterItAnsweredFalse) {
    sftest::TestEngine e;
    auto* w = e->CreateObject("W")->AddComponent<ObjectWaiter>();
    // The routine holds a bare pointer to this local, which must live until the last poll.
    CountingWait wait;
    w->StartRoutine(w->Run(&wait));
    EXPECT_EQ(wait.polls, 0);
    e.Frames(2, kDt);
    EXPECT_EQ(wait.polls, 2);
    EXPECT_FALSE(w->done);
    e.Frames(1, kDt);
    EXPECT_EQ(wait.polls, 3);
    EXPECT_TRUE(w->done);
    e.Frames(3, kDt);
    EXPECT_EQ(wait.polls, 3);
}

namespace {
// Writes its name into a shared journal each time it resumes, then waits as scripted.
struct Journal : Component {
    // Not owned; it must be set before a routine here resumes.
    std::vector<std::string>* log = nullptr;
    RoutineHandle victim;
    // The name is taken by value so that the coroutine frame keeps its own copy; a reference to
    // the caller's temporary string would dangle after the first wait.
    Routine Timed(std::string name, float seconds, int times) {
        for (int i = 0; i < times; ++i) {
            co_await WaitForSeconds(seconds);
            log->push_back(name);
        }
    }
    Routine EveryFrame(std::string name, int times) {
        for (int i = 0; i < times; ++i) {
            co_await NextFrame();
            log->push_back(name);
        }
    }
    // Next frame, then a time wait, then next frames again.
    Routine Mixed(std::string name) {
        co_await NextFrame();
        log->push_back(name);
        co_await WaitForSeconds(0.25f);
        log->push_back(name);
        co_await NextFrame();
        log->push_back(name);
    }
    Routine Stopper(std::string name) {
        co_await WaitForSeconds(0.25f);
        log->push_back(name);
        StopRoutine(victim);
    }
};
}  // namespace

TEST(Routine, RoutinesDueInOneFrameResumeInStartOrderWhateverTheyWaitOn) {
    sftest::TestEngine e;
    std::vector<std::string> log;
    auto* j = e->CreateObject("J")->AddComponent<Journal>();
    j->log = &log;
    j->StartRoutine(j->Timed("late", 0.45f, 1));
    j->StartRoutine(j->Mixed("mixed"));
    j->StartRoutine(j->EveryFrame("frames", 4));
    j->StartRoutine(j->Stopper("stopper"));
    // Started after the stopper and due in the same frame, so it is aborted before its turn.
    // Setting victim this late works because the stopper reads it when it resumes, not when it
    // starts.
    j->victim = j->StartRoutine(j->Timed("stopped", 0.25f, 1));
    j->StartRoutine(j->Timed("twice", 0.15f, 2));
    auto frame = [&] {
        log.clear();
        e.Frames(1, kDt);
        return log;
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(frame(), (L{"mixed", "frames"}));            // t = 0.1
    // A wait ends at the first frame past its due time: twice is due at 0.15 and runs at 0.2, then
    // counts 0.15 from there to 0.35 and runs at 0.4.
    EXPECT_EQ(frame(), (L{"frames", "twice"}));            // t = 0.2
    EXPECT_EQ(frame(), (L{"frames", "stopper"})) << "t = 0.3: the stopped one is due later in start order";
    EXPECT_EQ(frame(), (L{"mixed", "frames", "twice"}));   // t = 0.4
    EXPECT_EQ(frame(), (L{"late", "mixed"}));              // t = 0.5
    EXPECT_EQ(frame(), L{});
    EXPECT_EQ(e->Routines().LiveCount(), 0u);
}

TEST(Routine, StartingRoutinesInSteadyStateDoesNotTouchTheHeap) {
    sftest::TestEngine e;
    auto* r = e->CreateObject("R")->AddComponent<Runner>();
    // The first batch fills the pool with coroutine frames that the second batch reuses.
    for (int i = 0; i < 64; ++i) r->StartRoutine(r->Steps());
    e.Frames(10, kDt);  // all done: frames back in the pool
    // Room for the second batch's 192 marks is reserved before counting starts, so growth of the
    // vector doesn't show up in the count.
    r->marks.reserve(10000);
    sftest::AllocationScope scope;
    for (int i = 0; i < 64; ++i) r->StartRoutine(r->Steps());
    e.Frames(10, kDt);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(scope.Count(), 0u);
#endif
}
