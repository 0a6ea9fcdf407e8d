#pragma once
// Text labels on FreeType: size, alignment, colour, word wrapping, rich text with
// <color=#rrggbb(aa)> ... </color> and inline <sprite="Asset" index=N> tags.
//
// Glyphs are rasterised on first use into one coverage atlas per font (an Alpha8 texture
// the renderer uploads; bottom row first, so glyphs stand upright with v pointing up).
// Setting text from a character buffer copies into the label's reserved storage: once a
// label has held text of that length and its glyphs exist, updating it allocates nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/texture.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace eng::ui {

class Font final : public Asset {
public:
    struct Glyph {
        bool valid = false;
        int width = 0, height = 0;      // bitmap pixels
        int bearingX = 0, bearingY = 0; // from the pen on the baseline to the bitmap's top-left
        float advance = 0;              // pixels
        int atlasX = 0, atlasY = 0;     // the bitmap's lower-left texel in the atlas
    };
    struct Metrics {
        float ascender = 0, descender = 0, lineHeight = 0;  // pixels; descender is negative
    };

    // DejaVu Sans, loaded once.
    static Font* Default();
    // A font from a TrueType file; null (and one error) when it cannot be read.
    static std::unique_ptr<Font> Load(const std::string& path);
    ~Font() override;

    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
    Metrics GetMetrics(int pixelSize);
    static constexpr int kAtlasSize = 2048;
    Texture& Atlas() { return *atlas_; }
    ObjectId AtlasId() const { return atlas_->Id(); }

private:
    Font() = default;
    bool SetSize(int pixelSize);
    void* face_ = nullptr;  // FT_Face
    std::string path_;      // the file, which keys the process's rasters of it
    int currentSize_ = 0;
    std::unique_ptr<Texture> atlas_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;   // shelf packer
    std::vector<std::uint8_t> scratch_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<int, Metrics> metrics_;
};

enum class TextAlignment { TopLeft = 0, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// One parsed element of a label's text.
struct TextItem {
    enum class Kind : std::uint8_t { Glyph, Sprite, Newline };
    Kind kind = Kind::Glyph;
    char32_t codepoint = 0;
    bool hasColor = false;
    Color color;
    Ref<Sprite> sprite;
};

namespace richtext {
// Appends the items of `text` to `out`. With `rich` off every character is literal.
// Unknown or malformed tags stay as literal text.
void Parse(std::string_view text, bool rich, std::vector<TextItem>& out);
// "#rrggbb", "#rrggbbaa" or a few colour names.
[[nodiscard]] bool ParseColor(std::string_view s, Color& out);
}  // namespace richtext

class TextLabel : public ClippableGraphic {
public:
    TextLabel();

    const std::string& Text() const { return text_; }
    void SetText(std::string_view text);
    // The characters buffer[start, start + length); no string is made.
    void SetText(const char* buffer, int start, int length);
    void SetText(const char16_t* buffer, int start, int length);

    float FontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; SetVerticesDirty(); }
    TextAlignment Alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; SetVerticesDirty(); }
    [[nodiscard]] bool WordWrapping() const { return wrap_; }
    void SetWordWrapping(bool on) { wrap_ = on; SetVerticesDirty(); }
    [[nodiscard]] bool RichText() const { return rich_; }
    void SetRichText(bool on) { rich_ = on; SetVerticesDirty(); }
    Font* GetFont() const { return font_ ? font_.Get() : Font::Default(); }
    void SetFont(Font* f) { font_ = Ref<Font>(f); SetVerticesDirty(); }
    // A ring of the glyphs in `color`, `width` rect units wide, drawn under the text (legible
    // light text on light backgrounds). Width 0 or a transparent colour: none.
    Color OutlineColor() const { return outlineColor_; }
    float OutlineWidth() const { return outlineWidth_; }
    void SetOutline(const Color& color, float width) { outlineColor_ = color; outlineWidth_ = width; SetVerticesDirty(); }

    // Lines of the last layout, and the size the text needs (in rect units).
    int LineCount();
    Vector2 PreferredSize();

    void OnBuildMesh(UiMeshBuilder& vh) override;
    ObjectId MainTexture() const override {
        Font* f = GetFont();
        return f ? f->AtlasId() : ObjectId{};
    }
    UiTextureKind TextureKind() const override { return UiTextureKind::Alpha; }
    void SetVerticesDirty() override;
    void Fields(Archive& ar) override;

protected:
    [[nodiscard]] bool MeshStale() const override { return PixelScale() != scale_; }

private:
    struct Line {
        int first = 0, end = 0;  // items [first, end)
        float width = 0;         // ink width
        float inkLeft = 0;       // where the ink starts, from the pen's start
    };
    float PixelScale() const;
    void Layout(float width, bool wrap);
    std::string text_;
    float fontSize_ = 36;
    TextAlignment alignment_ = TextAlignment::TopLeft;
    bool wrap_ = true;
    bool rich_ = true;
    Ref<Font> font_;
    Color outlineColor_{0, 0, 0, 0};
    float outlineWidth_ = 0;
    std::vector<TextItem> items_;
    std::vector<float> advances_, inkLeft_, inkRight_;
    std::vector<Line> lines_;
    bool parsed_ = false;
    int pixelSize_ = 0;
    float scale_ = 1;
    Font::Metrics metrics_;
};

}  // namespace eng::ui
