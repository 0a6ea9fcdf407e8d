/*
 * Turns a label's string into coloured, textured quads, with FreeType rasterising the glyphs. Text
 * is stored as UTF-8, parsed into items (glyphs, sprites, newlines), measured and broken into
 * lines by Layout, then emitted by OnBuildMesh. Each Font packs its glyphs into its own atlas,
 * while finished bitmaps and metrics are shared by all fonts of the same path behind one mutex. A
 * change through SetVerticesDirty drops the parsed items, and Layout must run before lines_,
 * metrics_ or scale_ are read. FreeType works in pixels and the mesh in rect units, so values are
 * divided by the canvas scale on the way out.
 */
#include "platform/ui/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/enum_names.h"

// The names stand in the order of the enumerators, TopLeft = 0 to BottomRight = 8, so reordering
// the enum means reordering this list too.
SF_UI_ENUM_NAMES(eng::ui::TextAlignment, "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight")

namespace eng::ui {

// ---- fonts ----

namespace {

// One FreeType library serves the whole process and is started on first use. A failed start is
// remembered as null, so it is logged once and not tried again; Load then fails for every path.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Log::Error("FreeType could not start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

// The face is opened before the Font exists, so a failure leaves nothing to release. From the
// assignment of face_ on, the Font owns the face and its destructor closes it. The path is kept
// because it is the key to the shared rasters.
std::unique_ptr<Font> Font::Load(const std::string& path) {
    FT_Library lib = Library();
    FT_Face face = nullptr;
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
        Log::Error("Font could not be loaded: " + path);
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    f->face_ = face;
    f->atlas_ = Texture::Create(kAtlasSize, kAtlasSize, TextureFormat::Alpha8);
    f->atlas_->SetName(path + " atlas");
    f->path_ = path;
    f->SetName(path);
    return f;
}

Font* Font::Default() {
    // Never destroyed: labels and draw lists may refer to it until the process ends.
    static Font* f = [] {
        // A copy of the font under the application's assets wins over the system path. If the
        // chosen file cannot be read, the static stays null for good, so callers have to cope with
        // a null default font.
        std::string path = kDefaultFontPath;
        std::filesystem::path assets = Application::AssetsPath() / "fonts" / "DejaVuSans.ttf";
        std::error_code ec;
        if (!Application::AssetsPath().empty() && std::filesystem::exists(assets, ec)) path = assets.string();
        return Load(path).release();
    }();
    return f;
}

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// A face holds one pixel size at a time, so anything that reads from it must call this first. The
// early return spares FreeType the work when the size is unchanged, and currentSize_ moves only on
// success, so a failed call is tried again next time. Width 0 tells FreeType to use the height for
// both.
bool Font::SetSize(int px) {
    if (!face_) return false;
    if (px == currentSize_) return true;
    if (FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(px)) != 0) return false;
    currentSize_ = px;
    return true;
}

namespace {

// What FreeType made of a file's glyphs and sizes, kept per process: every engine's copy
// of a font lays out the same text, and rendering a glyph costs far more than copying it.
struct Rasters {
    struct Raster {
        Font::Glyph glyph;               // its atlas place is each font's own
        std::vector<std::uint8_t> rows;  // bottom row first, as the atlas takes them
    };
    std::unordered_map<std::uint64_t, Raster> glyphs;
    std::unordered_map<int, Font::Metrics> metrics;
};
// Guards everything reached through RastersOf. The function takes no lock itself, so callers hold
// the mutex for the call and for as long as they use the returned reference.
std::mutex g_rastersMutex;
Rasters& RastersOf(const std::string& path) {
    static std::unordered_map<std::string, Rasters> all;
    return all[path];
}

}  // namespace

// Looks in this font's own cache, then in the shared one, and asks FreeType last. The lock is
// released while FreeType works; if another thread stores the same size meanwhile, emplace keeps
// the first entry. When the size cannot be set, zero metrics are cached in this font only, not in
// the shared table.
Font::Metrics Font::GetMetrics(int px) {
    if (auto it = metrics_.find(px); it != metrics_.end()) return it->second;
    {
        std::lock_guard<std::mutex> lock(g_rastersMutex);
        const Rasters& kept = RastersOf(path_);
        if (auto it = kept.metrics.find(px); it != kept.metrics.end()) return metrics_.emplace(px, it->second).first->second;
    }
    Metrics m;
    if (SetSize(px)) {
        FT_Face face = static_cast<FT_Face>(face_);
        // FreeType gives these in 26.6 fixed point, 64 units to the pixel: 2240 becomes 35.0.
        m.ascender = static_cast<float>(face->size->metrics.ascender) / 64.0f;
        m.descender = static_cast<float>(face->size->metrics.descender) / 64.0f;
        m.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
        std::lock_guard<std::mutex> lock(g_rastersMutex);
        RastersOf(path_).metrics.emplace(px, m);
    }
    metrics_.emplace(px, m);
    return m;
}

// Returns the glyph at this pixel size, taking its bitmap from the shared rasters or rendering it,
// then placing it in this font's atlas. The reference stays good as more glyphs are added, since
// unordered_map does not move its elements. A glyph that fails to load is cached as well, with no
// size and no advance, and is not tried again.
const Font::Glyph& Font::GetGlyph(char32_t cp, int px) {
    // Pixel size in the upper 32 bits, code point in the lower: 'A' (0x41) at 36 px gives
    // 0x2400000041. The same key serves both the font's cache and the shared one.
    const std::uint64_t key = (static_cast<std::uint64_t>(px) << 32) | static_cast<std::uint32_t>(cp);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph g;
    bool rendered = false;
    {
        std::lock_guard<std::mutex> lock(g_rastersMutex);
        const Rasters& kept = RastersOf(path_);
        if (auto it = kept.glyphs.find(key); it != kept.glyphs.end()) {
            g = it->second.glyph;
            // The rows are copied out under the lock, so the atlas upload below can run without
            // it.
            scratch_ = it->second.rows;
            rendered = true;
        }
    }
    if (!rendered && SetSize(px) && FT_Load_Char(static_cast<FT_Face>(face_), cp, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot slot = static_cast<FT_Face>(face_)->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.bearingX = slot->bitmap_left;
        g.bearingY = slot->bitmap_top;
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        g.valid = true;
        // Bitmap row 0 is the glyph's top; the texture wants its bottom row first.
        scratch_.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
        for (int row = 0; row < g.height; ++row) {
            // Source rows are pitch bytes apart, which may be more than the width, while the
            // destination is packed tightly. In a glyph 3 rows high, source row 0 lands in row 2.
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            std::memcpy(scratch_.data() + static_cast<std::size_t>(g.height - 1 - row) * static_cast<std::size_t>(g.width), src,
                        static_cast<std::size_t>(g.width));
        }
        std::lock_guard<std::mutex> lock(g_rastersMutex);
        // Stored before the atlas place is chosen, so the shared copy carries the full bitmap size
        // and no position; each font packs it for itself.
        RastersOf(path_).glyphs.emplace(key, Rasters::Raster{g, scratch_});
        rendered = true;
    }
    if (rendered) {
        if (g.width > 0 && g.height > 0) {
            // Shelf packing with a one-texel gutter.
            if (penX_ + g.width + 1 > kAtlasSize) {
                // The shelf is full, so a new one starts above the tallest glyph of the old one.
                // With penY_ 1 and rowHeight_ 14 the next shelf begins at 16, leaving one empty
                // texel between them so that filtering does not pick up a neighbour.
                penX_ = 1;
                penY_ += rowHeight_ + 1;
                rowHeight_ = 0;
            }
            if (penY_ + g.height + 1 > kAtlasSize || g.width + 2 > kAtlasSize) {
                Log::Warning("Font atlas full: glyph dropped");
                // Only the size is cleared. The advance stays, so the text keeps its spacing with
                // a gap where the glyph would be, and the zero width keeps later code from drawing
                // it.
                g.width = g.height = 0;
            } else {
                g.atlasX = penX_;
                g.atlasY = penY_;
                atlas_->SetPixels(g.atlasX, g.atlasY, g.width, g.height, scratch_.data());
                penX_ += g.width + 1;
                rowHeight_ = std::max(rowHeight_, g.height);
            }
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// ---- rich text ----

namespace richtext {
namespace {

// One code point from UTF-8; invalid bytes read as U+FFFD.
char32_t NextCodepoint(std::string_view s, std::size_t& i) {
    // Needs i < s.size(), and always moves i by at least one byte, which is what lets the loop in
    // Parse end.
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes. For C3 A9 the
    // lead gives 3, then (3 << 6) | 0x29 is U+00E9.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // i is left on the byte that broke the sequence, so that byte is read afresh as the start
        // of the next character.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
    return s;
}

// Reads unsigned decimal digits, quoted or not. Signs, inner blanks and empty input fail, and out
// is written only on success. The limit is checked after every digit, so v cannot overflow however
// long the input is.
bool ParseInt(std::string_view s, int& out) {
    s = Unquote(s);
    if (s.empty()) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > 1000000) return false;
    }
    out = v;
    return true;
}

// <sprite="Name" index=N>, <sprite name="Name" index=N>: the body after "sprite".
bool ParseSprite(std::string_view body, Ref<Sprite>& out) {
    // For ="Coin" index=2 the first block takes Coin and leaves i just past the closing quote; the
    // loop then reads the key=value pairs. A later name= replaces the first name, unknown keys are
    // skipped, and a missing index means 0.
    std::string_view name;
    int index = 0;
    std::size_t i = 0;
    if (!body.empty() && body[0] == '=') {
        std::size_t end = body.find(' ', 1);
        if (body.size() > 1 && body[1] == '"') end = body.find('"', 2) == std::string_view::npos ? std::string_view::npos : body.find('"', 2) + 1;
        if (end == std::string_view::npos) end = body.size();
        name = Unquote(body.substr(1, end - 1));
        i = end;
    }
    while (i < body.size()) {
        while (i < body.size() && body[i] == ' ') ++i;
        std::size_t eq = body.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string_view key = Trim(body.substr(i, eq - i));
        std::size_t vEnd = eq + 1;
        if (vEnd < body.size() && body[vEnd] == '"') {
            std::size_t q = body.find('"', vEnd + 1);
            if (q == std::string_view::npos) return false;
            vEnd = q + 1;
        } else {
            vEnd = body.find(' ', vEnd);
            if (vEnd == std::string_view::npos) vEnd = body.size();
        }
        std::string_view value = body.substr(eq + 1, vEnd - eq - 1);
        if (key == "index") {
            if (!ParseInt(value, index)) return false;
        } else if (key == "name") {
            name = Unquote(value);
        }
        i = vEnd;
    }
    // False means the tag is malformed and will be shown as text. A well-formed tag whose sprite
    // is not found still returns true with an empty out, so the tag disappears and Layout reserves
    // a square for it.
    if (name.empty()) return false;
    Ref<TextSpriteAsset> sheet = Resources::Load<TextSpriteAsset>(name);
    if (TextSpriteAsset* a = sheet.Get()) {
        out = Ref<Sprite>(a->At(index));
    } else if (index == 0) {
        out = Resources::Load<Sprite>(name);   // a lone sprite by that name is its own index 0
    }
    if (!out) Log::Warning("Text sprite not found: " + std::string(name) + " index " + std::to_string(index));
    return true;
}

}  // namespace

// Accepts #rgb, #rgba, #rrggbb, #rrggbbaa and the lower-case names in the table, with or without
// quotes. On failure out is left alone, and without alpha digits the colour is opaque.
bool ParseColor(std::string_view s, Color& out) {
    s = Unquote(s);
    if (!s.empty() && s[0] == '#') {
        if (s.size() != 7 && s.size() != 9 && s.size() != 4 && s.size() != 5) return false;
        std::array<float, 4> c{1, 1, 1, 1};
        const bool shortForm = s.size() <= 5;
        const std::size_t n = shortForm ? s.size() - 1 : (s.size() - 1) / 2;
        for (std::size_t k = 0; k < n; ++k) {
            int v;
            if (shortForm) {
                int h = Hex(s[1 + k]);
                if (h < 0) return false;
                // Times 17 repeats the hex digit: 8 becomes 136, which is 0x88, so #f80 equals
                // #ff8800.
                v = h * 17;
            } else {
                int hi = Hex(s[1 + 2 * k]), lo = Hex(s[2 + 2 * k]);
                if (hi < 0 || lo < 0) return false;
                v = hi * 16 + lo;
            }
            c[k] = static_cast<float>(v) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    struct Named { std::string_view name; Color c; };
    static constexpr Named kNames[] = {
        {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}}, {"red", {1, 0, 0, 1}}, {"green", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}}, {"yellow", {1, 1, 0, 1}}, {"orange", {1, 0.5f, 0, 1}}, {"purple", {0.627f, 0.125f, 0.941f, 1}},
    };
    for (const Named& nm : kNames)
        if (nm.name == s) {
            out = nm.c;
            return true;
        }
    return false;
}

// Walks the text once. A recognised tag is skipped or becomes an item, and anything else goes
// through NextCodepoint one character at a time. Items are appended, so the caller clears out
// first if it wants only this text.
void Parse(std::string_view text, bool rich, std::vector<TextItem>& out) {
    std::array<Color, 16> stack{};
    int depth = 0;
    auto current = [&](TextItem& it) {
        if (depth > 0) {
            it.hasColor = true;
            it.color = stack[static_cast<std::size_t>(depth - 1)];
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (rich && text[i] == '<') {
            std::size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool handled = true;
                if (tag.rfind("color=", 0) == 0 || tag.rfind("color ", 0) == 0) {
                    Color c;
                    std::size_t eq = tag.find('=');
                    if (eq != std::string_view::npos && ParseColor(tag.substr(eq + 1), c)) {
                        if (depth < static_cast<int>(stack.size())) stack[static_cast<std::size_t>(depth++)] = c;
                    } else {
                        handled = false;
                    }
                } else if (tag == "/color") {
                    // A closing tag returns to the colour that was active before the matching
                    // opening tag; with nothing open it is swallowed without effect.
                    if (depth > 0) --depth;
                } else if (tag.rfind("sprite", 0) == 0 && (tag.size() == 6 || tag[6] == '=' || tag[6] == ' ')) {
                    TextItem it;
                    it.kind = TextItem::Kind::Sprite;
                    if (ParseSprite(tag.substr(6), it.sprite)) out.push_back(it);
                    else handled = false;
                } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "u" || tag == "/u" || tag == "/size" ||
                           tag.rfind("size=", 0) == 0) {
                    // Styles we do not draw differently: the tag is simply not shown.
                } else {
                    // Unhandled tags fall through to the code below, which emits just the '<' as a
                    // glyph. Parsing resumes at the next character, so a valid tag later in the
                    // text is still found.
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        TextItem it;
        char32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            it.kind = TextItem::Kind::Newline;
        } else if (cp == '\r') {
            // Dropped, so a CR LF pair gives a single line break.
            continue;
        } else {
            it.codepoint = cp;
        }
        current(it);
        out.push_back(it);
    }
}

}  // namespace richtext

// ---- label ----

TextLabel::TextLabel() {
    text_.reserve(128);
    items_.reserve(128);
    advances_.reserve(128);
    inkLeft_.reserve(128);
    inkRight_.reserve(128);
    lines_.reserve(8);
}

void TextLabel::SetVerticesDirty() {
    // Layout re-parses only when this is false, so every change to the text or to the rich text
    // switch has to come through here.
    parsed_ = false;
    Graphic::SetVerticesDirty();
}

void TextLabel::SetText(std::string_view text) {
    // Setting the same text again costs a comparison and does not rebuild the mesh.
    if (text == text_) return;
    text_.assign(text.data(), text.size());
    SetVerticesDirty();
}

void TextLabel::SetText(const char* buffer, int start, int length) {
    if (!buffer || start < 0 || length <= 0) {
        SetText(std::string_view());
        return;
    }
    SetText(std::string_view(buffer + start, static_cast<std::size_t>(length)));
}

void TextLabel::SetText(const char16_t* buffer, int start, int length) {
    // UTF-16 to UTF-8 in place of the old text; the string keeps its capacity.
    text_.clear();
    if (buffer && start >= 0 && length > 0) {
        const char16_t* p = buffer + start;
        for (int k = 0; k < length; ++k) {
            char32_t cp = p[k];
            if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < length && p[k + 1] >= 0xDC00 && p[k + 1] <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra ++k steps over the second half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (p[k + 1] - 0xDC00);
                ++k;
            }
            if (cp < 0x80) {
                text_.push_back(static_cast<char>(cp));
            } else if (cp < 0x800) {
                text_.push_back(static_cast<char>(0xC0 | (cp >> 6)));
                text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else if (cp < 0x10000) {
                text_.push_back(static_cast<char>(0xE0 | (cp >> 12)));
                text_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            } else {
                text_.push_back(static_cast<char>(0xF0 | (cp >> 18)));
                text_.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
                text_.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
                text_.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
            }
        }
    }
    SetVerticesDirty();
}

float TextLabel::PixelScale() const {
    Canvas* c = GetCanvas();
    float s = c ? c->ScaleFactor() : 1.0f;
    // A scale of zero or less is replaced by 1, because Layout and its callers divide by it.
    return s > 0 ? s : 1.0f;
}

// Fills the per-item advances and ink extents and then the line list, all in rect units. It
// overwrites the results of the previous call, whatever width that used, so each caller runs its
// own Layout before reading lines_.
void TextLabel::Layout(float width, bool wrap) {
    Font* font = GetFont();
    if (!parsed_) {
        items_.clear();
        richtext::Parse(text_, rich_, items_);
        parsed_ = true;
    }
    scale_ = PixelScale();
    // Glyphs are rasterised at their size on screen: font size 36 at scale 1.5 gives 54 px, and
    // inv brings the measurements back to rect units. The scale_ saved above is what MeshStale
    // compares, so a change of canvas scale marks the mesh as out of date.
    pixelSize_ = std::clamp(static_cast<int>(std::lround(fontSize_ * scale_)), 1, 512);
    metrics_ = font ? font->GetMetrics(pixelSize_) : Font::Metrics{};
    const float inv = 1.0f / scale_;
    // Per item: the pen advance, and the ink's extent around the pen (glyphs overhang a little).
    advances_.resize(items_.size());
    inkLeft_.resize(items_.size());
    inkRight_.resize(items_.size());
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const TextItem& it = items_[k];
        float adv = 0, l = 0, r = 0;
        if (it.kind == TextItem::Kind::Glyph && font) {
            const Font::Glyph& g = font->GetGlyph(it.codepoint, pixelSize_);
            adv = g.advance * inv;
            if (g.width > 0) {
                // A visible glyph's ink covers at least its whole advance, and more where it
                // overhangs. Glyphs without a bitmap, such as spaces, keep l = r = 0, which the
                // code below reads as no ink.
                l = std::min(0.0f, static_cast<float>(g.bearingX) * inv);
                r = std::max(adv, static_cast<float>(g.bearingX + g.width) * inv);
            }
        } else if (it.kind == TextItem::Kind::Sprite) {
            const Sprite* sp = it.sprite.Get();
            float h = metrics_.ascender * inv;
            // An inline sprite is as tall as the ascender and keeps its aspect: a 64 x 32 rect at
            // height 20 is 40 wide. A missing sprite, or one without height, takes a square.
            adv = r = sp && sp->rect.height > 0 ? h * sp->rect.width / sp->rect.height : h;
        }
        advances_[k] = adv;
        inkLeft_[k] = l;
        inkRight_[k] = r;
    }
    lines_.clear();
    // Ink extent of items [first, end) laid from pen 0.
    auto measure = [&](Line& line) {
        // Blanks at either end do not count towards the width. Two items with advance 10 and ink
        // [-1, 10] and [0, 12] give inkLeft -1 and width 23.
        float pen = 0, lo = 0, hi = 0;
        bool any = false;
        for (int k = line.first; k < line.end; ++k) {
            const auto ki = static_cast<std::size_t>(k);
            if (inkRight_[ki] > inkLeft_[ki]) {
                lo = any ? std::min(lo, pen + inkLeft_[ki]) : pen + inkLeft_[ki];
                hi = any ? std::max(hi, pen + inkRight_[ki]) : pen + inkRight_[ki];
                any = true;
            }
            pen += advances_[ki];
        }
        line.inkLeft = any ? lo : 0;
        line.width = any ? hi - lo : 0;
        lines_.push_back(line);
    };
    Line line;
    int lastSpace = -1;
    float pen = 0, lineLeft = 0;
    bool lineInk = false;
    const int n = static_cast<int>(items_.size());
    for (int k = 0; k < n; ++k) {
        const auto ki = static_cast<std::size_t>(k);
        const TextItem& it = items_[ki];
        if (it.kind == TextItem::Kind::Newline) {
            line.end = k;
            measure(line);
            // The newline item itself belongs to neither line.
            line = Line{k + 1, k + 1, 0, 0};
            pen = 0;
            lineInk = false;
            lastSpace = -1;
            continue;
        }
        const bool space = it.kind == TextItem::Kind::Glyph && it.codepoint == ' ';
        const bool ink = inkRight_[ki] > inkLeft_[ki];
        // Only an item with ink can cause a wrap, so trailing spaces may run past the edge.
        // Needing earlier ink on the line keeps at least one visible item per line, even if it is
        // wider than the rect. The 0.01 absorbs rounding when the text fits exactly.
        if (wrap && ink && lineInk && pen + inkRight_[ki] - lineLeft > width + 0.01f && k > line.first) {
            // Breaks at the last space, which is left out of both lines, or in front of item k
            // when the line has none. With advances of 10 and width 45, "ab cd" overflows at d:
            // the first line is items [0, 2) and the next starts at c.
            const int breakAt = lastSpace >= line.first ? lastSpace : k;
            line.end = breakAt;
            measure(line);
            const int next = lastSpace >= line.first ? lastSpace + 1 : k;
            line = Line{next, next, 0, 0};
            lastSpace = -1;
            pen = 0;
            lineInk = false;
            // The items between the break and k were already walked on the old line, so their pen
            // and left ink are worked out again from the new line's start. In the example c moves
            // the pen to 10 before d is placed.
            for (int j = next; j < k; ++j) {
                const auto ji = static_cast<std::size_t>(j);
                if (!lineInk && inkRight_[ji] > inkLeft_[ji]) {
                    lineLeft = pen + inkLeft_[ji];
                    lineInk = true;
                }
                pen += advances_[ji];
            }
        }
        if (ink && !lineInk) {
            lineLeft = pen + inkLeft_[ki];
            lineInk = true;
        }
        if (space) lastSpace = k;
        pen += advances_[ki];
    }
    // The last line is added even when it is empty, so empty text has one line and a final newline
    // adds another.
    line.end = n;
    measure(line);
}

int TextLabel::LineCount() {
    UiRect* rt = GetUiRect();
    Layout(rt ? rt->Size().x : 0, wrap_);
    return static_cast<int>(lines_.size());
}

// Measures without wrapping, so the width is that of the longest line as broken by newlines alone.
// This leaves unwrapped lines in lines_, and OnBuildMesh lays out again before drawing.
Vector2 TextLabel::PreferredSize() {
    Layout(0, false);
    float w = 0;
    for (const Line& l : lines_) w = std::max(w, l.width);
    const float inv = 1.0f / scale_;
    return {w, static_cast<float>(lines_.size()) * metrics_.lineHeight * inv};
}

void TextLabel::OnBuildMesh(UiMeshBuilder& vh) {
    vh.Clear();
    Font* font = GetFont();
    if (!font) return;
    const Rect r = GetPixelAdjustedRect();
    Layout(r.width, wrap_);
    if (items_.empty()) return;
    const float inv = 1.0f / scale_;
    const float lineH = metrics_.lineHeight * inv, asc = metrics_.ascender * inv, desc = metrics_.descender * inv;
    // From the ascender of the first line to the descender of the last. desc is negative, so
    // subtracting it adds height: 3 lines with lineH 12, asc 9 and desc -3 make 36.
    const float blockH = static_cast<float>(lines_.size() - 1) * lineH + asc - desc;
    const int a = static_cast<int>(alignment_);
    // Relies on the enum running row by row, three to a row: Bottom is 7, so h = 1 (centre) and v
    // = 2 (bottom).
    const int h = a % 3, v = a / 3;
    float top = r.YMax();
    if (v == 1) top = r.y + r.height * 0.5f + blockH * 0.5f;
    else if (v == 2) top = r.y + blockH;
    const ObjectId atlas = font->AtlasId();
    const float atlasSize = static_cast<float>(Font::kAtlasSize);
    vh.SetTexture(atlas, UiTextureKind::Alpha);
    bool glyphRun = true;
    // One pass over the text at an offset: the outline passes draw glyphs only, in the
    // outline colour, under the text.
    auto pass = [&](Vector2 offset, const Color* outline) {
        for (std::size_t li = 0; li < lines_.size(); ++li) {
            const Line& line = lines_[li];
            const float baseline = top - asc - static_cast<float>(li) * lineH + offset.y;
            // The line's ink, not its advances, is what alignment fits into the rect.
            float pen = r.x - line.inkLeft;
            // Subtracting inkLeft puts the ink itself in place. In a rect 100 wide, a line of
            // width 23 and inkLeft -1 starts its pen at 39.5 and its ink at 38.5, leaving 38.5 on
            // both sides.
            if (h == 1) pen = r.x + (r.width - line.width) * 0.5f - line.inkLeft;
            else if (h == 2) pen = r.XMax() - line.width - line.inkLeft;
            pen += offset.x;
            for (int k = line.first; k < line.end; ++k) {
                const TextItem& it = items_[static_cast<std::size_t>(k)];
                const float adv = advances_[static_cast<std::size_t>(k)];
                Color c = color_;
                if (it.hasColor) c = Color{it.color.r, it.color.g, it.color.b, it.color.a * color_.a};
                // The outline takes on the glyph's own alpha, so fading the label or a colour tag
                // fades the ring with it.
                if (outline) c = Color{outline->r, outline->g, outline->b, outline->a * c.a};
                if (it.kind == TextItem::Kind::Glyph) {
                    const Font::Glyph& g = font->GetGlyph(it.codepoint, pixelSize_);
                    if (g.width > 0 && g.height > 0) {
                        // A sprite has switched the texture since the last glyph. Switching back
                        // only here lets runs of glyphs share one texture setting.
                        if (!glyphRun) {
                            vh.SetTexture(atlas, UiTextureKind::Alpha);
                            glyphRun = true;
                        }
                        const float x0 = pen + static_cast<float>(g.bearingX) * inv;
                        const float y1 = baseline + static_cast<float>(g.bearingY) * inv;
                        const float x1 = x0 + static_cast<float>(g.width) * inv;
                        const float y0 = y1 - static_cast<float>(g.height) * inv;
                        const Vector2 uv0(static_cast<float>(g.atlasX) / atlasSize, static_cast<float>(g.atlasY) / atlasSize);
                        const Vector2 uv1(static_cast<float>(g.atlasX + g.width) / atlasSize, static_cast<float>(g.atlasY + g.height) / atlasSize);
                        vh.AddQuad({x0, y0}, {x1, y1}, c, uv0, uv1);
                    }
                } else if (it.kind == TextItem::Kind::Sprite && !outline) {
                    if (const Sprite* s = it.sprite.Get()) {
                        const Edges uv = s->OuterUV();
                        vh.SetTexture(s->texture ? s->texture.Id() : ObjectId{}, s->texture ? UiTextureKind::Rgba : UiTextureKind::White);
                        glyphRun = false;
                        // Sprites keep their own colours and take only the label's alpha; colour
                        // tags do not affect them.
                        Color white{1, 1, 1, color_.a};
                        vh.AddQuad({pen, baseline}, {pen + adv, baseline + asc}, white, {uv.left, uv.bottom}, {uv.right, uv.top});
                    }
                }
                pen += adv;
            }
        }
    };
    if (outlineWidth_ > 0 && outlineColor_.a > 0) {
        // 0.7071 is about 1 / sqrt(2), so the diagonal copies lie as far out as the straight ones:
        // width 2 gives offsets of 1.414 on each axis. The ring draws each glyph eight times
        // before the text itself, which then covers it.
        const float w = outlineWidth_, d = outlineWidth_ * 0.7071f;
        const Vector2 ring[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (const Vector2& o : ring) pass(o, &outlineColor_);
    }
    pass(Vector2(0), nullptr);
}

void TextLabel::Fields(Archive& ar) {
    ClippableGraphic::Fields(ar);
    Field(ar, "m_text", text_);
    Field(ar, "m_fontSize", fontSize_);
    Field(ar, "m_textAlignment", alignment_);
    Field(ar, "m_enableWordWrapping", wrap_);
    Field(ar, "m_isRichText", rich_);
    Field(ar, "m_fontAsset", font_);
    Field(ar, "m_outlineColor", outlineColor_);
    Field(ar, "m_outlineWidth", outlineWidth_);
    // Reading writes the members directly and bypasses the setters, so the parsed items and the
    // mesh have to be invalidated here.
    if (ar.Reading()) SetVerticesDirty();
}

}  // namespace eng::ui
