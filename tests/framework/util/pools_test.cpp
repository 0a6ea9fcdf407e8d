/*
 * Tests two kinds of reuse: a pool that keeps objects made by a factory callback, and wait objects
 * that become free again once they report that they are done. The pool tests count factory calls
 * and kept entries, where the rules for empty and destroyed objects show up. The wait tests poll
 * with KeepWaiting.
 */
#include <gtest/gtest.h>

#include "framework/util/better_wait_for_seconds.h"
#include "framework/util/simple_pool.h"
#include "tests/support/test_engine.h"

namespace {
struct Thing : eng::Component {};
}

TEST(SimplePool, PopulateCreatesOnlyTheMissingObjects) {
    int made = 0;
    SimplePool<int> pool(3, [&] { return ++made; });
    EXPECT_EQ(pool.Count(), 3u);
    pool.Populate(5);
    EXPECT_EQ(made, 5);
    EXPECT_EQ(pool.Count(), 5u);
}

TEST(SimplePool, OnlyAnEmptyFirstObjectStopsTheFillAndLaterEmptyOnesAreLeftOut) {
    struct Case { int emptyCall, held, calls; std::size_t kept; };
    const Case cases[] = {
        {1, 0, 1, 0},  // the first comes out empty: nothing more is tried
        {2, 0, 3, 2},  // the second: the fill goes on to the end without it
        {3, 0, 3, 2},
        {1, 1, 1, 0},  // topping up a pool that holds one: the first of this fill counts
        {2, 1, 2, 1},
    };
    for (const Case& c : cases) {
        int calls = 0, held = 7;
        // The factory counts calls from the start, so emptyCall is shifted by the objects already
        // held: for {2, 1, 2, 1} the first call stocks the pool, the second adds one and the third
        // returns null, leaving 2 entries.
        SimplePool<int*> pool(0, [&]() -> int* { return ++calls == c.emptyCall + c.held ? nullptr : &held; });
        for (int i = 0; i < c.held; ++i) pool.Populate(i + 1);
        pool.Populate(3);
        EXPECT_EQ(calls - c.held, c.calls) << "empty call " << c.emptyCall << ", held " << c.held;
        EXPECT_EQ(pool.Count(), c.kept + static_cast<std::size_t>(c.held)) << "empty call " << c.emptyCall << ", held " << c.held;
    }
}

TEST(SimplePool, PopSkipsObjectsDestroyedElsewhereAndCreatesWhenEmpty) {
    sftest::TestEngine e;
    auto make = [&] { return eng::Ref<Thing>(e->CreateObject("Pooled")->AddComponent<Thing>()); };
    SimplePool<eng::Ref<Thing>> pool(2, make);
    // Draining stops on Count, since Pop on an empty pool makes a new object and would never run
    // dry.
    std::vector<eng::Ref<Thing>> all;
    while (pool.Count()) all.push_back(pool.Pop());
    for (auto& r : all) pool.Push(r);
    e->Destroy(&all[0]->Owner());
    e.Frames(1);
    eng::Ref<Thing> a = pool.Pop();
    EXPECT_TRUE(a != nullptr);
    EXPECT_TRUE(a == all[1]);
    EXPECT_EQ(pool.Count(), 0u) << "the dead entry was dropped";
    eng::Ref<Thing> fresh = pool.Pop();
    EXPECT_TRUE(fresh != nullptr);
}

TEST(BetterWaitForSeconds, ReusesItsWaitsAndGrowsWhenAllAreTaken) {
    sftest::TestEngine e;
    std::size_t start = BetterWaitForSeconds::FreeGameTimeWaits();
    ASSERT_GE(start, 4u);
    std::vector<BetterWaitForSeconds::WaitForSeconds*> taken;
    // One more than the free waits, so the last request has to add a wait; the polls below then
    // free them all, the new one included.
    for (std::size_t i = 0; i < start + 1; ++i) taken.push_back(BetterWaitForSeconds::Wait(0));
    EXPECT_EQ(BetterWaitForSeconds::FreeGameTimeWaits(), 0u);
    for (auto* w : taken) EXPECT_FALSE(w->KeepWaiting()) << "Wait(0) ends at its first poll";
    EXPECT_EQ(BetterWaitForSeconds::FreeGameTimeWaits(), start + 1);
}

TEST(BetterWaitForSeconds, RealtimeWaitsRunWhileGameTimeIsPaused) {
    sftest::TestEngine e;
    eng::Time::SetScale(0);
    auto* game = BetterWaitForSeconds::Wait(0.5f);
    auto* real = BetterWaitForSeconds::WaitRealtime(0.5f);
    // Ten frames of 0.1 s make one real second, twice the wait, while scaled time stands still.
    e.Frames(10, 0.1f);
    EXPECT_TRUE(game->KeepWaiting());
    EXPECT_FALSE(real->KeepWaiting());
    eng::Time::SetScale(1);
}
