/*
 * Checks LocalMediation, which serves remote-config values from a defaults file with an optional
 * override file on top. Until initialization finishes, getters answer with the caller's default;
 * after that they answer from the merged values, and waiting callbacks run. When it finishes
 * depends on the delay: after that many seconds on the manual or thread clock, or at
 * FinishInitialization if the delay is negative.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/sdk/mediation.h"
#include "tests/support/test_engine.h"

using namespace sdk;

namespace {
// Gives each test its own folder with a defaults file. The override path is set but no file is
// made there, so tests that don't write one also cover its absence.
struct MediationFixture : ::testing::Test {
    std::filesystem::path dir = sftest::TempDir("mediation");
    std::filesystem::path defaults = dir / "defaults.json";
    std::filesystem::path override = dir / "override.json";
    void SetUp() override {
        eng::fs::WriteAtomic(defaults, R"({"shop_reward": "500", "fail_v2_timer": "5", "flag": "false", "num": 2.5, "yes": true, "shout": "FALSE",
            "zero": "0", "word": "maybe"})");
    }
    MediationOptions Options(double delay, Scheduler::Mode clock = Scheduler::Mode::Manual) {
        return MediationOptions{delay, clock, defaults, override};
    }
};
}  // namespace

TEST_F(MediationFixture, ValuesComeFromTheDefaultsFileWithTheOverrideOnTop) {
    eng::fs::WriteAtomic(override, R"({"shop_reward": "750", "extra": 3})");
    LocalMediation m(Options(0));
    m.Start();
    // Merging goes key by key: shop_reward comes from the override, fail_v2_timer still from the
    // defaults, and extra exists only in the override.
    EXPECT_EQ(m.GetString("shop_reward", "x"), "750");
    EXPECT_EQ(m.GetString("fail_v2_timer", "x"), "5");
    // JSON numbers are handed out as text when a string is asked for.
    EXPECT_EQ(m.GetString("extra", "x"), "3");
    EXPECT_EQ(m.GetString("num", "x"), "2.5");
    EXPECT_EQ(m.GetString("missing", "fallback"), "fallback");
    EXPECT_TRUE(m.GetBool("yes", false));
    EXPECT_FALSE(m.GetBool("flag", true));
    EXPECT_FALSE(m.GetBool("shout", true));
    EXPECT_FALSE(m.GetBool("zero", true));
    // The number 2.5 counts as true, being other than zero.
    EXPECT_TRUE(m.GetBool("num", false));
    EXPECT_TRUE(m.GetBool("word", true));  // not a boolean: the default
    EXPECT_TRUE(m.GetBool("missing", true));
}

TEST_F(MediationFixture, AMalformedOverrideIsLoggedAndIgnoredWhole) {
    // The first text breaks off after a good value, which must not leak through; the second is
    // valid JSON, but not an object.
    for (const char* bad : {R"({"shop_reward": "900",)", "[1, 2]", "not json"}) {
        eng::fs::WriteAtomic(override, bad);
        eng::LogCapture log;
        LocalMediation m(Options(0));
        m.Start();
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << bad;
        EXPECT_TRUE(log.ContainsSubstring("override.json")) << bad;
        EXPECT_EQ(m.GetString("shop_reward", "x"), "500") << bad;
    }
}

TEST_F(MediationFixture, AnOverrideValueOfTheWrongKindIsSkippedWithAWarning) {
    // A bad value costs only its own key: shop_reward falls back to the default of 500 while the 8
    // beside it still applies.
    eng::fs::WriteAtomic(override, R"({"shop_reward": [1], "fail_v2_timer": "8"})");
    eng::LogCapture log;
    LocalMediation m(Options(0));
    m.Start();
    EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1);
    EXPECT_EQ(m.GetString("shop_reward", "x"), "500");
    EXPECT_EQ(m.GetString("fail_v2_timer", "x"), "8");
}

TEST_F(MediationFixture, TheInitializedNoticeComesAfterTheDelayAndGettersAnswerDefaultsUntilThen) {
    LocalMediation m(Options(0.5));
    int calls = 0;
    m.OnInitialized([&] { ++calls; });
    m.Start();
    EXPECT_FALSE(m.IsInitialized());
    // The file does hold this key, so "d" shows that values stay hidden until initialization.
    EXPECT_EQ(m.GetString("shop_reward", "d"), "d");
    m.Advance(0.49);
    EXPECT_EQ(calls, 0);
    m.Advance(0.01);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.GetString("shop_reward", "d"), "500");
    // Registered late: runs at once.
    m.OnInitialized([&] { ++calls; });
    // No Advance came between, so the late callback ran inside OnInitialized itself.
    EXPECT_EQ(calls, 2);
    m.Advance(10);
    // More time must not run either callback again.
    EXPECT_EQ(calls, 2);
}

TEST_F(MediationFixture, ANegativeDelayWaitsForAnExplicitFinish) {
    LocalMediation m(Options(-1));
    int calls = 0;
    m.OnInitialized([&] { ++calls; });
    m.Start();
    m.Advance(100);
    EXPECT_EQ(calls, 0);
    m.FinishInitialization();
    // A second finish does nothing, so callers needn't track whether it already happened.
    m.FinishInitialization();
    EXPECT_EQ(calls, 1);
}

TEST_F(MediationFixture, TheThreadClockSendsTheNoticeFromItsWorker) {
    LocalMediation m(Options(0.01, Scheduler::Mode::Thread));
    std::atomic<bool> done{false};
    m.OnInitialized([&] { done = true; });
    m.Start();
    // Polls for up to 500 x 10 ms = 5 s and leaves as soon as the notice is in.
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(done);
}

TEST(MediationBuiltIn, TheShippedRemoteConfigHoldsTheFiveKeys) {
    sftest::TestEngine engine(1, {}, SF_ASSETS_DIR);
    LocalMediation m(MediationOptions{0, Scheduler::Mode::Manual, {}, {}});
    m.Start();
    for (const char* key : {"shop_reward", "fail_v2_timer", "fail_v2_skip_interstitial", "bonus_stick_speed",
                            "bonus_continue_skip_interstitial"})
        EXPECT_NE(m.GetString(key, "<none>"), "<none>") << key;
    EXPECT_EQ(m.GetString("shop_reward", ""), "500");
}
