/*
 * Runs five scene components in a small engine and checks what they do to the scene: UI panels
 * shifted clear of screen insets and an ad banner, folder children moved out to scene roots, a
 * scrolling texture offset, scattered animator starts and a frame rate label. In many tests a
 * component is added to a switched-off object, set up, and then started by switching the object
 * on, because startup works from the values it finds. Many expected numbers follow from the frame
 * count and length, or from the screen size, that the test gives.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "framework/host/halyard.h"
#include "framework/services/ads_module.h"
#include "framework/util/animator_start_time_randomizer.h"
#include "framework/util/fps_display.h"
#include "framework/util/hierarchy_folder_object.h"
#include "framework/util/material_texture_offset_animator.h"
#include "framework/util/notch_compensator.h"
#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

using eng::Vector2;
using eng::Vector3;

namespace {

// ---- NotchCompensator ----

// A host with the UI module and, on request, an ads module; one canvas in the scene
// with two top and two bottom panels and the compensator.
const char* kHostWithAds = R"({"name": "Halyard",
  "components": [{"type": "Halyard", "uiModule": "#ui", "adsModule": "#ads"}],
  "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]},
               {"id": "ads", "name": "Ads", "components": [{"type": "AdsModule"}]}]})";
const char* kHostWithoutAds = R"({"name": "Halyard", "components": [{"type": "Halyard", "uiModule": "#ui"}],
  "children": [{"id": "ui", "name": "UI", "components": [{"type": "UIModule"}]}]})";

// Boots an engine with the framework host from files in a temporary folder. The order in the
// constructor counts: types are registered and files written before the engine is made, and the
// startup hook is in place before Boot().
struct NotchHost {
    NotchHost(bool withAds, int height, float dpi, eng::Rect safe) {
        eng::ui::RegisterUiTypes();
        HalyardNamespace::RegisterFrameworkTypes();
        assets = sftest::TempDir("notch-assets");
        std::filesystem::create_directories(assets / "blueprints");
        std::filesystem::create_directories(assets / "data");
        std::ofstream(assets / "blueprints" / "Halyard.json") << (withAds ? kHostWithAds : kHostWithoutAds);
        std::ofstream(assets / "data" / "AdsConfiguration.json") << R"({"type": "AdsConfiguration", "fields": {}})";
        e = std::make_unique<sftest::TestEngine>(1, std::filesystem::path{}, assets);
        eng::Screen::Set(1080, height, dpi, safe);  // the engine starts on its configured screen
        Halyard::InstallStartupHook(**e);
        (*e)->Boot();
        (*e)->CreateEmptyScene("Notch");
        e->Frames(1);
    }
    // The engine and its scene go first, while the assets they use still exist. Resources is
    // cleared as well because it's reached statically and could carry its entries into the next
    // test.
    ~NotchHost() {
        e.reset();
        eng::Resources::Clear();
    }

    // X is 7 rather than 0, so a test can tell that the compensator left it alone.
    eng::ui::UiRect* Panel(const char* name, float y) {
        eng::SceneObject* o = (*e)->CreateObject(name);
        auto* rt = o->AddComponent<eng::ui::UiRect>();
        rt->SetAnchorOffset(Vector2(7, y));
        return rt;
    }
    // Fills the lists while the object is off, because switching it on makes the component go
    // through them. With a reference of 1080, a distance converts as pixels * 1080 / screen
    // height.
    NotchCompensator* Compensator(std::vector<eng::ui::UiRect*> top, std::vector<eng::ui::UiRect*> bottom) {
        eng::SceneObject* o = (*e)->CreateObject("Notch");
        o->SetActive(false);
        auto* n = o->AddComponent<NotchCompensator>();
        n->referenceResolution = 1080;
        for (auto* p : top) n->topPanels.emplace_back(p);
        for (auto* p : bottom) n->bottomPanels.emplace_back(p);
        o->SetActive(true);
        e->Frames(1);  // before its first frame it places the panels
        return n;
    }
    // Needs a host made with ads. The calls hand the module a notice that a banner appeared or
    // went; the compensator learns of it through the module, so the frame has to run before panels
    // are read.
    void ShowBanner(bool visible) {
        auto* ads = Halyard::Ads();
        ASSERT_NE(ads, nullptr);
        visible ? ads->TarsierBannerShown("banner") : ads->TarsierBannerHidden("banner");
        e->Frames(1);  // the ads module takes the notice up in its frame
    }

    std::filesystem::path assets;
    std::unique_ptr<sftest::TestEngine> e;
};

float Y(const eng::ui::UiRect* rt) { return rt->AnchorOffset().y; }

}  // namespace

TEST(NotchCompensator, TopPanelsMoveDownBelowATopInsetAndPanelsAlreadyLowerStay) {
    // 2400 pixels high, the safe area ending 100 pixels below the top edge.
    NotchHost host(false, 2400, 420, eng::Rect{0, 0, 1080, 2300});
    auto* atTop = host.Panel("AtTop", 0);
    auto* slightlyLower = host.Panel("SlightlyLower", -20);
    auto* lower = host.Panel("Lower", -100);
    auto* bottom = host.Panel("Bottom", 0);
    host.Compensator({atTop, slightlyLower, lower}, {bottom});
    // The inset is 100 * 1080 / 2400 = 45 units. The panels at 0 and -20 are above that line and
    // go to it; the one at -100 is already below.
    EXPECT_FLOAT_EQ(Y(atTop), -45);
    EXPECT_FLOAT_EQ(Y(slightlyLower), -45);
    EXPECT_FLOAT_EQ(Y(lower), -100);
    EXPECT_FLOAT_EQ(atTop->AnchorOffset().x, 7);  // X unchanged
    EXPECT_FLOAT_EQ(Y(bottom), 0);                    // no bottom inset: nothing to move
}

TEST(NotchCompensator, ABannerAtTheBottomLiftsBottomPanelsAndLeavesHigherOnes) {
    // 1080 x 2400 at 400 dpi: the banner is 150 pixels high. No insets.
    NotchHost host(true, 2400, 400, eng::Rect{0, 0, 1080, 2400});
    auto* low = host.Panel("Low", 0);
    auto* high = host.Panel("High", 100);
    auto* top = host.Panel("Top", 0);
    host.Compensator({top}, {low, high});
    EXPECT_FLOAT_EQ(Y(low), 0);
    host.ShowBanner(true);
    ASSERT_FLOAT_EQ(Halyard::Ads()->BannerAdHeightInPixels(), 150);
    // 150 pixels are 150 * 1080 / 2400 = 67.5 units. A panel is raised to that height, not by it,
    // so the one at 100 stays.
    EXPECT_FLOAT_EQ(Y(low), 67.5f);
    EXPECT_FLOAT_EQ(Y(high), 100);
    EXPECT_FLOAT_EQ(Y(top), 0);
    host.ShowBanner(false);
    EXPECT_FLOAT_EQ(Y(low), 67.5f);  // panels never move back
}

TEST(NotchCompensator, ABannerAtTheTopPushesTopPanelsDownByItsHeightAndTheInset) {
    NotchHost host(true, 2400, 400, eng::Rect{0, 0, 1080, 2300});
    auto* top = host.Panel("Top", 0);
    host.Compensator({top}, {});
    EXPECT_FLOAT_EQ(Y(top), -45);
    Halyard::Ads()->ShowBannerAd(false);  // moves the banner to the top edge
    host.ShowBanner(true);
    ASSERT_FALSE(Halyard::Ads()->BannerAdAtBottom());
    // Inset and banner together are 250 pixels, or 112.5 units from the top edge. The panel at -45
    // goes to -112.5; the inset it had already cleared isn't added a second time.
    EXPECT_FLOAT_EQ(Y(top), -1080.0f * (100 + 150) / 2400);
}

TEST(NotchCompensator, SwitchedOffAndOnItStillFollowsTheBanner) {
    NotchHost host(true, 2400, 400, eng::Rect{0, 0, 1080, 2400});
    auto* low = host.Panel("Low", 0);
    NotchCompensator* n = host.Compensator({}, {low});
    // If switching off dropped the link to the banner's changes and switching on didn't restore
    // it, `low` would stay at 0.
    n->Owner().SetActive(false);
    n->Owner().SetActive(true);
    host.ShowBanner(true);
    EXPECT_FLOAT_EQ(Y(low), 67.5f);
}

TEST(NotchCompensator, DropsUnassignedPanelsWhenCreatedAndWarnsOncePerRefreshForADestroyedOne) {
    // Leaves 50 pixels at the bottom and 2400 - 2300 = 100 at the top, so both lists have an inset
    // to deal with.
    NotchHost host(false, 2400, 420, eng::Rect{0, 50, 1080, 2250});
    auto* top = host.Panel("Top", 0);
    auto* bottom = host.Panel("Bottom", 0);
    eng::SceneObject* o = (*host.e)->CreateObject("Notch");
    o->SetActive(false);
    auto* n = o->AddComponent<NotchCompensator>();
    // The empty reference comes first in one list and last in the other, so dropping is checked at
    // both ends.
    n->topPanels = {eng::Ref<eng::ui::UiRect>(), eng::Ref<eng::ui::UiRect>(top)};
    n->bottomPanels = {eng::Ref<eng::ui::UiRect>(bottom), eng::Ref<eng::ui::UiRect>()};
    o->SetActive(true);
    EXPECT_EQ(n->topPanels.size(), 1u);
    EXPECT_EQ(n->bottomPanels.size(), 1u);

    eng::Destroy(&top->Owner());
    eng::Destroy(&bottom->Owner());
    // Lets the destruction take effect ahead of the log capture, so what's counted is the output
    // of the one Refresh() below.
    host.e->Frames(1);
    eng::LogCapture log;
    n->Refresh();
    EXPECT_EQ(log.Count("Unassigned top panel in Notch Compensator!"), 1);
    EXPECT_EQ(log.Count("Unassigned bottom panel in Notch Compensator!"), 1);
}

// ---- HierarchyFolderObject ----

namespace {

// Builds folders to flatten and looks the results up in the scene. The engine member is created
// before the constructor body registers the types.
struct Folder : ::testing::Test {
    Folder() { RegisterUtil(); }
    static void RegisterUtil() { HalyardNamespace::RegisterFrameworkTypes(); }

    // A folder at (10, 0, 0) with `n` children "C0".."Cn-1" at local x = i, built
    // inactive so the test sets the component up first.
    eng::SceneObject* Make(int n, HierarchyFolderObject::Execution when, int groupSize,
                           HierarchyFolderObject::ActiveState state = HierarchyFolderObject::ActiveState::DontChange) {
        eng::SceneObject* f = e->CreateObject("Props");
        f->SetActive(false);
        f->GetTransform().SetPosition(Vector3(10, 0, 0));
        for (int i = 0; i < n; ++i) {
            eng::SceneObject* c = e->CreateObject("C" + std::to_string(i));
            c->GetTransform().SetParent(&f->GetTransform(), false);
            // Local to a folder at x = 10, so child i stands at world x = 10 + i, which must
            // survive the move.
            c->GetTransform().SetLocalPosition(Vector3(static_cast<float>(i), 0, 0));
        }
        auto* h = f->AddComponent<HierarchyFolderObject>();
        h->ExecutionTime = when;
        h->GroupSize = groupSize;
        h->ChildrenActiveState = state;
        return f;
    }
    std::vector<std::string> Names(const eng::Transform& t) {
        std::vector<std::string> out;
        for (int i = 0; i < t.ChildCount(); ++i) out.push_back(t.GetChild(i)->Owner().Name());
        return out;
    }
    // Keeps the scene's root order. The new groups carry the folder's name, so looking up "Props"
    // returns the folder as well as its groups.
    std::vector<eng::SceneObject*> Roots(const char* name) {
        std::vector<eng::SceneObject*> out;
        for (auto& r : e->ActiveScene()->Roots())
            if (r->Name() == name) out.push_back(r.get());
        return out;
    }

    sftest::TestEngine e;
};

}  // namespace

TEST_F(Folder, SevenChildrenInGroupsOfThreeFillThreeNewRootsFromTheLastChildOn) {
    eng::SceneObject* f = Make(7, HierarchyFolderObject::Execution::OnAwake, 3);
    // Switching on is enough to flatten with OnAwake. Seven in threes gives 3 + 3 + 1, counted
    // from the end: C6 to C4, C3 to C1, then C0.
    f->SetActive(true);
    EXPECT_EQ(f->GetTransform().ChildCount(), 0);
    std::vector<eng::SceneObject*> groups = Roots("Props");
    ASSERT_EQ(groups.size(), 4u);  // the emptied folder and three groups
    EXPECT_EQ(groups[0], f);
    EXPECT_EQ(Names(groups[1]->GetTransform()), (std::vector<std::string>{"C6", "C5", "C4"}));
    EXPECT_EQ(Names(groups[2]->GetTransform()), (std::vector<std::string>{"C3", "C2", "C1"}));
    EXPECT_EQ(Names(groups[3]->GetTransform()), (std::vector<std::string>{"C0"}));
    // World placement kept, and the children run as before.
    eng::Transform* c5 = groups[1]->GetTransform().GetChild(1);
    EXPECT_FLOAT_EQ(c5->Position().x, 15);
    EXPECT_TRUE(c5->Owner().ActiveInTree());
    e.Frames(1);
    EXPECT_EQ(f->GetComponent<HierarchyFolderObject>(), nullptr);  // removed itself
}

TEST_F(Folder, BelowGroupsOfTwoTheChildrenBecomeSceneRootsInPlace) {
    // Group sizes 0 and 1 both mean no group objects: the children themselves become roots.
    // AtBuildTime also flattens when the object is switched on here.
    for (int groupSize : {0, 1}) {
        SCOPED_TRACE(groupSize);
        eng::SceneObject* f = Make(3, HierarchyFolderObject::Execution::AtBuildTime, groupSize);
        f->SetActive(true);
        EXPECT_EQ(f->GetTransform().ChildCount(), 0);
        for (const char* n : {"C0", "C1", "C2"}) {
            std::vector<eng::SceneObject*> r = Roots(n);
            ASSERT_FALSE(r.empty());
            // The digit in the name is the child's local x: "C2" must be at 10 + 2 = 12.
            EXPECT_FLOAT_EQ(r.back()->GetTransform().Position().x, 10.0f + static_cast<float>(n[1] - '0'));
        }
        for (auto& r : e->ActiveScene()->Roots()) eng::Destroy(r.get());
        e.Frames(1);
    }
}

TEST_F(Folder, SetsTheChildrensActiveFlagsAsAskedBeforeMovingThem) {
    using S = HierarchyFolderObject::ActiveState;
    // InheritFromActiveInTree turns what the child effectively was into its own flag: under a
    // switched-off folder C0 was on by itself but inactive in the tree, so it ends up off.
    struct Case { S state; bool folderActive; bool expectC0, expectC1; };
    // C1 starts switched off.
    const Case cases[] = {
        {S::DontChange, true, true, false},
        {S::True, true, true, true},
        {S::False, true, false, false},
        {S::InheritFromActiveInTree, true, true, false},
        {S::InheritFromActiveInTree, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        eng::SceneObject* f = Make(2, HierarchyFolderObject::Execution::ViaScript, 0, c.state);
        f->GetTransform().GetChild(1)->Owner().SetActive(false);
        f->SetActive(c.folderActive);
        auto* h = f->GetComponent<HierarchyFolderObject>();
        // Taken before Flatten(), because afterwards the folder has no children to ask.
        eng::SceneObject* c0 = &f->GetTransform().GetChild(0)->Owner();
        eng::SceneObject* c1 = &f->GetTransform().GetChild(1)->Owner();
        h->Flatten();
        EXPECT_EQ(c0->ActiveSelf(), c.expectC0);
        EXPECT_EQ(c1->ActiveSelf(), c.expectC1);
        EXPECT_EQ(c0->GetTransform().Parent(), nullptr);
        // The children are no longer under the folder, so destroying it wouldn't take them along.
        eng::Destroy(f);
        eng::Destroy(c0);
        eng::Destroy(c1);
        e.Frames(1);
    }
}

TEST_F(Folder, ViaScriptWaitsForFlattenAndAFolderWithoutChildrenStaysAsItIs) {
    eng::SceneObject* f = Make(2, HierarchyFolderObject::Execution::ViaScript, 3);
    f->SetActive(true);
    e.Frames(1);
    ASSERT_NE(f->GetComponent<HierarchyFolderObject>(), nullptr);
    EXPECT_EQ(f->GetTransform().ChildCount(), 2);
    f->GetComponent<HierarchyFolderObject>()->Flatten();
    EXPECT_EQ(f->GetTransform().ChildCount(), 0);
    // Counted after the first call, which moved the children into a group root, so the comparison
    // catches an empty group made by the second.
    const std::size_t roots = e->ActiveScene()->Roots().size();
    f->GetComponent<HierarchyFolderObject>()->Flatten();  // nothing left to move
    EXPECT_EQ(e->ActiveScene()->Roots().size(), roots);
}

// ---- MaterialTextureOffsetAnimator ----

TEST(MaterialTextureOffsetAnimator, ScrollsTheRenderersOwnMaterialFromZeroWithoutWrapping) {
    sftest::TestEngine e;
    eng::RegisterRenderAssets();
    HalyardNamespace::RegisterFrameworkTypes();
    eng::Resources::Add("Water", std::make_unique<eng::Material>("Transparent"));
    auto shared = eng::Resources::Load<eng::Material>("Water");
    ASSERT_TRUE(shared);
    // A starting value other than zero, so that an offset continued from the material would show
    // up in the results.
    shared->SetTextureOffset(eng::Material::kMainTex, Vector2(0.3f, 0.3f));
    eng::SceneObject* o = e->CreateObject("Water");
    o->SetActive(false);
    auto* r = o->AddComponent<eng::MeshDrawer>();
    r->SetSharedMaterial(shared);
    auto* a = o->AddComponent<MaterialTextureOffsetAnimator>();
    a->properties = {{"_MainTex", Vector2(0.5f, -0.25f)}, {"_DetailTex", Vector2(0, 1)}};
    o->SetActive(true);
    e.Frames(1, 0.25f);
    EXPECT_NEAR(a->Offset(0).x, 0.125f, 1e-5);  // from (0, 0), not from what the material held
    EXPECT_NEAR(a->Offset(0).y, -0.0625f, 1e-5);
    // 17 frames of 0.25 seconds make 4.25 seconds: 4.25 * 0.5 = 2.125 for the first property and
    // 4.25 * 1 = 4.25 for the second.
    e.Frames(16, 0.25f);
    EXPECT_NEAR(a->Offset(0).x, 2.125f, 1e-4);  // past 1: never wrapped
    EXPECT_NEAR(a->Offset(1).y, 4.25f, 1e-4);
    eng::Material* own = a->AnimatedMaterial();
    ASSERT_NE(own, nullptr);
    // The animator must work on a copy; otherwise other renderers with the shared material would
    // scroll along.
    EXPECT_NE(own, shared.Get());
    EXPECT_EQ(own->GetTextureOffset(eng::Material::kMainTex), a->Offset(0));
    EXPECT_EQ(own->GetTextureOffset(eng::Material::PropertyToId("_DetailTex")), a->Offset(1));
    EXPECT_EQ(shared->GetTextureOffset(eng::Material::kMainTex), Vector2(0.3f, 0.3f));
    shared->SetTextureOffset(eng::Material::kMainTex, Vector2(0, 0));
}

TEST(MaterialTextureOffsetAnimator, WithoutPropertiesRemovesItself) {
    sftest::TestEngine e;
    HalyardNamespace::RegisterFrameworkTypes();
    eng::SceneObject* o = e->CreateObject("Plain");
    o->SetActive(false);
    o->AddComponent<MaterialTextureOffsetAnimator>()->properties.clear();
    o->SetActive(true);
    e.Frames(1);
    EXPECT_EQ(o->GetComponent<MaterialTextureOffsetAnimator>(), nullptr);
}

// ---- AnimatorStartTimeRandomizer ----

TEST(AnimatorStartTimeRandomizer, StartsEachAnimatorAtItsOwnPointOfTheCycleAndSpeed) {
    // A fixed seed makes the six random starts and speeds the same in each run, so the spread
    // checked at the end doesn't vary.
    sftest::TestEngine e(5);
    eng::RegisterAnimationTypes();
    eng::AnimationSystem::Install(*e);
    HalyardNamespace::RegisterFrameworkTypes();
    // The layers last 2 and 4 seconds, so an equal normalized time means different seconds: 0.5 is
    // 1 second into Idle and 2 into Breathe.
    auto asset = eng::Loader::AssetFromJson(R"({"type": "AnimatorController", "fields": {"layers": [
        {"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle", "length": 2, "loop": true}]},
        {"name": "Upper", "defaultState": "Breathe", "states": [{"name": "Breathe", "length": 4, "loop": true}]}]}})",
                                            "Idle.json");
    auto* controller = dynamic_cast<eng::AnimatorController*>(asset.get());
    ASSERT_NE(controller, nullptr);
    std::vector<eng::Animator*> animators;
    for (int i = 0; i < 6; ++i) {
        eng::SceneObject* o = e->CreateObject("Idle" + std::to_string(i));
        auto* a = o->AddComponent<eng::Animator>();
        a->SetController(eng::Ref<eng::AnimatorController>(controller));
        auto* r = o->AddComponent<AnimatorStartTimeRandomizer>();
        r->speedMin = 0.8f;
        r->speedMax = 1.2f;
        animators.push_back(a);
    }
    e.Frames(1, 0.0f);  // before the first frame, no time passes
    std::vector<float> times;
    for (eng::Animator* a : animators) {
        EXPECT_GE(a->speed, 0.8f);
        EXPECT_LE(a->speed, 1.2f);
        const float base = a->GetCurrentStateInfo(0).normalizedTime;
        EXPECT_GE(base, 0.0f);
        EXPECT_LE(base, 1.0f);
        EXPECT_TRUE(a->GetCurrentStateInfo(0).IsName("Idle"));
        EXPECT_TRUE(a->GetCurrentStateInfo(1).IsName("Breathe"));
        EXPECT_FLOAT_EQ(a->GetCurrentStateInfo(1).normalizedTime, base);  // both layers alike
        times.push_back(base);
    }
    // Sorting puts the earliest and latest start at the ends; they must lie more than a tenth of a
    // cycle apart.
    std::sort(times.begin(), times.end());
    EXPECT_LT(times.front() + 0.1f, times.back());  // not all in step
}

// ---- FPSDisplay ----

namespace {

struct Fps : ::testing::Test {
    Fps() {
        eng::ui::RegisterUiTypes();
        HalyardNamespace::RegisterFrameworkTypes();
        eng::SceneObject* o = e->CreateObject("FPS");
        o->SetActive(false);
        o->AddComponent<eng::ui::UiRect>();
        label = o->AddComponent<eng::ui::TextLabel>();
        // Blue isn't in the colour lists used below, so an untouched text can be told from a
        // coloured one.
        label->SetColor(eng::Color(0, 0, 1, 1));
        display = o->AddComponent<FPSDisplay>();
        o->SetActive(true);
    }
    void FramesAt(int n, float fps) { e.Frames(n, 1.0f / fps); }

    sftest::TestEngine e;
    eng::ui::TextLabel* label = nullptr;
    FPSDisplay* display = nullptr;
};

}  // namespace

TEST_F(Fps, ASteadySixtyFramesASecondReadsSixtyAfterOneSecondAndClimbsBeforeIt) {
    // The average divides by 60 slots even while some are still empty: 30 * 60 / 60 = 30.
    FramesAt(30, 60);  // 30 of the 60 slots written
    EXPECT_EQ(label->Text(), "30");
    FramesAt(30, 60);
    EXPECT_EQ(label->Text(), "60");
    FramesAt(120, 60);
    EXPECT_EQ(label->Text(), "60");
}

TEST_F(Fps, RatesAboveNinetyNineShowNinetyNine) {
    // 60 frames fill the 60 slots, so the average is the full 150; the cap applies to the text,
    // not to Average().
    FramesAt(60, 150);
    EXPECT_EQ(display->Average(), 150);
    EXPECT_EQ(label->Text(), "99");
}

TEST_F(Fps, TheFirstThresholdReachedInListOrderColoursTheTextAndNoMatchKeepsTheColour) {
    const eng::Color green(0, 1, 0, 1), yellow(1, 1, 0, 1);
    // The list is searched from the front. At 30 the 55 isn't reached and the 25 is, giving
    // yellow; at 60 the first entry already fits, so yellow doesn't get its turn.
    display->fpsColors = {{green, 55}, {yellow, 25}};
    FramesAt(10, 60);  // average 10: no threshold reached
    EXPECT_EQ(label->GetColor(), eng::Color(0, 0, 1, 1));
    FramesAt(20, 60);  // 30
    EXPECT_EQ(label->GetColor(), yellow);
    FramesAt(30, 60);  // 60
    EXPECT_EQ(label->GetColor(), green);
    display->fpsColors = {{yellow, 0}, {green, 55}};  // order, not the best match, decides
    FramesAt(1, 60);
    EXPECT_EQ(label->GetColor(), yellow);
}
