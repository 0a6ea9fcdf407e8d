/*
 * Pins down how GenericPool stores and hands out objects, and how PoolRef behaves once its owner
 * is gone. A pool is filled at construction by calling its factory and pushing the results; Pop
 * takes from the end of the entries, skips destroyed ones and calls the factory when nothing is
 * left. The fixture's factory and callbacks count into made, pushed and popped, so a test can tell
 * a reused token from a new one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/generic_pool.h"
#include "tests/support/test_engine.h"

namespace {
// Carries no data: the tests tell tokens apart by address alone.
struct Token : eng::Component {};

struct PoolTest : ::testing::Test {
    sftest::TestEngine te{3};
    int made = 0, pushed = 0, popped = 0;
    // Kept in creation order, so back() is the token made last.
    std::vector<Token*> all;

    Token* Make() {
        ++made;
        eng::SceneObject* o = te->CreateObject("Token" + std::to_string(made));
        all.push_back(o->AddComponent<Token>());
        return all.back();
    }
    // The callbacks capture the fixture, so the counters include the warm-up, which runs inside
    // the pool's constructor. With count 5, made and pushed are both 5 before the test does
    // anything.
    GenericPool<Token> Pool(int count) {
        return GenericPool<Token>(
            count, [this] { return Make(); }, [this](Token*) { ++pushed; }, [this](Token*) { ++popped; });
    }
};
}  // namespace

TEST_F(PoolTest, APoolBuiltWithFiveHoldsFiveAndGrowsByOneWhenPoppedEmpty) {
    GenericPool<Token> pool = Pool(5);
    EXPECT_EQ(pool.Count(), 5);
    EXPECT_EQ(made, 5);
    EXPECT_EQ(pushed, 5) << "the warm-up goes through Push";
    for (int i = 0; i < 5; ++i) EXPECT_NE(pool.Pop(), nullptr);
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(made, 5);
    Token* sixth = pool.Pop();
    EXPECT_EQ(sixth, all.back());
    EXPECT_EQ(made, 6);
    EXPECT_EQ(popped, 6) << "a newly made object is handed out through OnPop too";
}

TEST_F(PoolTest, PushingAThenBIntoAnEmptyPoolStoresBThenAAndHandsOutAFirst) {
    GenericPool<Token> pool = Pool(0);
    // Made directly, not by the pool, so the pool is still empty when a is pushed.
    Token* a = Make();
    Token* b = Make();
    pool.Push(a);
    pool.Push(b);  // one stored object: the drawn index is always 0
    ASSERT_EQ(pool.Count(), 2);
    // After the first push the entries are [a]. The second adds b and swaps it with slot 0, giving
    // [b, a], and Pop then takes a from the end.
    EXPECT_EQ(pool.Entries()[0].Get(), b);
    EXPECT_EQ(pool.Entries()[1].Get(), a);
    EXPECT_EQ(pool.Pop(), a);
    EXPECT_EQ(pool.Pop(), b);
}

TEST_F(PoolTest, EveryPushSwapsIntoARandomSlotAndKeepsEveryObjectOnce) {
    GenericPool<Token> pool = Pool(8);
    std::vector<Token*> out;
    for (int i = 0; i < 8; ++i) out.push_back(pool.Pop());
    // The pop order is random, so both lists are sorted before comparing; equality then shows that
    // no token was lost or handed out twice.
    std::sort(out.begin(), out.end());
    std::vector<Token*> expected = all;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(out, expected);
    // Pushed in creation order, handed out in another order (the seed fixes which).
    for (Token* t : all) pool.Push(t);
    std::vector<Token*> order;
    for (int i = 0; i < 8; ++i) order.push_back(pool.Pop());
    // Compared with the reverse of creation order, because that is what a plain stack without the
    // swap would give.
    EXPECT_NE(order, std::vector<Token*>(all.rbegin(), all.rend()));
}

TEST_F(PoolTest, NoneIsNeverStoredAndDestroyedEntriesAreDroppedByPop) {
    GenericPool<Token> pool = Pool(3);
    pool.Push(nullptr);
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(pushed, 3) << "pushing none runs no callback";
    const int before = made;
    // Two stored objects are destroyed elsewhere; the pool skips them.
    eng::Destroy(&pool.Entries()[2]->Owner());
    eng::Destroy(&pool.Entries()[1]->Owner());
    te.Frames(1);
    // Entries 2 and 1 are gone and lie at the end, so this one Pop drops both and returns entry 0.
    // The pool is left empty without the factory having run; the next Pop has to make a token.
    Token* survivor = pool.Pop();
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(made, before);
    EXPECT_NE(pool.Pop(), nullptr);
    EXPECT_EQ(made, before + 1);
}

TEST(GenericPoolWarmUp, AFactoryThatMakesNothingFirstStopsTheWarmUpAndLaterNonesAreSkipped) {
    sftest::TestEngine te{1};
    struct Case {
        // Needs one entry for each object the pool asks for, here three, since the factory indexes
        // it with a running call number.
        std::vector<bool> yields;  // what each factory call makes
        int calls, stored;
    };
    // A none from the first call ends the warm-up: one call, nothing stored. A none later is just
    // skipped: three calls, two stored.
    for (const Case& c : {Case{{false, true, true}, 1, 0}, Case{{true, false, true}, 3, 2}, Case{{true, true, true}, 3, 3}}) {
        int call = 0;
        std::vector<Token*> keep;
        GenericPool<Token> pool(
            3,
            [&]() -> Token* {
                const bool make = c.yields[static_cast<std::size_t>(call++)];
                if (!make) return nullptr;
                keep.push_back(te->CreateObject("T")->AddComponent<Token>());
                return keep.back();
            },
            nullptr, nullptr);
        EXPECT_EQ(call, c.calls);
        EXPECT_EQ(pool.Count(), c.stored);
    }
}

TEST(PoolHandle, APoolHeldByAnObjectReadsAsNoneOnceTheObjectIsGone) {
    sftest::TestEngine te{1};
    eng::SceneObject* owner = te->CreateObject("Owner");
    // No factory and no callbacks are needed, as this pool starts at zero and is not popped while
    // empty.
    GenericPool<Token> pool(0, nullptr, nullptr, nullptr);
    PoolRef<Token> ref(*owner, pool);
    Token* t = te->CreateObject("T")->AddComponent<Token>();
    ref.Push(t);
    EXPECT_EQ(ref.Count(), 1);
    eng::Destroy(owner);
    te.Frames(1);
    EXPECT_FALSE(ref);
    ref.Push(t);  // no effect, no crash
    EXPECT_EQ(ref.Pop(), nullptr);
    // Still 1 from the first push, so the second one didn't reach the pool although the pool
    // itself is alive.
    EXPECT_EQ(pool.Count(), 1);
}
