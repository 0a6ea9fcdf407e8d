/*
 * Checks text from markup to quads. The RichText test calls the parser directly, the UiTest cases
 * set a label's text and read the quads that layout and draw list building give for it, and the
 * Fonts tests look at glyphs and the atlas beneath. Most label tests go through Quads(), which
 * refreshes the layout first; the allocation test calls BuildDrawList itself to reuse one vector.
 */
#include "platform/core/log.h"
#include "tests/support/alloc_counter.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace uitest;

TEST(RichText, ColourTagsColourTheirCharactersAndMalformedTagsStayLiteral) {
    std::vector<TextItem> items;
    richtext::Parse("a<color=#ff000080>b<color=#00ff00>c</color>d</color>e", true, items);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_FALSE(items[0].hasColor);
    EXPECT_TRUE(items[1].hasColor);
    // The last two hex digits are alpha: 80 is 128, hence 128 / 255.
    EXPECT_EQ(items[1].color, (Color{1, 0, 0, 128.0f / 255}));
    EXPECT_EQ(items[2].color, (Color{0, 1, 0, 1}));
    // Colours nest: closing the inner tag brings back the outer colour with its alpha, and closing
    // the outer one leaves 'e' with none.
    EXPECT_EQ(items[3].color, items[1].color);
    EXPECT_FALSE(items[4].hasColor);

    struct Case { const char* text; bool rich; std::u32string want; };
    const Case cases[] = {
        {"<color=#zz0000>x", true, U"<color=#zz0000>x"},   // bad colour: literal
        {"a < b > c", true, U"a < b > c"},
        {"<b>bold</b>", true, U"bold"},                     // styles we ignore are hidden
        {"<color=#ff0000>x", false, U"<color=#ff0000>x"},   // rich text off
        {"2\xC3\xA9", true, U"2\u00e9"},                    // UTF-8
        {"open <", true, U"open <"},
    };
    for (const Case& c : cases) {
        // The vector is shared by the cases, so it is emptied to compare only this case's
        // characters.
        items.clear();
        richtext::Parse(c.text, c.rich, items);
        std::u32string got;
        for (const TextItem& it : items) got.push_back(it.codepoint);
        EXPECT_EQ(got, c.want) << c.text;
    }
    Color col;
    EXPECT_TRUE(richtext::ParseColor("#fff", col));
    EXPECT_EQ(col, Color::White());
    EXPECT_TRUE(richtext::ParseColor("red", col));
    // Three digits and a colour name are accepted above; five digits fit no form and are refused.
    EXPECT_FALSE(richtext::ParseColor("#12345", col));
}

TEST_F(UiTest, TextQuadsLieInsideTheLabelsRectangleAtEveryAlignment) {
    SceneObject* canvas = MakeCanvas();
    const Rect r{100, 500, 400, 300};
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Label", r);
    label->SetFontSize(40);
    label->SetText("Tap to Collect Coins and then some more words to wrap");
    // Casts 0 to 8 to cover the nine alignments, so the enum's values must stay contiguous from 0.
    for (int a = 0; a < 9; ++a) {
        label->SetAlignment(static_cast<TextAlignment>(a));
        std::vector<UiQuad> q = Quads();
        SCOPED_TRACE(a);
        // The text has 43 letters; the minimum keeps the loop below from passing on an empty or
        // nearly empty list.
        ASSERT_GT(q.size(), 20u);
        for (const UiQuad& quad : q) EXPECT_TRUE(Inside(quad.Bounds(), r)) << quad.Bounds().x << "," << quad.Bounds().y;
        EXPECT_EQ(q[0].texture, label->GetFont()->AtlasId());
        EXPECT_EQ(q[0].textureKind, UiTextureKind::Alpha);
    }
    EXPECT_GE(label->LineCount(), 2);
    label->SetWordWrapping(false);
    // Read straight after the setter with no Quads() between, so the label has to bring its own
    // line layout up to date.
    EXPECT_EQ(label->LineCount(), 1);
    EXPECT_GT(label->PreferredSize().x, r.width);
}

TEST_F(UiTest, AlignmentMovesTheTextAndColourTagsReachTheQuads) {
    SceneObject* canvas = MakeCanvas();
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Label", {0, 0, 600, 100});
    label->SetColor({1, 1, 1, 0.5f});
    label->SetText("x<color=#ff0000>y</color>");
    label->SetAlignment(TextAlignment::Left);
    std::vector<UiQuad> left = Quads();
    label->SetAlignment(TextAlignment::Right);
    std::vector<UiQuad> right = Quads();
    // Two quads for 'x' and 'y': the tags themselves draw nothing.
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_LT(left[0].Bounds().x, 10);
    EXPECT_GT(right[1].Bounds().XMax(), 580);
    EXPECT_EQ(left[0].color[0], (Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(left[1].color[0], (Color{1, 0, 0, 0.5f})) << "tag colour, label alpha";
}

TEST_F(UiTest, AnInlineSpriteTagDrawsTheNamedSpriteAssetWithItsTexture) {
    auto texture = Texture::Create(64, 64);
    auto coin = std::make_unique<TextSpriteAsset>();
    auto sprite = Sprite::Create(texture.get(), Rect{0, 0, 64, 64});
    coin->sprites.push_back(Ref<Sprite>(sprite.get()));
    // The tag finds the asset by this name, and index=0 picks the first sprite pushed into it. The
    // pointer coin is null after the move.
    Resources::Add("Coin", std::move(coin));
    SceneObject* canvas = MakeCanvas();
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Reward", {0, 0, 600, 100});
    label->SetText("+25 <sprite=\"Coin\" index=0>");
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 4u);   // '+', '2', '5', the coin (the space draws nothing)
    EXPECT_EQ(q[3].texture, texture->Id());
    // The sprite brings its own colours, while glyphs come from the font's atlas as Alpha quads,
    // so one label mixes two textures and kinds.
    EXPECT_EQ(q[3].textureKind, UiTextureKind::Rgba);
    EXPECT_NEAR(q[3].Bounds().width, q[3].Bounds().height, 1e-3f) << "a square sprite stays square";
    EXPECT_EQ(q[0].texture, label->GetFont()->AtlasId());
}

TEST_F(UiTest, SettingTextFromACharacterBufferReadsTheRangeAndAllocatesNothingOnceWarm) {
    SceneObject* canvas = MakeCanvas();
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Coins", {0, 0, 400, 80});
    const char16_t buf16[] = u"x12345 CLAIM";
    // The arguments are start and length: 5 characters from index 1 skip the 'x' and stop before
    // the space.
    label->SetText(buf16, 1, 5);
    EXPECT_EQ(label->Text(), "12345");
    const char buf8[] = "Score: 87%";
    label->SetText(buf8, 7, 3);
    EXPECT_EQ(label->Text(), "87%");
    label->SetText(buf16, 0, 0);
    EXPECT_EQ(label->Text(), "");

    // Warm: every digit rasterised, the buffers at their size.
    label->SetText(u"0123456789", 0, 10);
    std::vector<UiQuad> q;
    // Room for more than the ten quads drawn, so the test's own vector does not grow while
    // allocations are counted.
    q.reserve(64);
    UiSystem::BuildDrawList(q);
    const char16_t digits[] = u"9876543210";
    sftest::AllocationScope scope;
    for (int n = 1; n <= 10; ++n) {
        // Takes the last n digits: "0", then "10", up to the whole buffer. The text differs each
        // time, so no pass can be skipped as unchanged.
        label->SetText(digits, 10 - n, n);
        UiSystem::BuildDrawList(q);
    }
    // Read before the later checks, whose own allocations would count. In sanitizer builds
    // operator new is not replaced and the count stays 0.
    EXPECT_EQ(scope.Count(), 0u);
    EXPECT_EQ(label->Text(), "9876543210");
    // Ten quads, not the sum over the passes: BuildDrawList replaces what the vector held.
    EXPECT_EQ(q.size(), 10u);
}

TEST_F(UiTest, TextIsRasterisedAtTheCanvasScaleAndReLaidWhenTheScaleChanges) {
    SceneObject* canvas = MakeCanvas();
    auto* scaler = canvas->AddComponent<CanvasFit>();
    TextLabel* label = MakeGraphic<TextLabel>(canvas, "Label", {0, 0, 500, 100});
    label->SetText("H");
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    const float h1 = q[0].Bounds().height;
    scaler->scaleFactor = 2;   // the same label, twice as many pixels
    q = Quads();
    ASSERT_EQ(q.size(), 1u);
    // Glyph bitmaps have whole-pixel sizes, so the doubled height may be off by a little.
    EXPECT_NEAR(q[0].Bounds().height, 2 * h1, 2.0f);
    // The glyph's texels match its pixels: the atlas holds it at the doubled size.
    const float texels = (q[0].uv[1].y - q[0].uv[0].y) * Font::kAtlasSize;
    // The uv span times the atlas size gives texels. A scale-1 glyph merely stretched would have
    // only about half as many as its pixels.
    EXPECT_NEAR(texels, q[0].Bounds().height, 0.5f);
}

TEST(Fonts, AMissingFontFileLogsOneErrorAndLoadsNothing) {
    LogCapture log;
    EXPECT_EQ(Font::Load("/no/such/font.ttf"), nullptr);
    EXPECT_TRUE(log.Contains("Font could not be loaded: /no/such/font.ttf"));
    ASSERT_NE(Font::Default(), nullptr);
    const Font::Glyph& g = Font::Default()->GetGlyph(U'A', 32);
    EXPECT_TRUE(g.valid);
    EXPECT_GT(g.width, 10);
    // Comparing addresses shows that the second call returns the stored glyph, not an equal new
    // one.
    EXPECT_EQ(&Font::Default()->GetGlyph(U'A', 32), &g) << "glyphs are cached";
}

// A later copy of a font (a later engine's) takes what the first rendered, glyph for glyph.
TEST(Fonts, TwoCopiesOfOneFontFileLayTheSameGlyphsIntoTheSameAtlasPlaces) {
    constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    auto first = Font::Load(kBold);
    auto second = Font::Load(kBold);
    if (!first || !second) GTEST_SKIP() << "no DejaVu Sans Bold";
    const std::u32string text = U"Shield fall 42!";
    for (int px : {18, 40})
        for (char32_t c : text) {
            // Both fonts get the same requests in the same order, since a glyph's atlas place can
            // depend on those before it. Repeated letters such as 'l' also go through the cache.
            const Font::Glyph a = first->GetGlyph(c, px), b = second->GetGlyph(c, px);
            EXPECT_EQ(std::tie(a.valid, a.width, a.height, a.bearingX, a.bearingY, a.advance, a.atlasX, a.atlasY),
                      std::tie(b.valid, b.width, b.height, b.bearingX, b.bearingY, b.advance, b.atlasX, b.atlasY))
                << static_cast<int>(c) << " at " << px;
        }
    EXPECT_EQ(first->GetMetrics(40).lineHeight, second->GetMetrics(40).lineHeight);
    EXPECT_GT(first->GetMetrics(40).lineHeight, 0);
    // Equal places are not enough: the rendered texels of the whole atlas must match too.
    EXPECT_EQ(first->Atlas().Pixels(), second->Atlas().Pixels());
}
