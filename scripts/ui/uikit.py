"""Building blocks of the framework's UI screens (blueprint JSON for the engine's loader).

Every screen is one blueprint file under assets/blueprints, written by a script
scripts/ui/screen_<name>.py that calls `write_screen`. Sizes are canvas units of the
1080 x 2400 reference (the canvas scales with the screen height), colours and type come
from the style below, sprites from the framework's UI kit ("UI_Button", "Icon_Gear" ...).
"""
import json
import os
import re

# The assets folder written to: the repository's, or $SF_UI_ASSETS (scripts/make-ui --out).
ASSETS = os.path.join(os.environ.get("SF_UI_ASSETS") or os.path.join(os.path.dirname(__file__), "..", "..", "assets"),
                      "blueprints")
# The scene and blueprint file format the screens are written in (eng::Loader::kFormat).
FORMAT = 1

# ---- style ----
def read_palette():
    """The game's palette from framework/ui/palette.h, its one source: {"Player": "#3B82F6FF", ...}."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "framework", "ui", "palette.h")
    with open(path) as f:
        found = re.findall(r"inline constexpr eng::Color k(\w+) = Rgba\(0x([0-9A-Fa-f]{8})\);", f.read())
    if not found:
        raise ValueError("no colours in " + path)
    return {name: "#" + value.upper() for name, value in found}


PALETTE = read_palette()
PLAYER = PALETTE["Player"]
ENEMY = PALETTE["Enemy"]
COIN = PALETTE["Coin"]
COIN_OUTLINE = PALETTE["CoinOutline"]
POSITIVE = PALETTE["Positive"]
POSITIVE_DARK = PALETTE["PositiveDark"]
POSITIVE_OUTLINE = PALETTE["PositiveOutline"]
PANEL = PALETTE["Panel"]
PANEL_TEXT = PALETTE["PanelText"]
NEGATIVE = PALETTE["Negative"]
DANGER = PALETTE["Danger"]
MUTED = PALETTE["Muted"]
SECONDARY = PALETTE["Secondary"]
OVERLAY = PALETTE["Overlay"]
PILL = PALETTE["Pill"]
MENU_SHADE = PALETTE["MenuShade"]
FADE = PALETTE["Fade"]
WHITE = PALETTE["White"]
DARK_OUTLINE = PALETTE["DarkOutline"]

TITLE, HEADING, BUTTON_LABEL, COUNTER, BODY, SMALL = 96, 72, 56, 56, 40, 32
BOLD = "@DejaVuSans-Bold"
ROUND = 140  # round icon buttons

# How a canvas scales with the screen: by the geometric mean of its width and height
# against the reference, so a phone shows the reference as drawn and a wide tablet a
# larger UI over a shorter canvas instead of a thin column.
MATCH = 0.5

# Canvas sorting bands: later bands draw on top.
SORT_HUD, SORT_TUTORIALS, SORT_MENUS, SORT_DIALOG, SORT_LOADING = 10, 20, 30, 40, 50

CENTER = 4  # text alignment


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "UiRect", "m_AnchorMin": list(anchor_min), "m_AnchorMax": list(anchor_max or anchor_min),
            "m_Pivot": list(pivot), "m_AnchorOffset": list(pos), "m_SizeOffset": list(size)}


def stretch(inset=0):
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-2 * inset, -2 * inset))


def obj(name, components, children=None, id=None, active=None):
    o = {"name": name}
    if id:
        o["id"] = id
    if active is not None:
        o["active"] = active
    o["components"] = components
    if children:
        o["children"] = children
    return o


def image(color=WHITE, sprite=None, sliced=False, raycast=False, id=None):
    c = {"type": "Image", "m_Color": color, "m_HitTestable": raycast}
    if sprite:
        c["m_Sprite"] = "@" + sprite
        c["m_Type"] = "Sliced" if sliced else "Simple"
    if id:
        c["id"] = id
    return c


def text(value, size, color=WHITE, bold=True, align=CENTER, outline=None, outline_width=4, wrap=False, id=None):
    c = {"type": "TextLabel", "m_text": value, "m_fontSize": size, "m_Color": color, "m_HitTestable": False,
         "m_textAlignment": align, "m_enableWordWrapping": wrap}
    if bold:
        c["m_fontAsset"] = BOLD
    if outline:
        c["m_outlineColor"] = outline
        c["m_outlineWidth"] = outline_width
    if id:
        c["id"] = id
    return c


def label(name, value, size, placement, color=WHITE, bold=True, outline=None, id=None, wrap=False, align=CENTER):
    return obj(name, [placement, text(value, size, color, bold, align, outline, wrap=wrap)], id=id)


def button_components(color, sprite="UI_Button", pressed="UI_ButtonPressed", sliced=True, id=None):
    b = {"type": "Button", "m_Transition": "ColorTint",
         "m_Colors": {"m_NormalColor": WHITE, "m_HighlightedColor": WHITE, "m_PressedColor": "#E6E6E6FF",
                      "m_SelectedColor": WHITE, "m_DisabledColor": "#C8C8C8FF"}}
    if id:
        b["id"] = id
    return [image(color, sprite, sliced, raycast=True),
            b,
            {"type": "ButtonPressEffect", "pressedSprite": "@" + pressed, "offset": [0, -6]}]


def text_button(name, caption, color, placement, text_color=WHITE, outline=POSITIVE_OUTLINE, icon=None, id=None, size=BUTTON_LABEL):
    """A rounded button with a darker bottom edge and a capital label (optionally an icon left of it)."""
    children = []
    # The face is the button's height less its 10 px edge: centre content on the face.
    if icon:
        children.append(obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (-len(caption) * size * 0.36 - 40, 5), (72, 72)),
                                     image(text_color, icon)]))
        children.append(obj("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (40, 5), (-80, -10)),
                                      text(caption, size, text_color, True, CENTER, outline)]))
    else:
        children.append(obj("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (0, 5), (0, -10)),
                                      text(caption, size, text_color, True, CENTER, outline)]))
    return obj(name, [placement] + button_components(color), children, id=id)


def round_button(name, icon, color, placement, id=None, icon_id=None, icon_size=80, sprite="UI_RoundButton"):
    """A 140 px circle with a white vector icon, the same darker edge as the other buttons."""
    icon_image = image(WHITE, icon)
    if icon_id:
        icon_image["id"] = icon_id
    return obj(name, [placement] + button_components(color, sprite, sprite + "Pressed", sliced=False),
               [obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 5), (icon_size, icon_size)), icon_image])], id=id)


def video_badge(size=72):
    """A gold disc on a button's top-right corner with a dark video camera: this press plays a video."""
    return obj("VideoBadge", [rect((1, 1), None, (0.5, 0.5), (-size * 0.2, -size * 0.2), (size, size)), image(COIN_OUTLINE, "UI_Circle")], [
        obj("Face", [stretch(4), image(COIN, "UI_Circle")], [
            obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (size * 0.62, size * 0.62)), image(PANEL_TEXT, "Icon_Video")])])])


def canvas_root(name, sorting, screen, children):
    """A screen: its own root canvas (switched off while none of its elements shows)."""
    return obj(name, [stretch(), {"type": "Canvas", "m_DrawOrder": sorting},
                      {"type": "CanvasFit", "m_UiScaleMode": 1, "m_ReferenceResolution": [1080, 2400],
                       "m_MatchWidthOrHeight": MATCH},
                      {"type": "UiHitTest"}] + screen, children)


def screen_component(elements, bindings, controller=None):
    """The screen's UIScreen and, with `controller` (a controller type such as
    "MainMenuScreen"), its controller holding the references: bindings are (field, target)
    pairs or {"field", "targets"} lists; those naming a "module" stay bindings of that module."""
    screen = {"type": "UIScreen",
              "uiElements": [dict(m_type=t, m_navigationHandler=h, **extra) for t, h, extra in elements]}
    module_bindings, fields = [], {}
    for b in bindings:
        if isinstance(b, dict) and "module" in b:
            module_bindings.append(b)
        elif isinstance(b, dict):
            fields[b["field"]] = b["targets"] if "targets" in b else b["target"]
        else:
            fields[b[0]] = b[1]
    if fields and not controller:
        raise ValueError("references without a controller: " + ", ".join(fields))
    if module_bindings:
        screen["bindings"] = module_bindings
    if not controller:
        return [screen]
    screen["controller"] = "#screenController"
    return [screen, dict({"type": controller, "id": "screenController"}, **fields)]


def safe_area(children, name="SafeArea"):
    return obj(name, [stretch(), {"type": "SafeAreaFitter"}], children)


def keys(points):
    """Curve keys [(time, value, tangent)] or [(time, value)] (flat)."""
    out = []
    for p in points:
        t, v = p[0], p[1]
        tan = p[2] if len(p) > 2 else 0
        out.append({"time": t, "value": v, "inTangent": tan, "outTangent": tan})
    return {"keys": out}


def out_back_keys(t0, t1, v0, v1, samples=6):
    """An out-back ease from v0 to v1 over [t0, t1], as Hermite keys with exact tangents."""
    c1 = 1.70158
    c3 = c1 + 1
    pts = []
    for i in range(samples + 1):
        u = i / samples
        f = 1 + c3 * (u - 1) ** 3 + c1 * (u - 1) ** 2
        df = 3 * c3 * (u - 1) ** 2 + 2 * c1 * (u - 1)
        pts.append((t0 + u * (t1 - t0), v0 + (v1 - v0) * f, (v1 - v0) * df / (t1 - t0)))
    return keys(pts)


def curve(component, prop, k, path=""):
    return {"path": path, "component": component, "property": prop, "curve": k}


def pop_clips(show_name, hide_name, card_path, length=0.25):
    """Show: fade in and pop the card from 0.9 to 1.0 with an out-back ease. Hide: fade out
    and shrink back, no longer catching touches from its first moment."""
    show = {"name": show_name, "length": length, "wrapMode": "Once", "curves": [
        curve("CanvasGroup", "blocksRaycasts", keys([(0, 1), (length, 1)])),
        curve("CanvasGroup", "interactable", keys([(0, 1), (length, 1)])),
        curve("CanvasGroup", "alpha", keys([(0, 0, 1 / (0.6 * length)), (0.6 * length, 1, 0), (length, 1)])),
        curve("Transform", "localScale.x", out_back_keys(0, length, 0.9, 1.0), card_path),
        curve("Transform", "localScale.y", out_back_keys(0, length, 0.9, 1.0), card_path)]}
    hide = {"name": hide_name, "length": length * 0.8, "wrapMode": "Once", "curves": [
        curve("CanvasGroup", "blocksRaycasts", keys([(0, 0), (length * 0.8, 0)])),
        curve("CanvasGroup", "interactable", keys([(0, 0), (length * 0.8, 0)])),
        curve("CanvasGroup", "alpha", keys([(0, 1, -1 / (length * 0.8)), (length * 0.8, 0, -1 / (length * 0.8))])),
        curve("Transform", "localScale.x", keys([(0, 1.0), (length * 0.8, 0.9)]), card_path),
        curve("Transform", "localScale.y", keys([(0, 1.0), (length * 0.8, 0.9)]), card_path)]}
    return [show, hide]


def confetti(name, color, radius, seed, speed=1500, count=36):
    """One colour of a confetti burst drawn on a canvas (it moves in the canvas plane)."""
    return obj(name, [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (10, 10)),
                      {"type": "ParticleSystem", "id": name.lower(), "duration": 0.3, "looping": False, "playOnActivate": False,
                       "startLifetime": 1.6, "startSpeed": speed, "startSize": 34, "startColor": color,
                       "gravityModifier": 160, "useUnscaledTime": True, "emissionRate": 0,
                       "bursts": [{"time": 0, "count": count}], "shape": "Sphere", "shapeRadius": radius,
                       "maxParticles": 64, "randomSeed": seed},
                      {"type": "UIParticles", "m_HitTestable": False}])


def modal(name, anim_id, show_clip, hide_clip, card, behind=()):
    """A card over the dark overlay that pops in and out (its element's handler is the
    clip player `anim_id`, with `show_clip` and `hide_clip`); `behind` draws between the
    overlay and the card."""
    return obj(name, [
        stretch(),
        {"type": "CanvasGroup", "m_Alpha": 0, "m_BlocksRaycasts": False, "m_Interactable": False},
        {"type": "Animation", "id": anim_id, "playAutomatically": False, "unscaledTime": True,
         "clip": show_clip, "clips": pop_clips(show_clip, hide_clip, "SafeArea/Card")},
    ], [obj("Shade", [stretch(), image(OVERLAY, raycast=True)])] + list(behind) + [safe_area([card])])


def write_data(name, asset):
    """A data asset (assets/data/<name>.json), e.g. an animator controller."""
    path = os.path.normpath(os.path.join(ASSETS, "..", "data", name + ".json"))
    with open(path, "w") as f:
        json.dump(asset, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path))


def write_screen(name, root):
    path = os.path.normpath(os.path.join(ASSETS, name + ".json"))
    with open(path, "w") as f:
        json.dump({"format": FORMAT, **root}, f, indent=1)
        f.write("\n")
    print("wrote", os.path.relpath(path))
