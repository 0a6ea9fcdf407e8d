/*
 * Pins down when component hooks run by letting a probe write each call into one global log, which
 * the tests compare with an exact sequence. Frames advance only when a test asks for them, so a
 * test can look at the log before, between and after them. Tests clear the log after their setup
 * to keep only the calls they are about. The last ones cover what outlives a scene change and
 * state that lives and dies with an engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
// Shared by all probes in the process, so the fixture has to clear it or one test would see
// another's entries.
std::vector<std::string> g_log;

struct Probe : Component {
    // The placeholder marks hooks that ran before the test could set a tag.
    std::string tag = "?";
    void OnCreated() override { g_log.push_back(tag + ".created"); }
    void OnActivated() override { g_log.push_back(tag + ".activated"); }
    void OnStart() override { g_log.push_back(tag + ".start"); }
    void OnUpdate() override { g_log.push_back(tag + ".update"); }
    void OnAfterUpdate() override { g_log.push_back(tag + ".late"); }
    void OnDeactivated() override { g_log.push_back(tag + ".deactivated"); }
    void OnDestroyed() override { g_log.push_back(tag + ".destroyed"); }
    void Fields(Archive& ar) override { Field(ar, "tag", tag); }
};

// Logs exactly as Probe does; being a type of its own lets it be registered with a different
// execution order.
struct EarlyProbe : Probe {};

struct Quiet : Component {};

Probe* AddProbe(SceneObject* o, const std::string& tag) {
    auto* p = o->AddComponent<Probe>();
    p->tag = tag;
    return p;
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterComponent<Probe>("Probe");
        // Lower numbers run earlier: -10 puts this type ahead of Probe, which is registered
        // without an order.
        RegisterComponent<EarlyProbe>("EarlyProbe", -10);
        g_log.clear();
    }
    sftest::TestEngine e;
};
}  // namespace

TEST_F(Lifecycle, CreatedAndActivatedRunInsideAddComponentThenStartBeforeTheFirstUpdate) {
    SceneObject* o = e->CreateObject("O");
    AddProbe(o, "a");
    EXPECT_EQ(g_log, (std::vector<std::string>{"?.created", "?.activated"})) << "tag is set after AddComponent returns";
    g_log.clear();
    e.Frames(2);
    // Start appears once, in the first frame, while update and late repeat in both.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.start", "a.update", "a.late", "a.update", "a.late"}));
}

TEST_F(Lifecycle, InactiveObjectsAreCreatedAtTheirFirstActivation) {
    SceneObject* o = e->CreateObject("O");
    // Deactivating before the probe is added holds back its hooks, so the tag is already "a" when
    // they run, not "?" as above.
    o->SetActive(false);
    AddProbe(o, "a");
    EXPECT_TRUE(g_log.empty());
    o->SetActive(true);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.created", "a.activated"}));
}

TEST_F(Lifecycle, ExecutionOrderPutsEarlyTypesFirstThenActivationOrder) {
    SceneObject* o = e->CreateObject("O");
    AddProbe(o, "late1");
    auto* early = o->AddComponent<EarlyProbe>();
    early->tag = "early";
    AddProbe(o, "late2");
    e.Frames(1);
    // Drops the first frame with its start calls, leaving one steady frame to compare.
    g_log.clear();
    e.Frames(1);
    std::vector<std::string> updates;
    for (auto& l : g_log)
        if (l.ends_with(".update")) updates.push_back(l);
    EXPECT_EQ(updates, (std::vector<std::string>{"early.update", "late1.update", "late2.update"}));
}

TEST_F(Lifecycle, DeactivationStopsUpdatesAndReactivationResumesWithoutASecondStart) {
    SceneObject* o = e->CreateObject("O");
    AddProbe(o, "a");
    e.Frames(1);
    g_log.clear();
    o->SetActive(false);
    e.Frames(1);
    o->SetActive(true);
    e.Frames(1);
    // No "a.start" after the reactivation: it ran in the first frame and is not repeated. The
    // frame spent inactive adds nothing either.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.deactivated", "a.activated", "a.update", "a.late"}));
}

TEST_F(Lifecycle, DisablingAComponentStopsItsUpdateOnly) {
    SceneObject* o = e->CreateObject("O");
    Probe* p = AddProbe(o, "a");
    e.Frames(1);
    g_log.clear();
    p->SetEnabled(false);
    e.Frames(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.deactivated"}));
    // Only the component was switched off; its object stays active.
    EXPECT_TRUE(o->ActiveInTree());
}

TEST_F(Lifecycle, DestroyRunsDeactivatedThenDestroyedAtTheEndOfTheFrame) {
    SceneObject* o = e->CreateObject("O");
    AddProbe(o, "a");
    e.Frames(1);
    g_log.clear();
    e->Destroy(o);
    // Destroy only marks the object here; its hooks wait for the next frame to finish.
    EXPECT_TRUE(g_log.empty());
    e.Frames(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.update", "a.late", "a.deactivated", "a.destroyed"}))
        << "a destroyed object still updates in the frame it was destroyed";
}

TEST_F(Lifecycle, ClonedHierarchiesRunCreatedParentFirst) {
    SceneObject* bp = e->CreateObject("Blueprint");
    bp->SetActive(false);
    AddProbe(bp, "root");
    SceneObject* child = e->CreateObject("Child");
    // Parented before its probe is added, so the child is already inactive through its parent and
    // its hooks stay quiet.
    child->GetTransform().SetParent(&bp->GetTransform());
    AddProbe(child, "child");
    g_log.clear();
    SceneObject* copy = e->Clone(*bp);
    EXPECT_TRUE(g_log.empty()) << "an inactive blueprint's clone is inactive";
    copy->SetActive(true);
    // The order goes object by object: the root is both created and activated before the child is
    // created.
    EXPECT_EQ(g_log, (std::vector<std::string>{"root.created", "root.activated", "child.created", "child.activated"}));
}

TEST_F(Lifecycle, ComponentsWithoutAnUpdateHookStayOutOfTheFrameLoop) {
    RegisterComponent<Quiet>("Quiet");
    // The hook bits tell the engine which calls a type takes part in; a type overriding none has
    // no bits set.
    EXPECT_EQ(EnsureType<Quiet>().hooks, 0u);
    EXPECT_NE(EnsureType<Probe>().hooks & kHookUpdate, 0u);
}

TEST_F(Lifecycle, SceneLoadIsDeferredAndPersistentObjectsSurviveIt) {
    SceneObject* keep = e->CreateObject("Keep");
    e->KeepAcrossLoads(keep);
    SceneObject* gone = e->CreateObject("Gone");
    // A Ref turns null once its object is destroyed, so the test can ask about "gone" without
    // touching a pointer that may dangle.
    Ref<SceneObject> rk(keep), rg(gone);
    Scene* changed = nullptr;
    struct Listener {
        Scene** out;
        void OnChanged(Scene* s) { *out = s; }
    } listener{&changed};
    e->activeSceneChanged += Callback<void(Scene*)>::Bind<&Listener::OnChanged>(&listener);
    // No frame is run between this call and the checks, so the change of scene and its event must
    // be complete when it returns.
    e->CreateEmptyScene("Next");
    EXPECT_TRUE(rk != nullptr);
    EXPECT_TRUE(rg == nullptr);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->Name(), "Next");
    EXPECT_EQ(keep->GetScene(), e->PersistentScene());
}

namespace {
// Counts live instances, which shows both late construction and destruction.
struct Counted {
    static inline int alive = 0;
    int value = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
}  // namespace

TEST(EngineOwnedState, EachEngineHasItsOwnMadeOnFirstUseAndGoneWithIt) {
    {
        sftest::TestEngine first;
        eng::PerEngine<Counted>().value = 7;
        // The free function and the engine's own accessor must reach the same object, so only one
        // instance is alive.
        EXPECT_EQ(&eng::PerEngine<Counted>(), &first->Owned<Counted>());
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0) << "destroyed with its engine";
    sftest::TestEngine second;
    // The 7 stored under the first engine must not carry over.
    EXPECT_EQ(eng::PerEngine<Counted>().value, 0) << "a later engine starts from nothing";
    EXPECT_EQ(Counted::alive, 1);
}
