/*
 * Checks the list helpers on plain vectors and the tween helpers on UI images in a small engine.
 * The tween tests start an effect, step frames and read colour or scale back; their fixture
 * registers the UI types and installs the tweens first. A default frame lasts 1/60 second, which
 * the expected values rest on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/host/halyard.h"
#include "framework/util/extension_functions.h"
#include "platform/tween/tweens.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

namespace {
struct Tweening : ::testing::Test {
    sftest::TestEngine e;
    void SetUp() override {
        eng::ui::RegisterUiTypes();
        eng::Tweens::Install(*e);
    }
    eng::ui::Image* MakeImage(eng::Color c) {
        auto* img = eng::CreateObject("Image")->AddComponent<eng::ui::Image>();
        img->SetColor(c);
        return img;
    }
};
}  // namespace

TEST(ExtensionFunctions, RemoveAtFastMovesTheLastEntryIntoTheGap) {
    std::vector<int> v{1, 2, 3, 4};
    ExtensionFunctions::RemoveAtFast(v, 1);
    // 4 fills the gap that 2 left, so the order isn't kept.
    EXPECT_EQ(v, (std::vector<int>{1, 4, 3}));
    ExtensionFunctions::RemoveAtFast(v, 2);  // the last index simply goes
    EXPECT_EQ(v, (std::vector<int>{1, 4}));
    // The death happens in a child process, so `v` still holds two entries for the next line.
    EXPECT_DEATH(ExtensionFunctions::RemoveAtFast(v, 5), "RemoveAtFast: index out of range");
    EXPECT_DEATH(ExtensionFunctions::RemoveAtFast(v, -1), "RemoveAtFast: index out of range");
}

TEST(ExtensionFunctions, ShuffleSwapsTwoEntriesAboutHalfTheTimeAndRandomElementsComeFromTheList) {
    sftest::TestEngine e(7);
    int swapped = 0;
    for (int i = 0; i < 2000; ++i) {
        std::vector<int> v{0, 1};
        ExtensionFunctions::Shuffle(v);
        swapped += v[0] == 1;
    }
    // The standard deviation of 2000 even draws is about 22, so 100 is wide, and the seed keeps
    // the count the same from run to run.
    EXPECT_NEAR(swapped, 1000, 100);
    std::vector<int> one{5};
    ExtensionFunctions::Shuffle(one);
    EXPECT_EQ(one[0], 5);
    std::vector<int> v{3, 4, 5};
    for (int i = 0; i < 20; ++i) {
        const int x = ExtensionFunctions::GetRandomElement(v);
        EXPECT_TRUE(x >= 3 && x <= 5);
    }
    std::vector<int> none;
    EXPECT_DEATH(ExtensionFunctions::GetRandomElement(none), "GetRandomElement: empty list");
}

TEST_F(Tweening, DOAlphaWritesItsOwnColourBackWhileDOBlendableAlphaKeepsTheCurrentOne) {
    eng::ui::Image* plain = MakeImage({1, 0, 0, 1});
    eng::ui::Image* blendable = MakeImage({1, 0, 0, 1});
    ExtensionFunctions::DOAlpha(*plain, 0, 1).SetEase(eng::Ease::Linear);
    ExtensionFunctions::DOBlendableAlpha(*blendable, 0, 1).SetEase(eng::Ease::Linear);
    e.Frames(2);
    // Hands the alpha reached so far back in, so the change touches red and blue only.
    plain->SetColor({0, 0, 1, plain->GetColor().a});
    blendable->SetColor({0, 0, 1, blendable->GetColor().a});
    e.Frames(30);
    EXPECT_FLOAT_EQ(plain->GetColor().r, 1) << "the colour at the call comes back";
    EXPECT_FLOAT_EQ(blendable->GetColor().b, 1) << "the change made meanwhile stays";
    // 32 frames are 0.533 seconds, so a linear fade from 1 stands at 0.467.
    EXPECT_NEAR(plain->GetColor().a, 0.47f, 0.03f);
    EXPECT_NEAR(blendable->GetColor().a, 0.47f, 0.03f);
    EXPECT_EQ(eng::Tween::Kill(*plain), 1) << "the graphic is the tween's target";
}

TEST_F(Tweening, DOColorTweensFromTheCurrentColour) {
    eng::ui::Image* img = MakeImage({0, 0, 0, 1});
    ExtensionFunctions::DOColor(*img, {1, 1, 1, 1}, 0.5f).SetEase(eng::Ease::Linear);
    // 30 frames would cover the half second; the extra ones show that the tween ends exactly on
    // its target.
    e.Frames(40);
    EXPECT_EQ(img->GetColor(), eng::Color::White());
}

TEST_F(Tweening, ARefusedPressFlashesRedAndSwellsThenRestsAndASecondStartsFromRest) {
    eng::SceneObject* o = eng::CreateObject("Button");
    auto* img = o->AddComponent<eng::ui::Image>();
    img->SetColor({0, 1, 0, 1});
    auto* button = o->AddComponent<eng::ui::Button>();
    ExtensionFunctions::ButtonNotFunctionalFeedback(*button);
    e.Frames(7);  // 0.12 s: at the far end
    EXPECT_GT(img->GetColor().r, 0.9f);
    EXPECT_GT(o->GetTransform().LocalScale().x, 1.15f);
    ExtensionFunctions::ButtonNotFunctionalFeedback(*button);  // completes the first: rest colour and size
    // 20 frames are 0.33 seconds, enough for the way out and back. Had the second flash taken the
    // swollen red state as its rest, the button would stay that way.
    e.Frames(20);
    EXPECT_EQ(img->GetColor(), (eng::Color{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(o->GetTransform().LocalScale().x, 1);
    eng::Time::SetScale(0);  // feedback runs on unscaled time
    ExtensionFunctions::ButtonNotFunctionalFeedback(*button);
    e.Frames(7);
    EXPECT_GT(o->GetTransform().LocalScale().x, 1.15f);
    // The scale is set through a static call, not on the fixture, so it's put back here.
    eng::Time::SetScale(1);
}
