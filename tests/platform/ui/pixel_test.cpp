// The UI drawn by the offscreen renderer (skipped where no EGL device exists).
#include <cstdlib>

#include "platform/render/renderer.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace uitest;

namespace {

// The screen and the offscreen frame share this size, so a rectangle in screen pixels and a pixel
// read back use the same coordinates.
constexpr int kW = 216, kH = 480;

class UiPixels : public UiTest {
protected:
    void SetUp() override {
        // Replaces the 1080 x 2400 screen set by the base constructor, before the canvas is made.
        Screen::Set(kW, kH, 420, Rect{0, 0, kW, kH});
        RenderConfig cfg;
        cfg.mode = RenderConfig::Mode::Offscreen;
        cfg.width = kW;
        cfg.height = kH;
        cfg.samples = 1;
        auto r = Renderer::Create(cfg);
        // The skip returns from SetUp and the test body does not run, so the tests can use
        // renderer without a null check.
        if (!r) GTEST_SKIP() << "no EGL device for offscreen rendering";
        // The raw pointer is taken before the move; from then on the engine owns the renderer.
        renderer = r.get();
        e->AddSubsystem(std::move(r));
        canvas = MakeCanvas();
    }
    // Lays out and draws one frame, then overwrites pixels with it. A test that compares two
    // frames has to copy the first.
    void Draw() {
        std::vector<UiQuad> quads;
        std::vector<OverlayQuad> overlay;
        UiSystem::RefreshLayout();
        UiSystem::BuildDrawList(quads);
        UiSystem::ToOverlay(quads, overlay);
        Overlay::Submit(overlay);
        renderer->RenderFrame();
        ASSERT_TRUE(renderer->ReadPixels(pixels));
        // The file is named after the test, so several Draw calls in one test share one name.
        if (const char* dir = std::getenv("SF_RENDER_FRAMES"))
            renderer->SavePng(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }
    // Four bytes per pixel, row after row: (5, 5) starts at byte (5 * 216 + 5) * 4 = 4340. The
    // coordinates must lie inside the frame.
    Color Pixel(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
    }
    // Alpha is not compared. The default tolerance lets a channel differ by 5 of 255 steps
    // (0.0196) but not by 6 (0.0235).
    static bool Near(Color a, Color b, float eps = 0.02f) {
        return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps;
    }
    Renderer* renderer = nullptr;
    SceneObject* canvas = nullptr;
    std::vector<std::uint8_t> pixels;
};

}  // namespace

TEST_F(UiPixels, AFilledImageAtHalfCoversExactlyItsLeftHalf) {
    Draw();
    const Color background = Pixel(5, 5);
    Image* img = MakeGraphic(canvas, "Bar", {20, 100, 160, 40});
    img->SetColor(Color::Red());
    img->SetType(ImageType::Filled);
    img->SetFillMethod(FillMethod::Horizontal);
    // Half of 160 is 80, so the red should end at x = 20 + 80 = 100.
    img->SetFillAmount(0.5f);
    Draw();
    // Rows near the top, middle and bottom of the bar; the columns start 2 pixels before it and
    // run 4 past its full width.
    for (int y : {101, 120, 138})
        for (int x = 18; x < 184; ++x) {
            const bool inside = x >= 20 && x < 100;
            EXPECT_TRUE(Near(Pixel(x, y), inside ? Color::Red() : background)) << x << "," << y;
        }
}

TEST_F(UiPixels, ANineSliceImageKeepsItsCornersAtEverySize) {
    // A 16 x 16 texture: green 4-texel border, blue centre.
    auto tex = Texture::Create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            tex->SetPixel(x, y, border ? Color{0, 1, 0, 1} : Color{0, 0, 1, 1});
        }
    // Point sampling keeps green and blue from blending where the slices meet, so the colour
    // changes at a whole pixel.
    tex->filter = FilterMode::Point;
    auto sprite = Sprite::Create(tex.get(), Rect{0, 0, 16, 16}, {0.5f, 0.5f}, 100, Edges{4, 4, 4, 4});
    Image* img = MakeGraphic(canvas, "Panel", {10, 10, 40, 40});
    img->SetSprite(sprite.get());
    img->SetType(ImageType::Sliced);
    for (Vector2 size : {Vector2(40, 40), Vector2(120, 60), Vector2(190, 300)}) {
        RectOf(img->Owner())->SetSizeOffset(size);
        Draw();
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        // One past the last column and row: a 120 x 60 panel gives 130 and 70, so its far corner
        // pixel is (129, 69).
        const int x1 = 10 + static_cast<int>(size.x), y1 = 10 + static_cast<int>(size.y);
        // Every corner is 4 pixels of green, then blue starts.
        for (auto [cx, cy, dx, dy] : {std::array<int, 4>{10, 10, 1, 1}, {x1 - 1, 10, -1, 1}, {10, y1 - 1, 1, -1}, {x1 - 1, y1 - 1, -1, -1}}) {
            EXPECT_TRUE(Near(Pixel(cx, cy), {0, 1, 0, 1}));
            // dx and dy point inwards, so 3 steps reach the corner's last green pixel and 4 steps
            // the first blue one.
            EXPECT_TRUE(Near(Pixel(cx + 3 * dx, cy + 3 * dy), {0, 1, 0, 1}));
            EXPECT_TRUE(Near(Pixel(cx + 4 * dx, cy + 4 * dy), {0, 0, 1, 1}));
        }
    }
}

TEST_F(UiPixels, ACanvasGroupAtAlphaZeroDrawsNothing) {
    Draw();
    std::vector<std::uint8_t> empty = pixels;
    SceneObject* panel = MakeRect(canvas, "Panel", {0, 0, kW, kH});
    panel->AddComponent<Image>()->SetColor({1, 1, 0, 1});
    MakeGraphic<TextLabel>(panel, "Label", {10, 10, 190, 100})->SetText("HIDDEN");
    auto* group = panel->AddComponent<CanvasGroup>();
    group->SetAlpha(0);
    Draw();
    // Compared byte for byte: the group's alpha must hide both the panel's own image and the label
    // below it.
    EXPECT_EQ(pixels, empty);
    group->SetAlpha(1);
    Draw();
    // Showing the group again proves the panel could draw at all. The pixel (108, 475) is clear of
    // the label, which ends at y = 110.
    EXPECT_TRUE(Near(Pixel(kW / 2, kH - 5), {1, 1, 0, 1}));
}

TEST_F(UiPixels, TextDrawsInsideTheLabelsRectangle) {
    Draw();
    const Color background = Pixel(5, 5);
    const Rect r{20, 200, 170, 120};
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Label", r);
    label->SetFontSize(28);
    label->SetAlignment(TextAlignment::Center);
    label->SetText("Tap to Collect Coins");
    Draw();
    int inked = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (Near(Pixel(x, y), background, 0.05f)) continue;
            ++inked;
            // Tests the pixel's centre: column 19 (19.5) is outside the rectangle, column 20
            // (20.5) inside.
            EXPECT_TRUE(r.Contains({x + 0.5f, y + 0.5f})) << x << "," << y;
        }
    // Without a minimum, a frame with no text would pass the loop above.
    EXPECT_GT(inked, 200);
}
