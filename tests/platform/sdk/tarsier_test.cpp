/*
 * Calls the event methods of Tarsier and reads what reached a MemorySink. Each call becomes a
 * named event with its values as parameters, where number and text levels keep their type and a
 * value not given leaves no key. Events must also be independent of the dictionary they were sent
 * from, since callers reuse it.
 */
#include <gtest/gtest.h>

#include "platform/sdk/tarsier.h"

using namespace sdk;

namespace {
struct TarsierFixture : ::testing::Test {
    // Must stay above tarsier: members are initialized in order of declaration, and tarsier's
    // initializer passes this sink on.
    std::shared_ptr<MemorySink> sink = std::make_shared<MemorySink>();
    // The manual clock keeps ad timing under the test's control; these tests never advance it.
    Tarsier tarsier{TarsierOptions{AdNetworkConfig{.clock = Scheduler::Mode::Manual}, sink}};
    // Needs at least one event. It returns a copy, so a pointer got from Last().Find(...) is good
    // only until the end of that full expression.
    MemorySink::Event Last() { return sink->Events().back(); }
};
}  // namespace

TEST_F(TarsierFixture, LevelCallsUseTheirOwnNamesAndKeepATextLevelAText) {
    // The empty second argument means no score, so the event holds the key "level" alone.
    tarsier.LevelStarted(std::int32_t{0}, {});
    tarsier.LevelFailed(std::string("Boss-2"), std::int32_t{7});
    tarsier.LevelCompleted(std::int32_t{3}, std::int32_t{120});
    tarsier.LevelSkipped(std::string("12-3"), {});
    auto ev = sink->Events();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].name, "level_started");
    EXPECT_EQ(ev[0].Keys(), std::vector<std::string>{"level"});
    EXPECT_EQ(std::get<std::int32_t>(*ev[0].Find("level")), 0);
    EXPECT_EQ(ev[1].name, "level_failed");
    EXPECT_EQ(std::get<std::string>(*ev[1].Find("level")), "Boss-2");
    EXPECT_EQ(std::get<std::int32_t>(*ev[1].Find("score")), 7);
    EXPECT_EQ(ev[2].name, "level_completed");
    EXPECT_EQ(ev[3].name, "level_skipped");
    EXPECT_EQ(ev[3].Find("score"), nullptr);
}

TEST_F(TarsierFixture, TutorialUpgradeContentAndLoggedEventsCarryTheirValues) {
    tarsier.TutorialCompleted(std::int32_t{2});
    EXPECT_EQ(Last().name, "tutorial_completed");
    EXPECT_EQ(std::get<std::int32_t>(*Last().Find("step")), 2);

    tarsier.UpgradePurchased("armor", 3, 250);
    EXPECT_EQ(Last().name, "upgrade_purchased");
    EXPECT_EQ(Last().Keys(), (std::vector<std::string>{"upgrade", "upgrade_level", "cost"}));

    // A negative count is passed on as it is, neither clamped nor dropped.
    tarsier.ContentUnlocked("Hats_Cap", -1);
    EXPECT_EQ(Last().name, "content_unlocked");
    EXPECT_EQ(std::get<std::int32_t>(*Last().Find("count")), -1);

    ParamDict d;
    d.Set("menu", "shop");
    tarsier.LogEvent("open_menu", d);
    d.Clear();  // the caller reuses its dictionary: what was sent stays sent
    d.Set("other", 1);
    EXPECT_EQ(Last().name, "open_menu");
    EXPECT_EQ(std::get<std::string>(*Last().Find("menu")), "shop");
    EXPECT_EQ(Last().Find("other"), nullptr);

    // The overload without a dictionary sends an event with no parameters at all.
    tarsier.LogEvent("bare");
    EXPECT_EQ(Last().name, "bare");
    EXPECT_TRUE(Last().params.empty());
}
