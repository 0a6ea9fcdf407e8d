/*
 * Draws the interface's sprites in code and registers them, with a coin text sprite and a bold
 * font, as engine resources. Images are built from signed-distance shapes: a function gives a
 * point's distance to an edge, and a raster turns it into pixel coverage, painting or erasing in
 * call order. DrawKit makes the whole list; one cached copy has pixels, the other only names,
 * sizes and borders, depending on a thread-local flag the raster reads. InstallUiKit turns one
 * copy into textures and sprites, unless the engine already has them.
 */
#include "framework/ui/ui_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/core/resources.h"
#include "platform/render/texture.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace HalyardNamespace {

namespace {

using eng::Color;
using eng::Vector2;

constexpr float kPi = 3.14159265358979f;

// ---- a small signed-distance rasteriser (pixel units, y up, negative inside) ----

float Circle(Vector2 p, Vector2 c, float r) { return glm::length(p - c) - r; }

// The box is shrunk by r, measured, and the result grown by r again, which rounds the corners. The
// first term is the distance outside the shrunk box, the second the negative depth inside it. r
// must be at most half the shorter side, or the shrunk box turns inside out.
float RoundBox(Vector2 p, Vector2 min, Vector2 max, float r) {
    const Vector2 c = (min + max) * 0.5f, half = (max - min) * 0.5f;
    const Vector2 q = glm::abs(p - c) - (half - Vector2(r));
    return glm::length(glm::max(q, Vector2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// h is the place on a-b nearest to p; clamping it to 0..1 measures points past an end from that
// end, so the ends are round. a and b must differ, since their squared distance is a divisor.
float Segment(Vector2 p, Vector2 a, Vector2 b, float halfWidth) {
    const Vector2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - halfWidth;
}

// Works for either winding order. d keeps the smallest squared distance to an edge, so one square
// root at the end is enough; s flips at each edge that a horizontal ray from p crosses, so an odd
// count means inside. Neighbouring corners must differ, as each edge's squared length is a
// divisor.
float Polygon(Vector2 p, const Vector2* v, int n) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (int i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vector2 e = v[j] - v[i], w = p - v[i];
        const Vector2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // Each edge includes its lower end but not its upper one (>= against <), so a ray through
        // a corner shared by two edges is not counted wrongly.
        const bool c0 = p.y >= v[i].y, c1 = p.y < v[j].y, c2 = e.x * w.y > e.y * w.x;
        if ((c0 && c1 && c2) || (!c0 && !c1 && !c2)) s = -s;
    }
    return s * std::sqrt(d);
}

// A stroke along the circle of radius r around c, from angle a0 to a1 (radians, counter-clockwise).
float Arc(Vector2 p, Vector2 c, float r, float halfWidth, float a0, float a1) {
    const Vector2 d = p - c;
    // atan2 gives -pi to pi, so whole turns are added until the angle reaches a0, which must be
    // -pi or more. For a sweep from pi to 2 pi, a point straight below c starts at -pi/2, becomes
    // 3 pi/2 and falls inside.
    float a = std::atan2(d.y, d.x);
    while (a < a0) a += 2 * kPi;
    if (a <= a1) return std::fabs(glm::length(d) - r) - halfWidth;
    // Beyond the sweep the nearer end point counts, which gives the stroke round caps.
    const Vector2 e0 = c + r * Vector2(std::cos(a0), std::sin(a0)), e1 = c + r * Vector2(std::cos(a1), std::sin(a1));
    return std::min(glm::length(p - e0), glm::length(p - e1)) - halfWidth;
}

using Sdf = std::function<float(Vector2)>;

// Set while the blank kit is made: rasters keep their sizes and paint nothing.
thread_local bool t_sizesOnly = false;

// A picture in straight (not premultiplied) alpha with row 0 at the bottom. Pixels start as
// transparent white; under t_sizesOnly the array is empty, so px.size() is not always w * h.
struct Raster {
    int w, h;
    std::vector<Color> px;
    Raster(int width, int height) : w(width), h(height), px(t_sizesOnly ? 0 : static_cast<std::size_t>(width * height), Color{1, 1, 1, 0}) {}

    // Paints `c` over what is there, with one pixel of anti-aliasing.
    void Fill(const Sdf& sdf, Color c) {
        // A distance of -0.5 or less gives full cover, 0 gives half and 0.5 or more none. This
        // holds only for shapes measured in pixels, not in unit space.
        Each([&](Color& dst, Vector2 p) { Over(dst, c, std::clamp(0.5f - sdf(p), 0.0f, 1.0f)); });
    }
    // Erases what the shape covers.
    void Cut(const Sdf& sdf) {
        // Only alpha goes down; the colour stays, and a later Fill can paint over the hole.
        Each([&](Color& dst, Vector2 p) { dst.a *= 1 - std::clamp(0.5f - sdf(p), 0.0f, 1.0f); });
    }
    // A soft shadow `blur` pixels wide outside the shape.
    void Shadow(const Sdf& sdf, float blur, float alpha) {
        Each([&](Color& dst, Vector2 p) {
            // With a blur of 12, t is 1 at distance -1, 0.5 at 5 and 0 at 11; squaring it makes
            // the shade fade out gently. The inside gets the full alpha too, so the body is
            // painted afterwards.
            const float t = std::clamp(1 - (sdf(p) + 1) / blur, 0.0f, 1.0f);
            Over(dst, Color{0, 0, 0, 1}, alpha * t * t);
        });
    }
    template <class F>
    void Each(F&& f) {
        // With sizes only, px is empty and indexing it would run out of bounds.
        if (t_sizesOnly) return;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f(px[static_cast<std::size_t>(y * w + x)], Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    }
    // The "source over" blend for straight alpha: the colour moves towards src by the share that a
    // has in the resulting alpha. White at cover 0.5 over a pixel of alpha 0.5 gives alpha 0.75
    // and k = 0.67.
    static void Over(Color& dst, Color src, float cover) {
        const float a = src.a * cover;
        // This return also keeps `out` above 0 for the division below.
        if (a <= 0) return;
        const float out = a + dst.a * (1 - a);
        // Transparent pixels take the colour of what is painted, so filtering shows no dark fringe.
        const float k = dst.a > 0 ? a / out : 1.0f;
        dst.r += (src.r - dst.r) * k;
        dst.g += (src.g - dst.g) * k;
        dst.b += (src.b - dst.b) * k;
        dst.a = out;
    }
    // Four bytes a pixel in RGBA order, rounded to nearest: 0.5 becomes 128. A raster without
    // pixels gives an empty vector, which InstallUiKit passes on as a null pointer.
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> b(px.size() * 4);
        auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        for (std::size_t i = 0; i < px.size(); ++i) {
            b[i * 4 + 0] = q(px[i].r);
            b[i * 4 + 1] = q(px[i].g);
            b[i * 4 + 2] = q(px[i].b);
            b[i * 4 + 3] = q(px[i].a);
        }
        return b;
    }
};

// ---- the images ----

struct KitImage {
    // Also the sprite's resource key; the texture is stored under this name plus "_Texture".
    std::string name;
    int width, height;
    eng::ui::Edges border;  // nine-slice borders (zero: a simple image)
    std::vector<std::uint8_t> pixels;
};

const Color kWhite{1, 1, 1, 1};
const Color kEdge{0.70f, 0.70f, 0.70f, 1};     // the darker bottom edge, before tinting
const Color kOutline{0.80f, 0.80f, 0.80f, 1};  // a panel's darker outline, before tinting

// faceDrop lowers the white face over a fixed grey edge: at 0 the face spans y 10 to 106 and shows
// 10 px of edge, at 6 it spans 4 to 100 and shows 4. The sprite's size stays the same, so swapping
// the two moves only the face.
KitImage Button(const char* name, float faceDrop) {
    // Face radius 36 over a 10 px edge; the sprite is the smallest that slices cleanly.
    const int w = 96, h = 106;
    Raster r(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    r.Fill([&](Vector2 p) { return RoundBox(p, {0, 0}, {fw, fh - 10}, 36); }, kEdge);
    r.Fill([&](Vector2 p) { return RoundBox(p, {0, 10 - faceDrop}, {fw, fh - faceDrop}, 36); }, kWhite);
    // 40 is the corner of 36 plus 4 px to spare, and 50 also takes in the 10 px edge. That leaves
    // 16 px to stretch in each direction.
    return {name, w, h, {40, 50, 40, 40}, r.Bytes()};
}

// Presses like Button but is not sliced. The edge is the face colour times kEdge, so a coloured
// face gets a darker edge of its own hue.
KitImage RoundButton(const char* name, float faceDrop, Color face = kWhite) {
    const int w = 140, h = 150;
    Raster r(w, h);
    r.Fill([&](Vector2 p) { return Circle(p, {70, 70}, 70); }, Color{face.r * kEdge.r, face.g * kEdge.g, face.b * kEdge.b, 1});
    r.Fill([&](Vector2 p) { return Circle(p, {70, 80 - faceDrop}, 70); }, face);
    return {name, w, h, {}, r.Bytes()};
}

KitImage Panel() {
    const int s = 160;
    const float m = 12;  // room for the shadow
    Raster r(s, s);
    const float fs = static_cast<float>(s);
    auto body = [&](Vector2 p) { return RoundBox(p, {m, m}, {fs - m, fs - m}, 48); };
    // Adding 6 to y samples the body higher up, which moves the shadow 6 px down.
    r.Shadow([&](Vector2 p) { return body(p + Vector2(0, 6)); }, 12, 0.30f);
    r.Fill(body, kOutline);
    r.Fill([&](Vector2 p) { return RoundBox(p, {m + 4, m + 4}, {fs - m - 4, fs - m - 4}, 44); }, kWhite);
    // 64 is the margin of 12, the corner of 48 and 4 px to spare.
    return {"UI_Panel", s, s, {64, 64, 64, 64}, r.Bytes()};
}

KitImage Card() {
    const int s = 96;
    Raster r(s, s);
    const float fs = static_cast<float>(s);
    r.Fill([&](Vector2 p) { return RoundBox(p, {0, 0}, {fs, fs}, 32); }, kOutline);
    r.Fill([&](Vector2 p) { return RoundBox(p, {4, 4}, {fs - 4, fs - 4}, 28); }, kWhite);
    return {"UI_Card", s, s, {36, 36, 36, 36}, r.Bytes()};
}

KitImage Outline() {
    const int s = 96;
    Raster r(s, s);
    const float fs = static_cast<float>(s);
    // The absolute distance to the box's edge, less 4, leaves a stroke 8 px wide; with the box
    // inset by 4, it just reaches the sprite's border.
    r.Fill([&](Vector2 p) { return std::fabs(RoundBox(p, {4, 4}, {fs - 4, fs - 4}, 32)) - 4; }, kWhite);
    return {"UI_Outline", s, s, {40, 40, 40, 40}, r.Bytes()};
}

KitImage Pill() {
    const int w = 72, h = 64;
    Raster r(w, h);
    r.Fill([&](Vector2 p) { return RoundBox(p, {0, 0}, {72, 64}, 32); }, kWhite);
    // The radius is half the height, so the ends are half circles; the borders leave 8 px to
    // stretch across and none upwards.
    return {"UI_Pill", w, h, {32, 32, 32, 32}, r.Bytes()};
}

KitImage Disc(const char* name, bool ring) {
    const int s = 160;
    Raster r(s, s);
    // The ring covers radii 66 to 80, so its outer edge matches the full disc's.
    if (ring) r.Fill([&](Vector2 p) { return std::fabs(Circle(p, {80, 80}, 73)) - 7; }, kWhite);
    else r.Fill([&](Vector2 p) { return Circle(p, {80, 80}, 80); }, kWhite);
    return {name, s, s, {}, r.Bytes()};
}

// A tab: rounded top corners over a flat bottom that meets the panel below it; the fill
// is drawn in (an active white tab, a dimmed inactive one), since tab buttons only swap sprites.
KitImage Tab(const char* name, Color fill) {
    const int w = 96, h = 80;
    Raster r(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The box starts at y = -40, below the raster, so its lower corners of radius 32 fall outside
    // and the sides run straight to the bottom.
    r.Fill([&](Vector2 p) { return RoundBox(p, {0, -40}, {fw, fh}, 32); }, kOutline);
    r.Fill([&](Vector2 p) { return RoundBox(p, {4, -40}, {fw - 4, fh - 4}, 28); }, fill);
    return {name, w, h, {36, 8, 36, 36}, r.Bytes()};
}

KitImage SoftCircle() {
    const int s = 64;
    Raster r(s, s);
    // Writes pixels directly instead of blending a shape: alpha is 1 at the centre, 0.25 halfway
    // out (16 px) and 0 at 32 px.
    r.Each([](Color& dst, Vector2 p) {
        const float t = std::clamp(1 - glm::length(p - Vector2(32)) / 32, 0.0f, 1.0f);
        dst = Color{1, 1, 1, t * t};
    });
    return {"UI_SoftCircle", s, s, {}, r.Bytes()};
}

// Icons are drawn in unit space (0..1, y up) on a 128 px square.
constexpr int kIcon = 128;
// U scales a point and Px a length to pixels, the unit that Raster's anti-aliasing needs:
// Px(0.02f) is 2.56 px.
Vector2 U(float x, float y) { return Vector2(x, y) * static_cast<float>(kIcon); }
float Px(float units) { return units * static_cast<float>(kIcon); }

// `draw` also runs for the blank kit, where Fill and Cut do nothing.
KitImage Icon(const char* name, const std::function<void(Raster&)>& draw) {
    Raster r(kIcon, kIcon);
    draw(r);
    return {name, kIcon, kIcon, {}, r.Bytes()};
}

void SpeakerBody(Raster& r) {
    const Vector2 cone[] = {U(0.14f, 0.38f), U(0.30f, 0.38f), U(0.50f, 0.20f), U(0.50f, 0.80f), U(0.30f, 0.62f), U(0.14f, 0.62f)};
    // Subtracting a constant from a distance grows the shape by that much and rounds its corners;
    // the polygons of other icons use this too.
    r.Fill([&](Vector2 p) { return Polygon(p, cone, 6) - Px(0.02f); }, kWhite);
}

// The shield's outline, centred on (cx, cy) in unit space at `scale` of the full icon.
std::vector<Vector2> ShieldOutline(float cx, float cy, float scale) {
    auto at = [&](float x, float y) { return U(cx + (x - 0.5f) * scale, cy + (y - 0.5f) * scale); };
    std::vector<Vector2> v = {at(0.5f, 0.88f), at(0.82f, 0.76f)};
    // The sides curve into the point at the bottom.
    for (int k = 1; k <= 8; ++k) {
        // Runs down the right side: t = 0.5 gives (0.66, 0.44) and t = 1 the tip at (0.5, 0.12).
        const float t = static_cast<float>(k) / 8;
        v.push_back(at(0.82f - 0.32f * t * t, 0.76f - 0.64f * t));
    }
    // Goes back up the left side from 7, as the tip is already in; a repeated corner would make an
    // edge of zero length, which Polygon divides by.
    for (int k = 7; k >= 1; --k) {
        const float t = static_cast<float>(k) / 8;
        v.push_back(at(0.18f + 0.32f * t * t, 0.76f - 0.64f * t));
    }
    v.push_back(at(0.18f, 0.76f));
    return v;
}

void Phone(Raster& r) {
    r.Fill([](Vector2 p) { return RoundBox(p, U(0.35f, 0.18f), U(0.65f, 0.82f), Px(0.07f)); }, kWhite);
    r.Cut([](Vector2 p) { return RoundBox(p, U(0.41f, 0.30f), U(0.59f, 0.74f), Px(0.02f)); });
}

// The list's order is also that of UiKitSpriteNames. Within an icon the order of calls matters: a
// Cut erases what was painted before it and leaves what comes after.
std::vector<KitImage> DrawKit() {
    std::vector<KitImage> kit;
    kit.push_back(Button("UI_Button", 0));
    kit.push_back(Button("UI_ButtonPressed", 6));
    kit.push_back(RoundButton("UI_RoundButton", 0));
    kit.push_back(RoundButton("UI_RoundButtonPressed", 6));
    // Toggles are dimmed through their image's colour, so their blue is in the sprite.
    kit.push_back(RoundButton("UI_ToggleButton", 0, ui_style::kPlayer));
    kit.push_back(RoundButton("UI_ToggleButtonPressed", 6, ui_style::kPlayer));
    kit.push_back(Panel());
    kit.push_back(Card());
    kit.push_back(Outline());
    kit.push_back(Pill());
    kit.push_back(Disc("UI_Circle", false));
    kit.push_back(Disc("UI_Ring", true));
    kit.push_back(SoftCircle());
    kit.push_back(Icon("UI_Spinner", [](Raster& r) {
        // Twelve dots 30 degrees apart, fading around the ring: a spinner turned in 30 degree steps.
        for (int k = 0; k < 12; ++k) {
            const float a = kPi / 2 + static_cast<float>(k) * kPi / 6;  // the tail trails a clockwise turn
            const Vector2 c = U(0.5f, 0.5f) + Px(0.36f) * Vector2(std::cos(a), std::sin(a));
            // Falls from 1 at the top dot to 0.175 at the twelfth, so the last one still shows.
            const float alpha = 1.0f - 0.075f * static_cast<float>(k);
            r.Fill([c](Vector2 p) { return Circle(p, c, Px(0.075f)); }, Color{1, 1, 1, alpha});
        }
    }));
    kit.push_back(Tab("UI_TabActive", kWhite));
    kit.push_back(Tab("UI_TabInactive", Color{0.80f, 0.84f, 0.89f, 1}));

    kit.push_back(Icon("Icon_Coin", [](Raster& r) {
        const Color gold = ui_style::kCoin, rim = ui_style::kCoinOutline, shine{1, 0.93f, 0.6f, 1};
        r.Fill([](Vector2 p) { return Circle(p, U(0.5f, 0.5f), Px(0.44f)); }, rim);
        r.Fill([](Vector2 p) { return Circle(p, U(0.5f, 0.5f), Px(0.37f)); }, gold);
        r.Fill([](Vector2 p) { return std::fabs(Circle(p, U(0.5f, 0.5f), Px(0.27f))) - Px(0.025f); }, rim);
        r.Fill([](Vector2 p) { return RoundBox(p, U(0.45f, 0.34f), U(0.55f, 0.66f), Px(0.04f)); }, shine);
    }));
    kit.push_back(Icon("Icon_Gear", [](Raster& r) {
        r.Fill(
            [](Vector2 p) {
                const Vector2 d = p - U(0.5f, 0.5f);
                float s = glm::length(d) - Px(0.28f);
                for (int k = 0; k < 8; ++k) {
                    const float a = static_cast<float>(k) * kPi / 4;
                    const Vector2 axis(std::cos(a), std::sin(a)), side(-axis.y, axis.x);
                    // Puts the point in the tooth's own frame, x along its spoke and y across it,
                    // so one box serves all eight teeth. They reach from 0.26 to 0.42 of the icon
                    // and so overlap the hub of 0.28; min joins them to it.
                    const Vector2 q(glm::dot(d, axis) - Px(0.34f), glm::dot(d, side));
                    s = std::min(s, RoundBox(q, Vector2(-Px(0.08f), -Px(0.075f)), Vector2(Px(0.08f), Px(0.075f)), Px(0.03f)));
                }
                return s;
            },
            kWhite);
        r.Cut([](Vector2 p) { return Circle(p, U(0.5f, 0.5f), Px(0.13f)); });
    }));
    kit.push_back(Icon("Icon_SpeakerOn", [](Raster& r) {
        SpeakerBody(r);
        for (float radius : {0.16f, 0.29f})
            r.Fill([radius](Vector2 p) { return Arc(p, U(0.50f, 0.5f), Px(radius), Px(0.035f), -kPi / 4, kPi / 4); }, kWhite);
    }));
    kit.push_back(Icon("Icon_SpeakerOff", [](Raster& r) {
        SpeakerBody(r);
        r.Fill([](Vector2 p) { return Segment(p, U(0.62f, 0.37f), U(0.86f, 0.63f), Px(0.045f)); }, kWhite);
        r.Fill([](Vector2 p) { return Segment(p, U(0.62f, 0.63f), U(0.86f, 0.37f), Px(0.045f)); }, kWhite);
    }));
    kit.push_back(Icon("Icon_VibrationOn", [](Raster& r) {
        Phone(r);
        // Mirrors two bars about the phone: x = 0.25 and 0.13 on the left, 0.75 and 0.87 on the
        // right.
        for (float side : {-1.0f, 1.0f}) {
            r.Fill([side](Vector2 p) { return Segment(p, U(0.5f + side * 0.25f, 0.34f), U(0.5f + side * 0.25f, 0.66f), Px(0.035f)); }, kWhite);
            r.Fill([side](Vector2 p) { return Segment(p, U(0.5f + side * 0.37f, 0.40f), U(0.5f + side * 0.37f, 0.60f), Px(0.035f)); }, kWhite);
        }
    }));
    kit.push_back(Icon("Icon_VibrationOff", [](Raster& r) {
        Phone(r);
        // The wider cut comes first and leaves a gap of 0.045 (about 6 px) on each side of the
        // white stroke, which would otherwise merge with the phone.
        r.Cut([](Vector2 p) { return Segment(p, U(0.18f, 0.82f), U(0.82f, 0.18f), Px(0.09f)); });
        r.Fill([](Vector2 p) { return Segment(p, U(0.18f, 0.82f), U(0.82f, 0.18f), Px(0.045f)); }, kWhite);
    }));
    kit.push_back(Icon("Icon_ShopBag", [](Raster& r) {
        r.Fill([](Vector2 p) { return RoundBox(p, U(0.20f, 0.12f), U(0.80f, 0.64f), Px(0.07f)); }, kWhite);
        r.Fill([](Vector2 p) { return Arc(p, U(0.5f, 0.64f), Px(0.15f), Px(0.04f), 0, kPi); }, kWhite);
        r.Cut([](Vector2 p) { return Arc(p, U(0.5f, 0.46f), Px(0.12f), Px(0.035f), kPi, 2 * kPi); });
    }));
    kit.push_back(Icon("Icon_Gallery", [](Raster& r) {
        // Tiles of 0.30 at 0.17 and 0.53 leave a gap of 0.06 and equal margins of 0.17.
        for (float x : {0.17f, 0.53f})
            for (float y : {0.17f, 0.53f})
                r.Fill([x, y](Vector2 p) { return RoundBox(p, U(x, y), U(x + 0.30f, y + 0.30f), Px(0.06f)); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Restart", [](Raster& r) {
        // A ring open at the top right, its arrowhead pointing along the turn.
        r.Fill([](Vector2 p) { return Arc(p, U(0.5f, 0.47f), Px(0.27f), Px(0.06f), kPi * 0.45f, kPi * 2.1f); }, kWhite);
        const Vector2 tip = U(0.5f, 0.47f) + Px(0.27f) * Vector2(std::cos(kPi * 0.45f), std::sin(kPi * 0.45f));
        const Vector2 head[] = {tip + U(0.0f, 0.15f), tip + U(0.0f, -0.15f), tip + U(-0.17f, 0.0f)};
        r.Fill([&](Vector2 p) { return Polygon(p, head, 3) - Px(0.01f); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Skip", [](Raster& r) {
        const Vector2 a[] = {U(0.14f, 0.24f), U(0.14f, 0.76f), U(0.46f, 0.5f)};
        const Vector2 b[] = {U(0.42f, 0.24f), U(0.42f, 0.76f), U(0.74f, 0.5f)};
        r.Fill([&](Vector2 p) { return Polygon(p, a, 3) - Px(0.02f); }, kWhite);
        r.Fill([&](Vector2 p) { return Polygon(p, b, 3) - Px(0.02f); }, kWhite);
        r.Fill([](Vector2 p) { return RoundBox(p, U(0.76f, 0.24f), U(0.86f, 0.76f), Px(0.03f)); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Lock", [](Raster& r) {
        r.Fill([](Vector2 p) { return Arc(p, U(0.5f, 0.56f), Px(0.16f), Px(0.05f), 0, kPi); }, kWhite);
        // The legs carry the half ring from 0.56 down into the body, whose top is at 0.52.
        r.Fill([](Vector2 p) { return Segment(p, U(0.34f, 0.48f), U(0.34f, 0.56f), Px(0.05f)); }, kWhite);
        r.Fill([](Vector2 p) { return Segment(p, U(0.66f, 0.48f), U(0.66f, 0.56f), Px(0.05f)); }, kWhite);
        r.Fill([](Vector2 p) { return RoundBox(p, U(0.22f, 0.12f), U(0.78f, 0.52f), Px(0.07f)); }, kWhite);
        // min joins the round hole and the slot below it into one keyhole.
        r.Cut([](Vector2 p) { return std::min(Circle(p, U(0.5f, 0.36f), Px(0.055f)), RoundBox(p, U(0.475f, 0.22f), U(0.525f, 0.36f), Px(0.02f))); });
    }));
    for (bool solid : {false, true}) {
        kit.push_back(Icon(solid ? "Icon_ShieldSolid" : "Icon_Shield", [solid](Raster& r) {
            const std::vector<Vector2> v = ShieldOutline(0.5f, 0.5f, 1);
            const int n = static_cast<int>(v.size());
            r.Fill([&](Vector2 p) { return Polygon(p, v.data(), n) - Px(0.01f); }, kWhite);
            // Inside distances are negative, so adding 0.09 centres a line that deep in the
            // shield; the cut erases depths from 0.07 to 0.11.
            if (!solid) r.Cut([&](Vector2 p) { return std::fabs(Polygon(p, v.data(), n) + Px(0.09f)) - Px(0.02f); });
        }));
    }
    // A level's badge, in colour (the gallery tints only locked levels): the shield on a
    // disc of the player's blue.
    kit.push_back(Icon("Icon_Level", [](Raster& r) {
        r.Fill([](Vector2 p) { return Circle(p, U(0.5f, 0.5f), Px(0.48f)); }, ui_style::kPlayer);
        const std::vector<Vector2> v = ShieldOutline(0.5f, 0.5f, 0.72f);
        const int n = static_cast<int>(v.size());
        r.Fill([&](Vector2 p) { return Polygon(p, v.data(), n) - Px(0.01f); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Play", [](Raster& r) {
        const Vector2 t[] = {U(0.30f, 0.20f), U(0.30f, 0.80f), U(0.80f, 0.5f)};
        r.Fill([&](Vector2 p) { return Polygon(p, t, 3) - Px(0.04f); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Close", [](Raster& r) {
        r.Fill([](Vector2 p) { return Segment(p, U(0.24f, 0.24f), U(0.76f, 0.76f), Px(0.065f)); }, kWhite);
        r.Fill([](Vector2 p) { return Segment(p, U(0.24f, 0.76f), U(0.76f, 0.24f), Px(0.065f)); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Video", [](Raster& r) {
        r.Fill([](Vector2 p) { return RoundBox(p, U(0.10f, 0.28f), U(0.64f, 0.72f), Px(0.08f)); }, kWhite);
        const Vector2 t[] = {U(0.62f, 0.5f), U(0.90f, 0.30f), U(0.90f, 0.70f)};
        r.Fill([&](Vector2 p) { return Polygon(p, t, 3) - Px(0.02f); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Check", [](Raster& r) {
        // Both strokes end at (0.42, 0.30), where their round ends form the corner.
        r.Fill([](Vector2 p) { return std::min(Segment(p, U(0.20f, 0.52f), U(0.42f, 0.30f), Px(0.07f)), Segment(p, U(0.42f, 0.30f), U(0.82f, 0.72f), Px(0.07f))); },
               kWhite);
    }));
    kit.push_back(Icon("Icon_Star", [](Raster& r) {
        Vector2 v[10];
        for (int k = 0; k < 10; ++k) {
            // Corners lie 36 degrees apart, starting at the top, with even ones at the points
            // (0.42) and odd ones in the notches (0.18).
            const float a = kPi / 2 + static_cast<float>(k) * kPi / 5;
            const float rad = (k % 2 == 0) ? 0.42f : 0.18f;
            v[k] = U(0.5f, 0.48f) + Px(rad) * Vector2(std::cos(a), std::sin(a));
        }
        r.Fill([&](Vector2 p) { return Polygon(p, v, 10) - Px(0.015f); }, kWhite);
    }));
    kit.push_back(Icon("Icon_Hand", [](Raster& r) {
        // A hand pointing up, its fingertip at (0.42, 0.9) of the square: white with a dark
        // rim, so it reads over the arena's greens as over a panel.
        auto hand = [](Vector2 p) {
            float d = Segment(p, U(0.42f, 0.52f), U(0.42f, 0.84f), Px(0.075f));
            d = std::min(d, RoundBox(p, U(0.30f, 0.12f), U(0.78f, 0.56f), Px(0.12f)));
            d = std::min(d, Segment(p, U(0.56f, 0.50f), U(0.56f, 0.60f), Px(0.07f)));
            d = std::min(d, Segment(p, U(0.68f, 0.46f), U(0.68f, 0.56f), Px(0.065f)));
            return std::min(d, Segment(p, U(0.31f, 0.36f), U(0.17f, 0.52f), Px(0.065f)));
        };
        // The same shape grown by 0.035 (about 4.5 px) goes underneath, so the part that sticks
        // out is the rim.
        r.Fill([&](Vector2 p) { return hand(p) - Px(0.035f); }, palette::kDarkOutline);
        r.Fill(hand, kWhite);
    }));
    return kit;
}

const std::vector<KitImage>& DrawnKit() {
    static const std::vector<KitImage> kit = DrawKit();
    return kit;
}

const std::vector<KitImage>& BlankKit() {
    static const std::vector<KitImage> kit = [] {
        // The flag is up just for this DrawKit call and belongs to this thread, so a thread making
        // the drawn kit meanwhile still paints. Names, sizes and borders come out the same as in
        // the drawn kit.
        t_sizesOnly = true;
        std::vector<KitImage> sized = DrawKit();
        t_sizesOnly = false;
        return sized;
    }();
    return kit;
}

// Each kit is made on first use only.
const std::vector<KitImage>& Kit(UiKitPixels pixels) { return pixels == UiKitPixels::Drawn ? DrawnKit() : BlankKit(); }

constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

const std::vector<std::string>& UiKitSpriteNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        // The blank kit has the same names in the same order, so nothing is painted just to list
        // them.
        for (const KitImage& k : Kit(UiKitPixels::Blank)) n.push_back(k.name);
        return n;
    }();
    return names;
}

void InstallUiKit(UiKitPixels pixels) {
    // One sprite stands for the whole kit, so the first call's choice of pixels holds: asking for
    // Drawn after Blank changes nothing while that sprite is there.
    if (eng::Resources::Load<eng::ui::Sprite>("UI_Button")) return;  // this engine has it
    for (const KitImage& k : Kit(pixels)) {
        auto texture = eng::Texture::Create(k.width, k.height, eng::TextureFormat::RGBA32, k.pixels.empty() ? nullptr : k.pixels.data());
        const eng::Rect rect{0, 0, static_cast<float>(k.width), static_cast<float>(k.height)};
        // The sprite is made from the raw pointer, so this comes before the texture is moved into
        // the resources.
        auto sprite = eng::ui::Sprite::Create(texture.get(), rect, eng::Vector2(0.5f), 100, k.border);
        eng::Resources::Add(k.name + "_Texture", std::move(texture));
        eng::Resources::Add(k.name, std::move(sprite));
    }
    auto coin = std::make_unique<eng::ui::TextSpriteAsset>();
    // Relies on the loop above having added Icon_Coin.
    coin->sprites.push_back(eng::Resources::Load<eng::ui::Sprite>("Icon_Coin"));
    eng::Resources::Add("Coin", std::move(coin));
    // Bold type for titles and buttons: the assets folder's copy if there is one, else the system's.
    if (!eng::Resources::Load<eng::ui::Font>("DejaVuSans-Bold")) {
        // This overload of exists reports errors through `ec` instead of throwing, and a failed
        // check counts as absent. If the file is missing or does not load, no font is added.
        std::error_code ec;
        if (std::filesystem::exists(kBoldFontPath, ec))
            if (auto bold = eng::ui::Font::Load(kBoldFontPath)) eng::Resources::Add("DejaVuSans-Bold", std::move(bold));
    }
}

}  // namespace HalyardNamespace
