/*
 * Builds images on a canvas, collects the quads they would draw, and checks the geometry, texture
 * coordinates, colour and clipping of those quads. The tests change an image's settings and
 * collect the quads again, with no frame run by hand between the two. Fills are checked by area
 * and bounds, sliced sprites by their corners, and groups and masks by alpha, order and clip
 * rectangle. Rectangles are x, y, width, height with y pointing up.
 */
#include <cmath>

#include "platform/core/loader.h"

#include "tests/platform/ui/ui_fixture.h"

using namespace uitest;

namespace {

// Sums the quads separately, so an overlap counts twice. An area equal to the expected fraction
// therefore says nothing about where the quads lie; the fill test checks their bounds as well.
float TotalArea(const std::vector<UiQuad>& qs) {
    float a = 0;
    for (const UiQuad& q : qs) a += Area(q);
    return a;
}

// Gives the box around every corner, not the exact shape: a triangle and the rectangle around it
// have the same result.
Rect Union(const std::vector<UiQuad>& qs) {
    std::vector<Vector2> pts;
    for (const UiQuad& q : qs)
        for (const Vector2& p : q.pos) pts.push_back(p);
    return BoundsOf(pts.data(), static_cast<int>(pts.size()));
}

}  // namespace

TEST_F(UiTest, FillAmountIsClampedToZeroToOneWhenSetAndWhenLoaded) {
    SceneObject* canvas = MakeCanvas();
    Image* img = MakeGraphic(canvas, "Bar", {0, 0, 100, 10});
    // Pairs of input and expected amount. NaN is listed because it compares false with everything,
    // so a clamp made of plain comparisons can let it through; here it must become 0.
    const std::pair<float, float> cases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.7f, 1}, {NAN, 0}};
    for (auto [in, want] : cases) {
        img->SetFillAmount(in);
        EXPECT_FLOAT_EQ(img->FillAmount(), want) << in;
    }
    // A scene file with an out-of-range amount.
    std::unique_ptr<SceneObject> loaded = Loader::ObjectFromJson(
        R"({"name": "Bar", "components": [{"type": "UiRect"}, {"type": "Image", "m_Type": "Filled", "m_FillAmount": 3.5}]})", "bar.json");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetComponent<Image>(), nullptr);
    EXPECT_FLOAT_EQ(loaded->GetComponent<Image>()->FillAmount(), 1);
    EXPECT_EQ(loaded->GetComponent<Image>()->Type(), ImageType::Filled);
}

TEST_F(UiTest, AHorizontalFillAtHalfCoversExactlyTheLeftHalf) {
    SceneObject* canvas = MakeCanvas();
    Image* img = MakeGraphic(canvas, "Health", {100, 200, 400, 60});
    img->SetType(ImageType::Filled);
    img->SetFillMethod(FillMethod::Horizontal);
    img->SetFillOrigin(static_cast<int>(OriginHorizontal::Left));
    img->SetFillAmount(0.5f);
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    // Half of the 400 pixel width is 200, measured from the left edge at x 100.
    EXPECT_EQ(q[0].Bounds(), (Rect{100, 200, 200, 60}));
    // Corner 2 is on the quad's right edge. A value of 0.5 there means the visible half shows half
    // the texture.
    EXPECT_FLOAT_EQ(q[0].uv[2].x, 0.5f) << "the texture is cut, not squeezed";

    // The same amount from the right keeps the right edge at 500, so the quad starts at 300.
    img->SetFillOrigin(static_cast<int>(OriginHorizontal::Right));
    q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Bounds(), (Rect{300, 200, 200, 60}));

    // This would be 400 * 0.0005 = 0.2 pixels wide. So small a fill gives no quad at all, not a
    // sliver.
    img->SetFillAmount(0.0005f);
    EXPECT_TRUE(Quads().empty());
}

TEST_F(UiTest, FilledImagesCoverTheirFractionOfTheRectForEveryMethod) {
    SceneObject* canvas = MakeCanvas();
    const Rect r{200, 300, 300, 100};   // not square: fills are fractions of the rect, not of a circle
    Image* img = MakeGraphic(canvas, "Fill", r);
    img->SetType(ImageType::Filled);
    // The origin is a plain integer because its meaning depends on the method: the horizontal and
    // the full-circle fills, for example, have separate origin enums.
    struct Case { FillMethod m; int origin; bool clockwise; float amount; };
    const Case cases[] = {
        {FillMethod::Vertical, 0, true, 0.3f},   {FillMethod::Vertical, 1, true, 0.6f},
        {FillMethod::Radial90, 0, true, 0.5f},   {FillMethod::Radial90, 2, false, 0.5f},   {FillMethod::Radial90, 1, true, 1},
        {FillMethod::Radial180, 0, true, 0.5f},  {FillMethod::Radial180, 3, false, 0.5f},  {FillMethod::Radial180, 2, true, 1},
        {FillMethod::Radial180, 1, false, 0.5f},
        {FillMethod::Radial360, 0, true, 0.5f},  {FillMethod::Radial360, 2, false, 0.25f}, {FillMethod::Radial360, 1, true, 0.125f},
        {FillMethod::Radial360, 3, true, 1},     {FillMethod::Radial360, 0, false, 0.875f},
    };
    // One image is reused for the whole table, so each case sets all four fill properties and
    // nothing carries over from the one before.
    for (const Case& c : cases) {
        img->SetFillMethod(c.m);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        img->SetFillAmount(c.amount);
        std::vector<UiQuad> q = Quads();
        SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.m) << " origin " << c.origin << " amount " << c.amount);
        // At these amounts radial fills end on a diagonal or a side of the normalised
        // square, so the covered area is exactly the fraction.
        EXPECT_NEAR(TotalArea(q), r.width * r.height * c.amount, 1.0f);
        EXPECT_TRUE(Inside(Union(q), r));
    }
    // Radial 360 from the top, clockwise, a quarter: the top-right quarter of the rect.
    img->SetFillMethod(FillMethod::Radial360);
    // The rectangle's centre is {350, 350}. Clockwise from the top, a quarter turn sweeps x
    // 350..500 and y 350..400; turning the other way sweeps x 200..350 over the same heights.
    img->SetFillOrigin(static_cast<int>(Origin360::Top));
    img->SetFillClockwise(true);
    img->SetFillAmount(0.25f);
    EXPECT_EQ(Union(Quads()), (Rect{350, 350, 150, 50}));
    img->SetFillClockwise(false);
    EXPECT_EQ(Union(Quads()), (Rect{200, 350, 150, 50}));
}

TEST_F(UiTest, ANineSliceImageKeepsItsCornersAtEverySize) {
    SceneObject* canvas = MakeCanvas();
    auto texture = Texture::Create(128, 128);
    // The borders are left 16, bottom 12, right 16 and top 20, as the corner checks below show.
    // The sprite and texture are held by locals for the whole test, while the image is handed a
    // raw pointer.
    auto sprite = Sprite::Create(texture.get(), Rect{0, 0, 64, 64}, {0.5f, 0.5f}, 100, Edges{16, 12, 16, 20});
    Image* img = MakeGraphic(canvas, "Panel", {0, 0, 10, 10});
    img->SetSprite(sprite.get());
    img->SetType(ImageType::Sliced);
    // 32 x 32 is exactly the sum of the borders (16 + 16 and 12 + 20), which leaves a centre of no
    // size. All nine quads are still expected there.
    const Vector2 sizes[] = {{32, 32}, {100, 50}, {500, 300}, {33, 1000}, {1080, 2400}};
    for (Vector2 size : sizes) {
        RectOf(img->Owner())->SetSizeOffset(size);
        std::vector<UiQuad> q = Quads();
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        ASSERT_EQ(q.size(), 9u);
        // Columns outer loop, rows inner: 0 bottom-left, 2 top-left, 6 bottom-right, 8 top-right.
        EXPECT_EQ(q[0].Bounds(), (Rect{0, 0, 16, 12}));
        EXPECT_EQ(q[2].Bounds(), (Rect{0, size.y - 20, 16, 20}));
        EXPECT_EQ(q[6].Bounds(), (Rect{size.x - 16, 0, 16, 12}));
        EXPECT_EQ(q[8].Bounds(), (Rect{size.x - 16, size.y - 20, 16, 20}));
        EXPECT_FLOAT_EQ(q[0].uv[2].x, 16.0f / 128) << "corner texels are the border texels";
        // The top border starts 20 texels below the top of the 64 texel sprite, at 44. Dividing by
        // 128, the size of the texture and not of the sprite, gives the coordinate.
        EXPECT_FLOAT_EQ(q[8].uv[0].y, 44.0f / 128);
        EXPECT_EQ(q[0].texture, texture->Id());
        EXPECT_NEAR(TotalArea(q), size.x * size.y, 0.5f);
    }
    // Narrower than its borders: the borders meet in the middle, scaled down together.
    RectOf(img->Owner())->SetSizeOffset({16, 64});
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 9u);
    EXPECT_EQ(q[0].Bounds(), (Rect{0, 0, 8, 12}));
    EXPECT_EQ(q[6].Bounds(), (Rect{8, 0, 8, 12}));

    // Leaving out the centre drops one quad of the nine and keeps the frame.
    img->SetFillCenter(false);
    RectOf(img->Owner())->SetSizeOffset({200, 200});
    EXPECT_EQ(Quads().size(), 8u);
}

TEST_F(UiTest, APreservedAspectImageFitsItsSpriteInsideTheRect) {
    SceneObject* canvas = MakeCanvas();
    // The sprite is twice as wide as it is high, so in a 200 x 200 rectangle it is limited by the
    // width and comes out 200 x 100. It needs no texture for this.
    auto sprite = Sprite::Create(nullptr, Rect{0, 0, 100, 50});
    Image* img = MakeGraphic(canvas, "Icon", {0, 0, 200, 200});
    img->SetSprite(sprite.get());
    img->SetPreserveAspect(true);
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Bounds(), (Rect{0, 0, 200, 100})) << "placed by the pivot: bottom-left here";
    // The 100 pixels of spare height are shared out by the pivot: all above the image with a pivot
    // of 0, 50 above and 50 below with 0.5.
    RectOf(img->Owner())->SetPivot({0.5f, 0.5f});   // the rect now spans -100..100
    q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Bounds(), (Rect{-100, -50, 200, 100})) << "centred by a centred pivot";
}

TEST_F(UiTest, ACanvasGroupAtAlphaZeroDrawsNothingAndNestedGroupsMultiply) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* panel = MakeRect(canvas, "Panel", {0, 0, 500, 500});
    auto* group = panel->AddComponent<CanvasGroup>();
    Image* back = panel->AddComponent<Image>();
    Image* inner = MakeGraphic(panel, "Inner", {10, 10, 50, 50});
    inner->SetColor({1, 0, 0, 0.8f});
    Image* outside = MakeGraphic(canvas, "Outside", {600, 0, 50, 50});

    group->SetAlpha(0);
    std::vector<UiQuad> q = Quads();
    // The group hides both the panel's own image and the one nested in it. They give no quads at
    // all, where a merely transparent result would still leave three.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Bounds(), RectOf(outside->Owner())->ScreenRect());

    group->SetAlpha(0.5f);
    auto* innerGroup = inner->Owner().AddComponent<CanvasGroup>();
    innerGroup->SetAlpha(0.5f);
    q = Quads();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].color[0].a, 0.5f);
    // The colour's alpha is multiplied by both groups: 0.8 * 0.5 * 0.5 = 0.2. With the parent
    // groups ignored, only the inner 0.5 remains, giving 0.4.
    EXPECT_FLOAT_EQ(q[1].color[0].a, 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(q[2].color[0].a, 1);
    innerGroup->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(Quads()[1].color[0].a, 0.8f * 0.5f);
    (void)back;

    // Draw order follows the hierarchy; a later canvas with a higher sorting order is on top.
    SceneObject* top = MakeCanvas("Top", 5);
    MakeGraphic(top, "Cover", {0, 0, 20, 20});
    // Raising the first canvas to 10 puts it above Top at 5. The list runs from back to front, so
    // Top's image now comes first although its canvas was created later.
    canvas->GetComponent<Canvas>()->SetDrawOrder(10);
    q = Quads();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].Bounds(), (Rect{0, 0, 20, 20}));
}

TEST_F(UiTest, MasksClipTheirChildrenAndAHiddenMaskGraphicIsNotDrawn) {
    SceneObject* canvas = MakeCanvas();
    SceneObject* view = MakeRect(canvas, "View", {100, 100, 200, 200});
    view->AddComponent<Image>();
    auto* mask = view->AddComponent<Mask>();
    MakeGraphic(view, "Child", {150, 150, 400, 50});
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FALSE(q[0].clipped);
    EXPECT_TRUE(q[1].clipped);
    // The child reaches x 550, far past the mask's right edge at 300. The quad carries the mask's
    // rectangle as its clip, while the mask's own image is not clipped.
    EXPECT_EQ(q[1].clip, (Rect{100, 100, 200, 200}));
    // Hiding the graphic removes its quad but leaves the clipping in force.
    mask->showMaskGraphic = false;
    q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0].clipped);
}
