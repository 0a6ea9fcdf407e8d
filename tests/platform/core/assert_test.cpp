// The assert tier: broken invariants reach the assert handler instead of reading through nothing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/core/assert.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {

// What the handler was told, copied into strings so it can be read after the throw.
struct Heard {
    std::string condition, message, file;
    int line = 0;
};
Heard g_heard;

// Records the failure and throws, so the test goes on after it.
void Record(const char* condition, const char* message, const char* file, int line) {
    g_heard = {condition, message, file, line};
    // The exception leaves the failed assert at once, so the code behind it does not run and
    // EXPECT_THROW can catch it.
    throw std::runtime_error(message);
}

class Asserts : public ::testing::Test {
protected:
    void SetUp() override {
        // This style runs the death test in a freshly started copy of the test program, which
        // matters when threads may be running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        g_heard = {};
        previous = SetAssertHandler(&Record);
    }
    void TearDown() override { SetAssertHandler(previous); }
    AssertHandler previous = nullptr;
};

// Each one it destroys leaves another to destroy: a cascade that never ends.
struct Hydra : Component {
    void OnDestroyed() override {
        SceneObject* next = Engine::Current()->CreateObject("Hydra");
        next->AddComponent<Hydra>();
        Engine::Current()->Destroy(next);
    }
};

TEST_F(Asserts, AReplacedHandlerHearsTheConditionTheMessageAndThePlace) {
    // Must stay directly above the assert, because the expected line is worked out from this one.
    const int line = __LINE__ + 1;
    EXPECT_THROW(SF_ASSERT(1 + 1 == 3, "arithmetic is broken"), std::runtime_error);
    EXPECT_EQ(g_heard.condition, "1 + 1 == 3");
    EXPECT_EQ(g_heard.message, "arithmetic is broken");
    EXPECT_NE(g_heard.file.find("assert_test.cpp"), std::string::npos);
    EXPECT_EQ(g_heard.line, line);
    SF_ASSERT(2 + 2 == 4, "never heard");
    // The assert that held did not call the handler, so the earlier message is still there.
    EXPECT_EQ(g_heard.message, "arithmetic is broken");
}

TEST_F(Asserts, DereferencingAHandleWhoseObjectIsGoneAsserts) {
    sftest::TestEngine e;
    SceneObject* o = e->CreateObject("Doomed");
    Ref<SceneObject> ref(o);
    EXPECT_EQ((*ref).Name(), "Doomed");
    e->Destroy(o);
    e.Frames(1);
    // The handle outlives its object, and dereferencing it now has to fail before the missing
    // object is touched.
    EXPECT_THROW((void)*ref, std::runtime_error);
    EXPECT_EQ(g_heard.message, "dereferenced a handle whose object is gone");
}

TEST_F(Asserts, MakingObjectsWithoutARunningEngineAsserts) {
    // An engine left running by another test would let CreateObject succeed, so this is checked
    // first.
    ASSERT_EQ(Engine::Current(), nullptr);
    EXPECT_THROW(CreateObject("Orphan"), std::runtime_error);
    EXPECT_EQ(g_heard.message, "objects are made inside a running engine");
}

TEST_F(Asserts, TheDefaultHandlerLogsTheFailureAndAborts) {
    SetAssertHandler(nullptr);
    EXPECT_DEATH(SF_ASSERT(false, "the default handler speaks"), "Assertion failed: the default handler speaks");
}

TEST_F(Asserts, AHandlerThatReturnsStillStopsTheProgram) {
    // This handler neither throws nor aborts, so the end of the program has to come from the
    // assert itself.
    SetAssertHandler([](const char*, const char*, const char*, int) {});
    EXPECT_DEATH(SF_ASSERT(false, "returned"), "");
}

TEST_F(Asserts, DestructionThatKeepsDestroyingForSixtyFourRoundsAsserts) {
    // Record would throw out of the statement, and a death test counts an exception as a failure.
    // The engine is built inside the statement so that the endless cascade stays in the child
    // process.
    SetAssertHandler(nullptr);
    RegisterComponent<Hydra>("Hydra");
    EXPECT_DEATH(
        {
            sftest::TestEngine e;
            SceneObject* o = e->CreateObject("Hydra");
            o->AddComponent<Hydra>();
            e->Destroy(o);
            e.Frames(1);
        },
        "destroyed hooks kept destroying more objects for 64 rounds");
}

}  // namespace
