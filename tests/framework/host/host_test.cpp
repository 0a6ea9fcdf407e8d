/*
 * Boots the framework host from small blueprints written to a temporary folder, then checks the
 * modules it creates, the version it records, the configurations it hands out and how it drives
 * animations. Host sets up an engine the way a game start does, with the startup hook in place
 * before the boot. The singleton tests need no host and use the bare test engine with a probe that
 * counts level-closed events. Two small job types stand in for real animations, one ending only on
 * completion and one never ending.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "framework/animation/animation_module.h"
#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "framework/ui/ui_module.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/tween/tween.h"
#include "platform/tween/tweens.h"

#include <cmath>
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;

namespace {
// A small assets folder with a host blueprint of our own.
std::filesystem::path MakeAssets(const std::string& halyardJson, bool withAdsConfig = false) {
    auto dir = sftest::TempDir("assets");
    std::filesystem::create_directories(dir / "blueprints");
    std::filesystem::create_directories(dir / "data");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and is complete before an engine reads it.
    std::ofstream(dir / "blueprints" / "Halyard.json") << halyardJson;
    if (withAdsConfig) std::ofstream(dir / "data" / "AdsConfiguration.json") << R"({"type": "AdsConfiguration", "fields": {"InterstitialAdCooldown": 12}})";
    return dir;
}

// Names only a UI module, so any other module found after the boot was created by the host itself.
const char* kMinimalHost = R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui"}],
  "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]}]})";

const char* kFullHost = R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui", "adsModule": "#ads"}],
  "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]},
               {"id": "ads", "name": "Ads", "components": [{"type": "AdsModule"}]}]})";

// Boots a host on the given assets. The types are registered before the engine is built and the
// hook is installed before Boot, because the blueprint is turned into objects during the boot.
struct Host {
    explicit Host(const std::filesystem::path& assets, std::filesystem::path data = {}, std::string version = "1.2.3") {
        HalyardNamespace::RegisterFrameworkTypes();
        eng::EngineConfig c;
        c.assetsDir = assets;
        // An empty path gives each host its own fresh data folder. Passing the same folder to two
        // hosts makes the second one a later run of the same game.
        c.dataDir = data.empty() ? sftest::TempDir("data") : data;
        c.version = std::move(version);
        engine = std::make_unique<eng::Engine>(c);
        Halyard::InstallStartupHook(*engine);
        engine->Boot();
    }
    std::unique_ptr<eng::Engine> engine;
};

struct Probe : SingletonBehaviour<Probe> {
    int closed = 0;
    void OnLevelClosed() override { ++closed; }
};
}  // namespace

TEST(Halyard, CreatesMissingModulesAsRootsThatSurviveSceneLoads) {
    Host h(MakeAssets(kMinimalHost));
    ASSERT_NE(Halyard::Instance(), nullptr);
    ASSERT_NE(Halyard::Analytics(), nullptr);
    ASSERT_NE(Halyard::Animation(), nullptr);
    ASSERT_NE(Halyard::Audio(), nullptr);
    ASSERT_NE(Halyard::UI(), nullptr);
    // Ads and Shop are not filled in when the blueprint lacks them, unlike the modules above, so
    // code that uses them has to expect null.
    EXPECT_EQ(Halyard::Ads(), nullptr);
    EXPECT_EQ(Halyard::Shop(), nullptr);
    for (const char* name : {"Analytics", "Animation", "Audio", "UI"}) {
        eng::SceneObject* o = h.engine->FindByName(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_EQ(o->Parent(), nullptr) << name << " is detached";
        EXPECT_EQ(o->GetScene(), h.engine->PersistentScene()) << name;
    }
    EXPECT_EQ(Halyard::Analytics()->Owner().Name(), "Analytics");
    EXPECT_TRUE(Halyard::Analytics()->Initialized());
    EXPECT_EQ(Halyard::Instance()->Owner().GetScene(), h.engine->PersistentScene());
    // The scene change must leave the host and its modules alone, because they live in the
    // persistent scene.
    h.engine->CreateEmptyScene("Next");
    EXPECT_NE(Halyard::UI(), nullptr);
    EXPECT_NE(Halyard::Instance(), nullptr);
}

TEST(Halyard, RecordsTheVersionOnTheFirstRunAndWritesNothingWhenItIsUnchanged) {
    auto assets = MakeAssets(kMinimalHost);
    auto data = sftest::TempDir("data");
    {
        Host h(assets, data, "2.0");
        // "0.0" is the previous version reported when no earlier run has stored one.
        EXPECT_EQ(Halyard::Session().previousVersion, "0.0");
        EXPECT_EQ(Halyard::Session().currentVersion, "2.0");
        EXPECT_EQ(eng::Prefs::GetString(Halyard::PREFS_GAME_VERSION), "2.0");
        EXPECT_TRUE(eng::fs::Exists(data / "prefs.json")) << "saved at once";
    }
    // Both timestamps are read after the host's block has ended, so a write during shutdown would
    // be noticed as well as one during the boot.
    auto before = std::filesystem::last_write_time(data / "prefs.json");
    {
        Host h(assets, data, "2.0");
        EXPECT_EQ(Halyard::Session().previousVersion, "2.0");
        EXPECT_FALSE(eng::Prefs::Dirty());
    }
    EXPECT_EQ(std::filesystem::last_write_time(data / "prefs.json"), before);
}

TEST(Halyard, HandsItsModulesTheirConfigurationBeforeItsFirstFrame) {
    Host h(MakeAssets(kFullHost, /*ads config*/ true));
    ASSERT_NE(Halyard::Ads(), nullptr);
    // Still null after the boot: the configuration is handed over in the first tick, so nothing
    // may count on it earlier.
    EXPECT_EQ(Halyard::Ads()->Configuration(), nullptr);
    h.engine->Tick(0.016f);
    ASSERT_NE(Halyard::Ads()->Configuration(), nullptr);
    EXPECT_EQ(Halyard::Ads()->Configuration()->InterstitialAdCooldown, 12);
}

TEST(Halyard, AMissingBlueprintIsOneErrorAndNoHost) {
    eng::LogCapture log;
    Host h(sftest::TempDir("empty-assets"));
    EXPECT_EQ(Halyard::Instance(), nullptr);
    EXPECT_TRUE(log.Contains("The \"Halyard\" blueprint could not be loaded; the framework is not running"));
}

TEST(SingletonBehaviour, TheSecondInstanceLosesItsComponentAtTheEndOfTheFrame) {
    sftest::TestEngine e;
    Probe* first = e->CreateObject("A")->AddComponent<Probe>();
    eng::SceneObject* bo = e->CreateObject("B");
    Probe* second = bo->AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), first);
    eng::Ref<Probe> rs(second);
    // The surplus component is alive until the frame ends, although Instance already answers with
    // the first one.
    EXPECT_TRUE(rs != nullptr);
    e.Frames(1);
    EXPECT_TRUE(rs == nullptr);
    EXPECT_NE(bo->GetTransform().Owner().Name(), "") << "its object stays";
    std::size_t count = 0;
    // The registry holds singletons of every type, and its entries can read null once destroyed,
    // so both the null check and the cast are needed to count live probes.
    for (auto& r : SingletonBehaviour<>::Registered()) count += r.Get() != nullptr && dynamic_cast<Probe*>(r.Get()) != nullptr;
    EXPECT_EQ(count, 1u);
    SingletonBehaviour<>::TriggerLevelClosed();
    EXPECT_EQ(first->closed, 1);
}

TEST(SingletonBehaviour, TheNextSceneInstanceTakesOverAfterTheOldOneIsDestroyed) {
    sftest::TestEngine e;
    e->CreateObject("A")->AddComponent<Probe>();
    // The first probe is not in the persistent scene, so it goes with its scene and Instance falls
    // back to null instead of keeping a dead pointer.
    e->CreateEmptyScene("Next");
    EXPECT_EQ(Probe::Instance(), nullptr);
    Probe* next = e->CreateObject("B")->AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance(), next);
}

namespace {
// Runs until it is given an infinite time step, which is how a job is told to complete at once.
// Only then does it write 1 and return false to end, so a value of 1 proves that the job was
// completed and not merely dropped.
struct HoldJob final : IAnimationJob {
    float* value = nullptr;
    eng::Ref<eng::SceneObject> target;
    bool Execute(float dt) override {
        if (std::isinf(dt)) *value = 1;
        return !std::isinf(dt);
    }
    bool CheckAnimatedObject(const void* o) const override { return o == target.Raw(); }
    bool IsValid() const override { return target != nullptr; }
    void Clear() override { target.Reset(); }
};
}  // namespace

TEST(Halyard, LevelClosedCompletesEveryAnimationJobAndKillsEveryTween) {
    Host h(MakeAssets(kMinimalHost));
    eng::Tweens::Install(*h.engine);
    h.engine->Tick(0.016f);
    float done = 0, tweened = 0;
    auto& job = AnimationSystem<HoldJob>::NewAnimation();
    job.value = &done;
    job.target = eng::Ref<eng::SceneObject>(h.engine->CreateObject("Faded"));
    eng::Tween::To([&] { return tweened; }, [&](float v) { tweened = v; }, 10.0f, 1.0f);
    h.engine->Tick(0.1f);
    float mid = tweened;
    EXPECT_GT(mid, 0.0f);
    SingletonBehaviour<>::TriggerLevelClosed();
    EXPECT_EQ(done, 1.0f);
    EXPECT_EQ(AnimationSystem<HoldJob>::Get()->RunningCount(), 0u);
    // One more tick shows that the tween is gone: the value neither moves on from mid nor jumps to
    // its end value.
    h.engine->Tick(0.1f);
    EXPECT_EQ(tweened, mid) << "killed without completing";
}

namespace {
// Adds up the time it is given and never finishes by itself. Clear drops the output pointer, and
// Execute checks it because a job may run before or without one being set.
struct CountJob final : IAnimationJob {
    float total = 0;
    float* out = nullptr;
    bool Execute(float dt) override {
        total += dt;
        if (out) *out = total;
        return true;
    }
    bool CheckAnimatedObject(const void*) const override { return false; }
    bool IsValid() const override { return true; }
    void Clear() override { total = 0; out = nullptr; }
};
}  // namespace

TEST(Halyard, AnimationJobsAdvanceEveryFrameOnUnscaledTime) {
    Host h(MakeAssets(kMinimalHost));
    float seen = 0;
    AnimationSystem<CountJob>::NewAnimation().out = &seen;
    // At scale 0 scaled time stands still, so three frames of 0.1 s can only add up to 0.3 if the
    // jobs get unscaled time. The scale is global and is put back for the tests that follow.
    eng::Time::SetScale(0);
    h.engine->RunFrames(3, 0.1f);
    eng::Time::SetScale(1);
    EXPECT_NEAR(seen, 0.3f, 1e-5f);
    // The job never ends and points at a local variable, so it has to be stopped before that
    // variable goes out of scope.
    AnimationSystem<CountJob>::StopAllAnimations(false);
}
