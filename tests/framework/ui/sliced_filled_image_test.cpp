/*
 * Builds a bar image with bordered slices, changes one property at a time and reads back the mesh,
 * the preferred size or the answer to a touch. The fixture owns the engine, the texture and the
 * sprite, and the tests reach the image through a plain pointer. Mesh data passes through Quads(),
 * which turns vertices into rectangles and drops the flat ones, and Reach() reduces those to the
 * furthest edge. The mesh is read straight after a setter, with no frame run between, so a change
 * has to show at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/host/halyard.h"
#include "framework/ui/sliced_filled_image.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

using HalyardNamespace::SlicedFilledImage;
using Dir = SlicedFilledImage::FillDirection;

namespace {

struct Quad {
    float left, bottom, right, top;
};

// A bar of 300 x 40 rect units (pivot at its lower-left) with a 60 x 40 sprite whose left
// and right borders are 20 px, at one sprite pixel per unit.
struct Bar : ::testing::Test {
    // Declared first and so destroyed last: the sprite goes before the texture it was made from,
    // and both go before the engine.
    sftest::TestEngine e;
    std::unique_ptr<eng::Texture> texture;
    std::unique_ptr<eng::ui::Sprite> sprite;
    SlicedFilledImage* image = nullptr;

    void SetUp() override {
        eng::ui::RegisterUiTypes();
        HalyardNamespace::RegisterFrameworkTypes();
        texture = eng::Texture::Solid(60, 40, eng::Color::White());
        // Borders of 20 px on the left and right leave a centre 20 px wide. The zero borders give
        // the top and bottom rows of slices no height.
        sprite = eng::ui::Sprite::Create(texture.get(), eng::Rect{0, 0, 60, 40}, eng::Vector2(0.5f), 100, eng::ui::Edges{20, 0, 20, 0});
        eng::SceneObject* o = eng::CreateObject("Bar");
        image = o->AddComponent<SlicedFilledImage>();
        eng::ui::RectOf(*o)->Set(eng::Vector2(0), eng::Vector2(0), eng::Vector2(0), eng::Vector2(0), eng::Vector2(300, 40));
        image->SetSprite(sprite.get());
    }
    void Size(float w) { eng::ui::RectOf(image->Owner())->SetSizeOffset(eng::Vector2(w, 40)); }
    // Quads with some area, in emission order.
    std::vector<Quad> Quads() {
        // Four vertices make a quad, with v[i] its lower-left corner and v[i + 2] its upper-right.
        // Adding 3 to i, rather than subtracting it from the unsigned size, keeps an empty mesh
        // out of the loop.
        const auto& v = image->Mesh().Vertices();
        std::vector<Quad> out;
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
            Quad q{v[i].position.x, v[i].position.y, v[i + 2].position.x, v[i + 2].position.y};
            if (q.right - q.left > 1e-4f && q.top - q.bottom > 1e-4f) out.push_back(q);
        }
        return out;
    }
    // Starts from 0, so an empty mesh reaches 0. This is the moving end of the fill only when it
    // grows rightwards or upwards; for the opposite directions the tests look for the smallest
    // left or bottom.
    float Reach(bool horizontal = true) {
        float m = 0;
        for (const Quad& q : Quads()) m = std::max(m, horizontal ? q.right : q.top);
        return m;
    }
};

}  // namespace

TEST_F(Bar, AFillOfNearlyNothingDrawsNothingAndAFullFillDrawsEverySliceWhole) {
    image->SetFillAmount(0.0005f);
    EXPECT_EQ(image->Mesh().Vertices().size(), 0u);
    image->SetFillAmount(1);
    EXPECT_EQ(image->Mesh().Vertices().size(), 36u) << "nine quads, empty rows included";
    const auto q = Quads();
    // Only the middle row has height, so three of the nine quads remain. Their right edges are 20,
    // 300 - 20 = 280 and 300.
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].right, 20);
    EXPECT_FLOAT_EQ(q[1].right, 280);
    EXPECT_FLOAT_EQ(q[2].right, 300);
}

TEST_F(Bar, TheCornersAreCutNotSqueezed) {
    struct Case {
        float fill;
        std::size_t quads;
        float reach;  // right edge of the fill
    };
    // 0.5 x 300 = 150 ends in the centre, so two slices show. 285 leaves 5 units of the right
    // corner, and 15 ends inside the left corner, leaving one slice.
    for (Case c : {Case{0.5f, 2, 150}, Case{0.95f, 3, 285}, Case{0.05f, 1, 15}}) {
        image->SetFillAmount(c.fill);
        EXPECT_EQ(Quads().size(), c.quads) << c.fill;
        EXPECT_FLOAT_EQ(Reach(), c.reach) << c.fill;
    }
    // Set again because the loop ended on 0.05.
    image->SetFillAmount(0.95f);
    const auto q = Quads();
    EXPECT_FLOAT_EQ(q[0].right - q[0].left, 20) << "the left corner whole";
    EXPECT_FLOAT_EQ(q[2].left, 280);
    const auto& v = image->Mesh().Vertices();
    // The second vertex from the end is the upper-right corner of the last quad. The right slice
    // starts at texel 40 and shows 5 of its 20 units, so u is (40 + 5) / 60 = 0.75.
    const auto& last = v[v.size() - 2];
    EXPECT_NEAR(last.uv.x, 40.0f / 60 + 0.25f * 20 / 60, 1e-5) << "the texture is cut with the quad";
}

TEST_F(Bar, EveryDirectionFillsFromItsOwnEdge) {
    image->SetFillAmount(0.5f);
    image->SetFillDirection(Dir::Left);
    auto q = Quads();
    ASSERT_FALSE(q.empty());
    // Filling leftwards starts at the right edge, so half of 300 leaves 150 as the smallest left.
    // The search does not depend on the order in which slices are emitted.
    EXPECT_FLOAT_EQ(std::min_element(q.begin(), q.end(), [](auto& a, auto& b) { return a.left < b.left; })->left, 150);
    EXPECT_FLOAT_EQ(Reach(), 300);
    // The border is written on the sprite, past the image's setters, so the image is marked dirty
    // by hand.
    sprite->border = {0, 10, 0, 10};
    image->SetAllDirty();
    image->SetFillDirection(Dir::Up);
    EXPECT_FLOAT_EQ(Reach(false), 20);
    image->SetFillDirection(Dir::Down);
    q = Quads();
    EXPECT_FLOAT_EQ(std::min_element(q.begin(), q.end(), [](auto& a, auto& b) { return a.bottom < b.bottom; })->bottom, 20);
}

TEST_F(Bar, ARectNarrowerThanItsBordersScalesThemToMeet) {
    // The borders need 40 units and get 30, so each shrinks by 30 / 40 from 20 to 15. The centre
    // then has no width and Quads() drops it.
    Size(30);
    const auto q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].right, 15);
    EXPECT_FLOAT_EQ(q[1].left, 15);
    EXPECT_FLOAT_EQ(q[1].right, 30);
}

TEST_F(Bar, WithoutTheCentreTheMiddleSliceIsNeverDrawn) {
    sprite->border = {20, 10, 20, 10};
    image->SetFillCenter(false);
    for (float fill : {0.3f, 1.0f}) {
        image->SetFillAmount(fill);
        // The centre spans 20 to 280 across and 10 to 30 up. A centre cut at 0.3 x 300 = 90 would
        // still lie inside those limits and be caught.
        for (const Quad& q : Quads()) EXPECT_FALSE(q.left >= 20 && q.right <= 280 && q.bottom >= 10 && q.top <= 30) << fill;
    }
}

TEST_F(Bar, SettersClampAndPreferredSizeKeepsTheCorners) {
    image->SetPixelsPerUnitMultiplier(0);
    EXPECT_FLOAT_EQ(image->pixelsPerUnitMultiplier(), 0.01f);
    image->SetPixelsPerUnitMultiplier(2);
    EXPECT_FLOAT_EQ(image->PreferredWidth(), 20);  // 40 px of borders at 2 px per unit
    image->SetFillAmount(3);
    EXPECT_FLOAT_EQ(image->fillAmount(), 1);
    image->SetFillAmount(-1);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0);
    EXPECT_TRUE(image->hasBorder());
    image->SetSprite(nullptr);
    EXPECT_FLOAT_EQ(image->PreferredWidth(), 0);
    // The fill amount is still 0 here, so the plain quad is drawn whatever the fill.
    EXPECT_EQ(image->Mesh().Vertices().size(), 4u) << "no sprite: a plain quad";
}

TEST_F(Bar, TheAlphaTestTakesTouchesOnOpaqueFilledTexelsOnly) {
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) texture->SetPixel(x, y, eng::Color{1, 1, 1, x < 10 ? 0.0f : 1.0f});
    image->SetFillAmount(0.5f);
    EXPECT_TRUE(image->IsRaycastLocationValid({2, 20})) << "no test without a threshold";
    image->alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_FALSE(image->IsRaycastLocationValid({2, 20})) << "a transparent texel in the left border";
    EXPECT_TRUE(image->IsRaycastLocationValid({100, 20}));
    EXPECT_FALSE(image->IsRaycastLocationValid({250, 20})) << "beyond the fill";
    // No alpha exceeds 1, so even the opaque texel accepted above is now refused.
    image->alphaHitTestMinimumThreshold = 1.5f;
    EXPECT_FALSE(image->IsRaycastLocationValid({100, 20}));
}

TEST_F(Bar, ASpriteWithoutReadablePixelsIsOneErrorAndTakesTheTouch) {
    auto empty = eng::ui::Sprite::Create(nullptr, eng::Rect{0, 0, 60, 40}, eng::Vector2(0.5f), 100, eng::ui::Edges{20, 0, 20, 0});
    image->SetSprite(empty.get());
    image->alphaHitTestMinimumThreshold = 0.5f;
    eng::LogCapture log;
    EXPECT_TRUE(image->IsRaycastLocationValid({100, 20}));
    EXPECT_TRUE(log.ContainsSubstring("Using alphaHitTestMinimumThreshold greater than 0 on Image whose sprite texture cannot be read. "));
    EXPECT_TRUE(log.ContainsSubstring(" Also make sure to disable sprite packing for this sprite."));
    // The local sprite dies at the end of this body while the image lives on in the fixture, so
    // the image lets go of it first.
    image->SetSprite(nullptr);
}
