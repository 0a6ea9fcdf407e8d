/*
 * Checks how UI elements appear and disappear through two kinds of handler: a canvas group that
 * fades, and an animation player that runs named clips. The first fixture ties two elements to one
 * canvas holder, which switches the canvas object on with the first visible element and off after
 * the last. The second builds a fresh element with no canvas for each case. Time moves only
 * through host.Frames, at 60 frames a second, so each expected state follows from a frame count. A
 * last test pins the element types' values, names and groups.
 */
#include <gtest/gtest.h>

#include "framework/ui/ui_element.h"
#include "platform/animation/animation.h"
#include "platform/ui/ui.h"
#include "tests/framework/ui/ui_fixture.h"

using namespace HalyardNamespace;
using eng::SceneObject;
using eng::ui::CanvasGroup;

namespace {

// Two canvas-group elements on one canvas, built in code beside the host.
struct CanvasElements : ::testing::Test {
    uitest::UiHost host;
    SceneObject* canvas = nullptr;
    CanvasGroup* groupA = nullptr;
    CanvasGroup* groupB = nullptr;
    UIElement a, b;
    std::unique_ptr<UIElementCanvas> holder;

    void SetUp() override {
        canvas = eng::CreateObject("TestCanvas");
        canvas->AddComponent<eng::ui::Canvas>();
        groupA = Child("A")->AddComponent<CanvasGroup>();
        groupB = Child("B")->AddComponent<CanvasGroup>();
        // The holder receives the addresses of these two members, so they are filled in before it
        // is made and stay in place for the whole test.
        a = UIElement(UIElementType::TotalCoinsText, groupA);
        b = UIElement(UIElementType::Progressbar, groupB);
        holder = std::make_unique<UIElementCanvas>(canvas->GetComponent<eng::ui::Canvas>(), std::vector<UIElement*>{&a, &b});
        // Runs after the holder exists, since it links the element to it. It also hides the
        // element, so tests start with everything switched off.
        a.Initialize(holder.get());
        b.Initialize(holder.get());
    }
    SceneObject* Child(const char* name) {
        SceneObject* o = eng::CreateObject(name);
        o->GetTransform().SetParent(&canvas->GetTransform());
        o->AddComponent<eng::ui::UiRect>();
        return o;
    }
    SceneObject& ObjA() { return groupA->Owner(); }
};

}  // namespace

TEST_F(CanvasElements, InitializeHidesEveryElementAndSwitchesTheCanvasOff) {
    EXPECT_FALSE(a.IsVisible());
    EXPECT_FALSE(ObjA().ActiveSelf());
    EXPECT_FALSE(canvas->ActiveSelf());
    EXPECT_EQ(a.CanvasHolder(), holder.get());
}

TEST_F(CanvasElements, ShowFadesInOverAQuarterSecondAndBlocksRaysFromTheStart) {
    // The negative value gives a fade of 0.25 s here. For the clip elements further down, the same
    // value leaves the clip at its own speed.
    a.Show(-0.25f);
    EXPECT_TRUE(a.IsVisible());
    EXPECT_TRUE(ObjA().ActiveSelf());
    EXPECT_TRUE(canvas->ActiveSelf());
    EXPECT_FLOAT_EQ(groupA->Alpha(), 0);
    EXPECT_TRUE(groupA->BlocksRaycasts());
    host.Frames(6);  // 0.1 s
    // 0.1 s of 0.25 s is 0.4 of the way. The ten frames after it bring the total to 16, about 0.27
    // s, just past the end.
    EXPECT_NEAR(groupA->Alpha(), 0.4f, 0.02f);
    host.Frames(10);
    EXPECT_FLOAT_EQ(groupA->Alpha(), 1);
}

TEST_F(CanvasElements, HideFadesOutStopsRaysAtOnceAndSwitchesOffAfterTheFade) {
    a.Show(0);
    EXPECT_FLOAT_EQ(groupA->Alpha(), 1);
    a.Hide(-0.25f);
    EXPECT_FLOAT_EQ(groupA->Alpha(), 1);
    // Rays stop while the element is still fully opaque, so a fading element takes no more
    // touches.
    EXPECT_FALSE(groupA->BlocksRaycasts());
    host.Frames(6);
    EXPECT_NEAR(groupA->Alpha(), 0.6f, 0.02f);
    EXPECT_TRUE(ObjA().ActiveSelf());
    EXPECT_TRUE(canvas->ActiveSelf());
    host.Frames(10);
    EXPECT_FLOAT_EQ(groupA->Alpha(), 0);
    EXPECT_FALSE(ObjA().ActiveSelf());
    EXPECT_FALSE(canvas->ActiveSelf()) << "the last visible element takes its canvas with it, after the same delay";
}

TEST_F(CanvasElements, HideAtOnceKeepsTheAlphaAndShowAtOnceSetsItFull) {
    a.Show(0);
    // 0.7 is a value neither path sets, which shows that hiding at once leaves the alpha alone and
    // that showing at once must write 1 itself.
    groupA->SetAlpha(0.7f);
    a.Hide(0);
    EXPECT_FALSE(ObjA().ActiveSelf());
    EXPECT_FLOAT_EQ(groupA->Alpha(), 0.7f);
    a.Show(0);
    EXPECT_FLOAT_EQ(groupA->Alpha(), 1);
}

TEST_F(CanvasElements, ShowDuringAFadeOutCancelsTheSwitchOffAndFadesInFromZero) {
    a.Show(0);
    a.Hide(-0.25f);
    host.Frames(6);
    // The switch-off is still 0.15 s away at this point. The 30 frames below run 0.5 s, well past
    // it, so a switch-off left pending would turn the object off.
    a.Show(-0.25f);
    EXPECT_FLOAT_EQ(groupA->Alpha(), 0);
    host.Frames(30);
    EXPECT_TRUE(ObjA().ActiveSelf());
    EXPECT_TRUE(canvas->ActiveSelf());
    EXPECT_FLOAT_EQ(groupA->Alpha(), 1);
}

TEST_F(CanvasElements, RepeatingTheCurrentStateIsIgnored) {
    a.Show(-0.25f);
    host.Frames(6);
    const float alpha = groupA->Alpha();
    a.Show(-0.25f);  // a second show during the fade does not restart it
    // The alpha is near 0.4 by now. A restarted fade would put it back to 0 at once, so no further
    // frame is needed to tell.
    EXPECT_FLOAT_EQ(groupA->Alpha(), alpha);
}

TEST_F(CanvasElements, TheCanvasStaysOnWhileAnyOfItsElementsShows) {
    a.Show(0);
    b.Show(0);
    a.Hide(-0.25f);
    host.Frames(30);
    EXPECT_FALSE(ObjA().ActiveSelf());
    EXPECT_TRUE(canvas->ActiveSelf());
    b.Hide(0.5f);
    // 24 frames are 0.4 s of the 0.5 s asked, so the canvas is still on. Eight more make about
    // 0.53 s and it is off.
    host.Frames(24);
    EXPECT_TRUE(canvas->ActiveSelf());
    host.Frames(8);
    EXPECT_FALSE(canvas->ActiveSelf());
}

namespace {

// An element whose handler is a legacy clip player with a 0.5 s show and a 0.4 s hide clip.
struct ClipElement : ::testing::Test {
    uitest::UiHost host;
    SceneObject* object = nullptr;
    eng::Animation* anim = nullptr;

    // Each call makes a new object and points object and anim at it, so a loop has to finish with
    // one element before making the next.
    UIElement Make(std::string show, std::string hide) {
        object = eng::CreateObject("Clips");
        anim = object->AddComponent<eng::Animation>();
        // With automatic play off, a clip found playing was started by the element.
        anim->playAutomatically = false;
        anim->unscaledTime = true;
        for (auto [name, length] : {std::pair{"In", 0.5f}, std::pair{"Out", 0.4f}}) {
            eng::AnimationClip c;
            c.name = name;
            c.length = length;
            anim->clips.push_back(c);
        }
        UIElement e(UIElementType::LoadingBar1, anim, std::move(show), std::move(hide));
        // With no canvas holder, only the element's own object is switched.
        e.Initialize(nullptr);
        return e;
    }
};

}  // namespace

TEST_F(ClipElement, ShowPlaysTheClipStretchedToAPositiveDurationOrAtItsOwnSpeed) {
    struct Case {
        float duration, speed;
    };
    // Speed is clip length over duration: 0.5 / 1.0 = 0.5 and 0.5 / 0.25 = 2. A negative duration
    // keeps speed 1.
    for (Case c : {Case{1.0f, 0.5f}, Case{0.25f, 2.0f}, Case{-0.25f, 1.0f}}) {
        UIElement e = Make("In", "Out");
        e.Show(c.duration);
        ASSERT_TRUE(anim->IsPlaying("In")) << c.duration;
        EXPECT_FLOAT_EQ(anim->GetState("In")->speed, c.speed) << c.duration;
    }
}

TEST_F(ClipElement, ShowAtOnceJumpsToTheClipsEnd) {
    UIElement e = Make("In", "Out");
    e.Show(0);
    EXPECT_FLOAT_EQ(anim->GetState("In")->NormalizedTime(), 1);
}

TEST_F(ClipElement, HideSwitchesOffAfterTheClipOrTheGivenDuration) {
    struct Case {
        float duration;
        int framesOn;  // frames that still show the object
    };
    // At 60 frames a second the two waits are 24 and 48 frames. Each is checked one frame before
    // and one frame after, which leaves room for rounding in the frame times.
    for (Case c : {Case{-0.25f, 23}, Case{0.8f, 47}}) {  // the clip's 0.4 s; the asked 0.8 s
        UIElement e = Make("In", "Out");
        // Make leaves the element hidden, so it is shown before there is anything to hide.
        e.Show(0);
        e.Hide(c.duration);
        EXPECT_TRUE(anim->IsPlaying("Out"));
        host.Frames(c.framesOn);
        EXPECT_TRUE(object->ActiveSelf()) << c.duration;
        host.Frames(2);
        EXPECT_FALSE(object->ActiveSelf()) << c.duration;
    }
}

TEST_F(ClipElement, WithoutAHideClipTheElementSwitchesOffAtOnceWhateverTheDuration) {
    for (float d : {-0.25f, 0.5f}) {
        UIElement e = Make("In", "");
        e.Show(0);
        e.Hide(d);
        // Checked before any frame runs, so even the positive duration must not delay the
        // switch-off.
        EXPECT_FALSE(object->ActiveSelf()) << d;
    }
}

TEST(UIElementType, NamesMatchTheirValuesAndGroupsKeepTheirOrder) {
    UIElementType t;
    ASSERT_TRUE(TryParseUIElementType("TopCurrentLevelText", t));
    EXPECT_EQ(static_cast<int>(t), 23);
    ASSERT_TRUE(TryParseUIElementType("LoadingBar1", t));
    EXPECT_EQ(static_cast<int>(t), 14);
    EXPECT_FALSE(TryParseUIElementType("Nothing", t));
    using V = std::vector<UIElementType>;
    using E = UIElementType;
    // Copies a group into a vector so that the comparison covers its length and order as well as
    // its members.
    const auto list = [](const auto& group) { return V(group.begin(), group.end()); };
    EXPECT_EQ(list(UIElement::UI_HUD_ELEMENTS),
              (V{E::TotalCoinsText, E::Progressbar, E::FeverSlider, E::FeverFeedback, E::LevelPassedText, E::BonusLevelText, E::CalloutText,
                 E::FPSCounter, E::TopRestartButton, E::TopSkipLevelButton, E::TopCurrentLevelText}));
    EXPECT_EQ(list(UIElement::UI_TUTORIALS), (V{E::SwipeTutorial, E::TapToDoStuffTutorial}));
    EXPECT_EQ(list(UIElement::UI_LOADING_BARS), (V{E::LoadingBar1, E::LoadingBar2, E::LoadingBar3}));
    EXPECT_EQ(list(UIElement::UI_MENUS), (V{E::MainMenu, E::ShopMenu, E::GalleryMenu, E::LevelFailedMenu, E::LevelCompletedMenu,
                                           E::BonusLevelRewardMenu, E::NextUnlockPanel, E::Dialog}));
    const auto& names = eng::EnumNames<UIElementType>::Get();
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(names[17], "Dialog");
    UIElement::Comparer cmp;
    // The one-argument call gives the enum's number, and the two-argument call tests equality, so
    // one object can serve a hash container as both hasher and key comparison.
    EXPECT_EQ(cmp(UIElementType::Dialog), 17u);
    EXPECT_TRUE(cmp(UIElementType::Dialog, UIElementType::Dialog));
}
