#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/host/halyard.h"
#include "framework/services/analytics_module.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/sdk/sdk.h"
#include "tests/framework/services/services_fixture.h"
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;
using Parameter = AnalyticsModule::Parameter;
using Progression = AnalyticsModule::Progression;
using Checkpoint = AnalyticsModule::Checkpoint;
using Status = AnalyticsModule::OnlineStatus;

namespace {
struct AnalyticsFixture : ::testing::Test {
    sftest::TestEngine engine;
    std::filesystem::path remote = sftest::TempDir("remote") / "remote_config.json";
    svc::StandIns sdk;
    AnalyticsModule* module = nullptr;

    void SetUp() override {
        // Every value is a JSON string, even the numeric ones, so the typed getters have text to
        // convert and the odd spellings exercise that conversion.
        eng::fs::WriteAtomic(remote, R"({"spaced": " 12 ", "half_down": "2.5", "half_up": "3.5", "letters": "abc",
            "comma": "2,5", "upper_true": "TRUE", "yes": "yes", "one": "1", "exp": "1.5e1", "huge": "3e9",
            "shop_reward": "750", "empty": ""})");
        sdk = svc::InstallStandIns(svc::ManualAds(), remote, /*mediationDelay*/ 0.5);
        module = eng::CreateObject("Analytics")->AddComponent<AnalyticsModule>();
        module->Initialize();
    }
    void TearDown() override { sdk::Shutdown(); }
    // Two steps are needed. Advancing by 0.5 uses up exactly the delay given in SetUp, and the
    // frame then lets the module act on the notice. Without the call, the getters keep returning
    // defaults.
    void MediationReady() {
        sdk.mediation->Advance(0.5);
        engine.Frames(1);
    }
    // Needs at least one recorded event, since back() on an empty list is undefined. It returns a
    // copy, so the result stays usable after further events.
    sdk::MemorySink::Event Last() { return sdk.sink->Events().back(); }
    // Checks the type as well as the value: std::get throws if the parameter holds another type
    // than T, so an int32 sent as an int64 fails the test. A missing key records a failure and
    // yields T{}, which lets the remaining checks run.
    template <class T> T Value(const sdk::MemorySink::Event& e, const char* key) {
        const sdk::ParamValue* v = e.Find(key);
        EXPECT_NE(v, nullptr) << key;
        return v ? std::get<T>(*v) : T{};
    }
};
using Keys = std::vector<std::string>;
}  // namespace

TEST(AnalyticsProgression, ReportsTheLevelAsANumberOrAsTextWithItsCheckpoint) {
    struct Case { Progression p; sdk::LevelValue level; sdk::LevelValue score; };
    // Without a checkpoint the level stays a number or plain name; with one it becomes text, so 12
    // with Last(3) gives "12-3". An empty name counts as 0: "0-1" with a checkpoint, the integer 0
    // without. The bare second argument in ("Arena", 9) is a score, not a checkpoint, and
    // monostate means that no score was given.
    const Case cases[] = {
        {Progression(7), std::int32_t{7}, std::monostate{}},
        {Progression("Boss", Checkpoint::Middle(2)), std::string("Boss-2"), std::monostate{}},
        {Progression("", Checkpoint::First(1)), std::string("0-1"), std::monostate{}},
        {Progression(12, Checkpoint::Last(3), 40), std::string("12-3"), std::int32_t{40}},
        {Progression("Arena", 9), std::string("Arena"), std::int32_t{9}},
        {Progression(""), std::int32_t{0}, std::monostate{}},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that output left from one case cannot satisfy the next.
        sdk::LevelValue level, score;
        c.p.GetTarsierLevelAndScore(level, score);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(score, c.score);
    }
    // A plain int must convert implicitly, which is what lets callers write LevelStartedEvent(0).
    // The score is then -1, but hasScore is what tells an absent score from a real one.
    Progression implicitNumber = 5;
    EXPECT_EQ(implicitNumber.level, 5);
    EXPECT_FALSE(implicitNumber.hasScore);
    EXPECT_EQ(implicitNumber.score, -1);
}

TEST_F(AnalyticsFixture, LevelEventsReachTheSdkWithLevelAndScore) {
    module->LevelStartedEvent(0);
    module->LevelCompletedEvent(Progression(3, 120));
    module->LevelFailedEvent("Boss");
    module->LevelSkippedEvent(Progression(4, Checkpoint::First(2)));
    // The false flag suppresses the event, so five calls leave four records.
    module->LevelCompletedEventInternal(9, false);
    auto ev = sdk.sink->Events();
    // An assertion rather than an expectation, because the lines below index up to ev[3].
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].name, "level_started");
    EXPECT_EQ(Value<std::int32_t>(ev[0], "level"), 0);
    EXPECT_EQ(ev[1].name, "level_completed");
    EXPECT_EQ(Value<std::int32_t>(ev[1], "score"), 120);
    EXPECT_EQ(ev[2].name, "level_failed");
    EXPECT_EQ(Value<std::string>(ev[2], "level"), "Boss");
    EXPECT_EQ(ev[3].name, "level_skipped");
    EXPECT_EQ(Value<std::string>(ev[3], "level"), "4-2");
}

TEST_F(AnalyticsFixture, TransactionsNameGainOrSpendAndSendTheAbsoluteAmount) {
    struct Case { std::int64_t amount; const char* name; std::int64_t sent; };
    // The sign picks the name and the amount is sent without it: -250 becomes currency_spent with
    // 250. Zero falls on the spent side. The value 2^40 does not fit in 32 bits, so it shows that
    // amounts stay 64-bit all the way.
    for (const Case& c : {Case{250, "currency_gain", 250}, Case{0, "currency_spent", 0}, Case{-250, "currency_spent", 250},
                          Case{std::int64_t{1} << 40, "currency_gain", std::int64_t{1} << 40}}) {
        module->TransactionEvent("shop", "coin", 3, c.amount, 1000, "buy_Hats", "Cap");
        EXPECT_EQ(Last().name, c.name) << c.amount;
        EXPECT_EQ(Value<std::int64_t>(Last(), "amount"), c.sent) << c.amount;
    }
    // Looks at the event left by the last loop pass. Key order is part of the expectation, because
    // Keys is compared as a vector.
    EXPECT_EQ(Last().Keys(), (Keys{"source", "currency_type", "level", "amount", "final_currency", "type", "item_id"}));
    EXPECT_EQ(Value<std::int32_t>(Last(), "level"), 3);
    EXPECT_EQ(Value<std::int64_t>(Last(), "final_currency"), 1000);
    // An empty item id drops the item_id key altogether instead of sending an empty text.
    module->TransactionEvent("shop", "coin", 3, 500, 1500, "rewarded_ad_coins", "");
    EXPECT_EQ(Last().Keys(), (Keys{"source", "currency_type", "level", "amount", "final_currency", "type"}));
    // The count is taken just before the suppressed call, so the check holds however many events
    // came earlier.
    std::size_t n = sdk.sink->Count();
    module->TransactionEventInternal("shop", "coin", 3, 1, 1, "x", "", false);
    EXPECT_EQ(sdk.sink->Count(), n);
}

TEST_F(AnalyticsFixture, CustomContentAndTutorialEventsFillTheDictionaryInOrder) {
    const std::vector<Parameter> menu = {Parameter("menu", "shop")};
    module->CustomEvent("open_menu", 2, menu);
    EXPECT_EQ(Last().name, "open_menu");
    EXPECT_EQ(Last().Keys(), (Keys{"level", "menu"}));

    // A caller's "level" replaces the module's own, in place.
    const std::vector<Parameter> withLevel = {Parameter("level", "custom"), Parameter("ratio", 0.5)};
    module->CustomEvent("open_menu", 2, withLevel);
    EXPECT_EQ(Last().Keys(), (Keys{"level", "ratio"}));
    EXPECT_EQ(Value<std::string>(Last(), "level"), "custom");
    EXPECT_EQ(Value<double>(Last(), "ratio"), 0.5);

    // With no parameters the event goes out bare: even the level argument 2 is left out.
    module->CustomEvent("bare", 2, {});
    EXPECT_EQ(Last().name, "bare");
    EXPECT_TRUE(Last().params.empty());

    // In the overload with parameters, a count of -1 means none and adds no key. A real count such
    // as 2 is written as unlock_count, after the caller's parameters.
    module->ContentUnlockedEvent("Hats_Cap", -1, 4, menu);
    EXPECT_EQ(Last().Keys(), (Keys{"content", "ingame_level", "menu"}));
    module->ContentUnlockedEvent("Hats_Cap", 2, 4, menu);
    EXPECT_EQ(Last().Keys(), (Keys{"content", "ingame_level", "menu", "unlock_count"}));
    // The overload without parameters behaves differently: it names the key count, sends -1 as it
    // is and omits the in-game level.
    module->ContentUnlockedEvent("Hats_Cap", -1, 4);
    EXPECT_EQ(Last().Keys(), (Keys{"content", "count"}));
    EXPECT_EQ(Value<std::int32_t>(Last(), "count"), -1);

    module->TutorialCompletedEvent(3, menu);
    EXPECT_EQ(Last().name, "tutorial_completed");
    EXPECT_EQ(Last().Keys(), (Keys{"step", "menu"}));
    module->TutorialCompletedEvent("swipe");
    EXPECT_EQ(Value<std::string>(Last(), "step"), "swipe");

    // The cost is sent as a 32-bit absolute value, so -300 arrives as 300.
    module->UpgradePurchasedEvent("armor", 2, 5, "coin", -300, 10);
    EXPECT_EQ(Last().name, "upgrade_purchased");
    EXPECT_EQ(Value<std::int32_t>(Last(), "cost"), 300);
    // A cost beyond 32 bits saturates instead of wrapping to a wrong amount.
    module->UpgradePurchasedEvent("armor", 2, 5, "coin", std::int64_t{5000000000}, 10);
    EXPECT_EQ(Value<std::int32_t>(Last(), "cost"), 2147483647);
}

TEST(AnalyticsExtensions, FillDictionaryWritesAdditionalParametersFirstAndCombineWithAppends) {
    sdk::ParamDict d;
    // An entry already in the dictionary must vanish: the size of 3 below leaves no room for it.
    d.Set("stale", 1);
    const std::vector<Parameter> ps = {Parameter("b", 2), Parameter("a", "caller")};
    // The additional parameters go in first, giving a=1 and c=3.0. Then the list appends b and
    // finds a already present, so it overwrites the value with "caller" but keeps the position.
    // The final order is a, c, b.
    AnalyticsModuleExtensions::FillDictionary(ps, d, Parameter("a", 1), Parameter("c", 3.0));
    ASSERT_EQ(d.Size(), 3u);
    EXPECT_EQ(d.At(0).first, "a");
    EXPECT_EQ(std::get<std::string>(d.At(0).second), "caller");
    EXPECT_EQ(d.At(1).first, "c");
    EXPECT_EQ(d.At(2).first, "b");
    // An empty starting list is allowed, and the extra parameters keep their argument order.
    auto combined = AnalyticsModuleExtensions::CombineWith({}, Parameter("x", 1), Parameter("y", 2));
    ASSERT_EQ(combined.size(), 2u);
    EXPECT_EQ(combined[1].name, "y");
    EXPECT_EQ(AnalyticsModuleExtensions::CombineWith(ps, Parameter("z", 0)).size(), 3u);
}

TEST_F(AnalyticsFixture, RemoteGettersAnswerDefaultsUntilMediationIsReadyAndCacheNothing) {
    EXPECT_EQ(module->RemoteDataStatus(), Status::Pending);
    // This default must not be remembered for the key. If it were, the read after MediationReady
    // would still give 500 instead of 750.
    EXPECT_EQ(module->GetRemoteIntValue("shop_reward", 500), 500);
    EXPECT_EQ(module->GetRemoteStringValue("shop_reward", "d"), "d");
    MediationReady();
    EXPECT_EQ(module->RemoteDataStatus(), Status::Success);
    EXPECT_EQ(module->GetRemoteIntValue("shop_reward", 500), 750);
}

TEST_F(AnalyticsFixture, RemoteNumbersParseInTheInvariantCultureWithHalvesToEven) {
    MediationReady();
    struct IntCase { const char* key; int want; };
    // Outer spaces are ignored and exponents accepted, so "1.5e1" gives 15. Halves go to the even
    // neighbour: 2.5 to 2, 3.5 to 4. Text that is no number, a decimal comma, an empty text and
    // 3e9, which exceeds the int range, all fall back to the default -9.
    for (const IntCase& c : {IntCase{"spaced", 12}, IntCase{"half_down", 2}, IntCase{"half_up", 4}, IntCase{"letters", -9},
                             IntCase{"comma", -9}, IntCase{"exp", 15}, IntCase{"huge", -9}, IntCase{"missing", -9},
                             IntCase{"empty", -9}})
        EXPECT_EQ(module->GetRemoteIntValue(c.key, -9), c.want) << c.key;
    // Float reads of keys cached as texts by the integer reads above.
    EXPECT_FLOAT_EQ(module->GetRemoteFloatValue("half_down", 0), 2.5f);
    // The failed integer read kept the text "2,5", not its default -9, so this read fails on its
    // own and answers with its own default 7.
    EXPECT_FLOAT_EQ(module->GetRemoteFloatValue("comma", 7), 7.0f);
    EXPECT_FLOAT_EQ(module->GetRemoteFloatValue("spaced", 0), 12.0f);
    // A missing key stored the default as a number: other getters convert that.
    EXPECT_EQ(module->GetRemoteStringValue("missing", "x"), "-9");
    // The stored -9 is non-zero and therefore reads as true, overriding the false default.
    EXPECT_TRUE(module->GetRemoteBoolValue("missing", false));
    EXPECT_FLOAT_EQ(module->GetRemoteFloatValue("fresh_float", 2.5f), 2.5f);
    EXPECT_EQ(module->GetRemoteIntValue("fresh_float", 0), 2);  // the stored float 2.5 rounds to even
    EXPECT_EQ(module->GetRemoteStringValue("fresh_float", ""), "2.5");
}

TEST_F(AnalyticsFixture, RemoteBoolsFromTextAcceptTrueInAnyCaseOrOne) {
    MediationReady();
    // Reading as a string first caches the value as text, so the bool read below has to convert
    // that text.
    EXPECT_EQ(module->GetRemoteStringValue("upper_true", ""), "TRUE");
    EXPECT_TRUE(module->GetRemoteBoolValue("upper_true", false));
    EXPECT_EQ(module->GetRemoteStringValue("yes", ""), "yes");
    // Present but unrecognised text means false. The default of true applies only when there is no
    // value, so it is not used here.
    EXPECT_FALSE(module->GetRemoteBoolValue("yes", true));
    EXPECT_EQ(module->GetRemoteStringValue("one", ""), "1");
    EXPECT_TRUE(module->GetRemoteBoolValue("one", false));
    // First read as a bool: stored as one, and its text is the runtime's.
    EXPECT_FALSE(module->GetRemoteBoolValue("absent_bool", false));
    EXPECT_EQ(module->GetRemoteStringValue("absent_bool", ""), "False");
    // A stored bool does not convert to a number, so the integer getter returns its own default.
    EXPECT_EQ(module->GetRemoteIntValue("absent_bool", 4), 4);
}

TEST_F(AnalyticsFixture, ARemoteValueIsFetchedOncePerRunEvenWhenTheSourceChanges) {
    MediationReady();
    EXPECT_EQ(module->GetRemoteIntValue("shop_reward", 0), 750);
    eng::fs::WriteAtomic(remote, R"({"shop_reward": "1"})");
    auto other = svc::InstallStandIns(svc::ManualAds(), remote, 0);
    other.mediation->Start();
    EXPECT_EQ(module->GetRemoteIntValue("shop_reward", 0), 750);
}

TEST(AnalyticsStartUp, AnSdkThatThrowsIsLoggedAndRemoteValuesStayDefaultsForTheRun) {
    sftest::TestEngine engine;
    auto remote = sftest::TempDir("remote") / "remote_config.json";
    eng::fs::WriteAtomic(remote, R"({"shop_reward": "750"})");
    auto publisher = std::make_unique<svc::ThrowingPublisher>();
    // The raw pointer is taken before ownership moves to the SDK and is used only before Shutdown.
    svc::ThrowingPublisher* fake = publisher.get();
    auto mediation = std::make_unique<sdk::LocalMediation>(sdk::MediationOptions{0, sdk::Scheduler::Mode::Manual, remote, {}});
    mediation->Start();  // ready: only the throwing start-up keeps remote data away
    sdk::Install(std::move(publisher), std::move(mediation));

    // Capturing starts before Initialize so that the start-up exception is counted.
    eng::LogCapture log;
    auto* module = eng::CreateObject("Analytics")->AddComponent<AnalyticsModule>();
    module->Initialize();
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
    EXPECT_TRUE(log.ContainsSubstring("no network"));
    // Mediation is already ready, so these frames give a notice every chance to arrive. The status
    // must stay Pending all the same.
    engine.Frames(3);
    EXPECT_EQ(module->RemoteDataStatus(), Status::Pending);
    EXPECT_EQ(module->GetRemoteIntValue("shop_reward", 500), 500);
    // Events still go to the SDK; a throwing event call is logged, not thrown.
    module->LevelStartedEvent(0);
    EXPECT_EQ(fake->levelStarted, 1);
    module->LevelFailedEvent(0);
    // The count is cumulative: one exception from start-up and one from the failed level event.
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 2);
    sdk::Shutdown();
}

TEST(AnalyticsStartUp, TheMediationNoticeFromAnotherThreadTakesEffectOnTheMainThread) {
    sftest::TestEngine engine;
    auto remote = sftest::TempDir("remote") / "remote_config.json";
    eng::fs::WriteAtomic(remote, R"({"shop_reward": "750"})");
    auto publisher = std::make_unique<sdk::Tarsier>(sdk::TarsierOptions{svc::ManualAds(), std::make_shared<sdk::MemorySink>()});
    auto mediation = std::make_unique<sdk::LocalMediation>(sdk::MediationOptions{0.01, sdk::Scheduler::Mode::Thread, remote, {}});
    sdk::LocalMediation* m = mediation.get();
    sdk::Install(std::move(publisher), std::move(mediation));
    auto* module = eng::CreateObject("Analytics")->AddComponent<AnalyticsModule>();
    module->Initialize();
    // Waits at most 500 times 10 ms, about five seconds, and runs no frames meanwhile. The
    // assertion after it separates a mediation that never became ready from a module that missed
    // the notice.
    for (int i = 0; i < 500 && !m->IsInitialized(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(m->IsInitialized());
    // One frame on the main thread is enough for the module to take up a notice raised on the
    // other thread.
    engine.Frames(1);
    EXPECT_EQ(module->RemoteDataStatus(), Status::Success);
    EXPECT_EQ(module->GetRemoteIntValue("shop_reward", 500), 750);
    sdk::Shutdown();
}

// A headless run on a fresh data folder with the default stand-ins: the analytics file
// ends up with the level's start and end, level 0, and the remote values arrive with the
// frames.
TEST(AnalyticsHeadlessRun, WritesLevelStartedAndCompletedLinesForLevelZero) {
    sdk::Shutdown();  // the defaults, made fresh for this data folder
    std::filesystem::path data = sftest::TempDir("fresh-data");
    {
        svc::Host host(svc::MakeAssets(svc::kMinimalHost, R"({"shop_reward": "650"})"), "", data);
        host.engine->AddSubsystem(std::make_unique<sdk::SdkSubsystem>());
        host.Frames(2);
        AnalyticsModule* analytics = Halyard::Analytics();
        ASSERT_NE(analytics, nullptr);
        // Two frames are well short of the half-second mediation delay, so remote data cannot have
        // arrived yet.
        EXPECT_EQ(analytics->RemoteDataStatus(), Status::Pending);
        const int level = eng::Prefs::GetInt("Level_No", 0);  // fresh folder: 0
        analytics->LevelStartedEvent(level);
        host.Frames(120);  // two seconds: mediation reported after half of one
        EXPECT_EQ(analytics->RemoteDataStatus(), Status::Success);
        EXPECT_EQ(analytics->GetRemoteIntValue("shop_reward", 500), 650);
        analytics->LevelCompletedEvent(level);
        host.Frames(2);
    }
    // The host has already left its scope here, and the SDK is shut down as well before the file
    // is opened for reading.
    sdk::Shutdown();
    std::ifstream in(data / "analytics.jsonl");
    std::vector<nlohmann::json> lines;
    // Each line must be a complete JSON document, since parse throws on anything else.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "level_started");
    EXPECT_EQ(lines[0]["params"], nlohmann::json({{"level", 0}}));
    EXPECT_EQ(lines[1]["event"], "level_completed");
    EXPECT_EQ(lines[1]["params"]["level"], 0);
    // Needed besides the comparison above, because the JSON library treats 0 and 0.0 as equal.
    EXPECT_TRUE(lines[1]["params"]["level"].is_number_integer());
}
