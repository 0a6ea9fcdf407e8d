/*
 * Loads scenes from small JSON files in a temporary directory and checks when the switch happens.
 * Scenes::Load only records a request: the running frame finishes on the old scene, then its
 * objects go, the new ones are created and activeSceneChanged fires. Objects marked to be kept
 * survive this together with their routines.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/engine.h"
#include "tests/support/test_engine.h"

using namespace eng;

namespace {
struct Counter : Component {
    int ticks = 0;
    Routine Count() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
};

std::filesystem::path TwoScenes() {
    auto dir = sftest::TempDir("scenes");
    std::filesystem::create_directories(dir / "scenes");
    // The order of the names gives the build indices: First is 0 and Second is 1.
    std::ofstream(dir / "build.json") << R"({"scenes": ["First", "Second"]})";
    std::ofstream(dir / "scenes" / "First.json") << R"({"objects": [{"name": "Old"}]})";
    std::ofstream(dir / "scenes" / "Second.json") << R"({"objects": [{"name": "Main Camera", "tag": "MainCamera"}, {"name": "New"}]})";
    return dir;
}
}  // namespace

TEST(SceneLoad, BootsSceneZeroThenLoadsByIndexOrNameAtTheEndOfTheFrame) {
    sftest::TestEngine e(1, {}, TwoScenes());
    ASSERT_TRUE(e->Boot());
    EXPECT_EQ(e->ActiveScene()->Name(), "First");
    EXPECT_EQ(e->ActiveScene()->BuildIndex(), 0);
    EXPECT_EQ(Scenes::NameAt(1), "Second");
    // A Ref can still be asked after the load has destroyed the object; a raw pointer would
    // dangle.
    Ref<SceneObject> old(e->FindByName("Old"));
    Scenes::Load(1);
    EXPECT_TRUE(old != nullptr) << "code after the load request still sees the old scene";
    EXPECT_EQ(e->ActiveScene()->Name(), "First");
    e.Frames(1);
    EXPECT_TRUE(old == nullptr);
    EXPECT_EQ(e->ActiveScene()->Name(), "Second");
    EXPECT_NE(e->FindByName("New"), nullptr);
    Scenes::Load("First");
    e.Frames(1);
    EXPECT_EQ(e->ActiveScene()->BuildIndex(), 0);
}

TEST(SceneLoad, TheChangeEventComesAfterTheOldObjectsAreGoneAndTheNewCameraExists) {
    sftest::TestEngine e(1, {}, TwoScenes());
    e->Boot();
    Ref<SceneObject> old(e->FindByName("Old"));
    struct Watch {
        Ref<SceneObject>* old;
        // Both flags start false, so the test also fails if the event doesn't come.
        bool oldGone = false, camera = false;
        void OnChange(Scene*) {
            oldGone = *old == nullptr;
            std::vector<SceneObject*> cams;
            Engine::Current()->FindWithTag("MainCamera", cams);
            camera = !cams.empty();
        }
    } watch{&old};
    // Subscribing after Boot means that only the requested load can set the flags.
    e->activeSceneChanged += Callback<void(Scene*)>::Bind<&Watch::OnChange>(&watch);
    Scenes::Load(1);
    e.Frames(1);
    EXPECT_TRUE(watch.oldGone);
    EXPECT_TRUE(watch.camera);
}

TEST(SceneLoad, RoutinesOnPersistentObjectsGoOnAcrossLoads) {
    sftest::TestEngine e(1, {}, TwoScenes());
    e->Boot();
    SceneObject* keep = e->CreateObject("Module");
    e->KeepAcrossLoads(keep);
    auto* c = keep->AddComponent<Counter>();
    RoutineHandle h = c->StartRoutine(c->Count());
    Scenes::Load(1);
    e.Frames(3);
    EXPECT_TRUE(h.IsRunning());
    // One tick at the start plus one in each of three frames, the loading frame included, gives 4.
    EXPECT_EQ(c->ticks, 4);
}

TEST(SceneLoad, NewObjectsGoToTheActiveSceneNotThePersistentOne) {
    sftest::TestEngine e(1, {}, TwoScenes());
    e->Boot();
    SceneObject* o = e->CreateObject("Fresh");
    EXPECT_EQ(o->GetScene(), e->ActiveScene());
}
