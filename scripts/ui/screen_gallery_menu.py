"""The gallery: a header with the close button, a scrolling grid of level cards (level
number, level badge, best score or a dash before the first win, a gold star on bonus
levels; locked cards dimmed under a large lock) with the selected card outlined in gold,
and PLAY."""
from uikit import *

GOLD = COIN
# The gallery module lays its cards out at 100 units a cell; the grid is drawn at this scale
# so that a card is a comfortable touch target (200 px).
SCALE = 2.0
COLUMNS = 4
SPACING = 16  # 32 px between cards once scaled
GRID_W = COLUMNS * 100 + (COLUMNS - 1) * SPACING
MARGIN = 48   # between the cards and the panel's edges, the panels' corner radius

card_template = obj("CardTemplate", [
    rect((0, 1), None, (0, 1), (0, 0), (100, 100)),
    dict(image(WHITE, "UI_Card", sliced=True, raycast=True, id="cardBackground"), m_PixelsPerUnitMultiplier=SCALE),
    {"type": "Button", "m_Transition": "ColorTint",
     "m_Colors": {"m_NormalColor": WHITE, "m_HighlightedColor": WHITE, "m_PressedColor": "#E6E6E6FF",
                  "m_SelectedColor": WHITE, "m_DisabledColor": "#C8C8C8FF"}},
    {"type": "GalleryItem", "m_background": "#cardBackground", "icon": "#cardIcon", "highscoreText": "#cardScore",
     "lockIcon": "#cardLock", "levelNumberText": "#cardNumber", "bonusBadge": "#cardBonus"},
], [
    obj("Number", [rect((0, 1), (1, 1), (0.5, 1), (8, -6), (-16, 26)), text("1", 22, PANEL_TEXT, align=3, id="cardNumber")]),
    obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 2), (40, 40)), image(WHITE, id="cardIcon")]),
    # "Score: 100%" fits the card at this size (15 ran over its edges).
    obj("Score", [rect((0, 0), (1, 0), (0.5, 0), (0, 8), (-4, 20)), text("Score: -", 14, PANEL_TEXT, bold=False, id="cardScore")]),
    # Locked: the card dimmed under a veil, a large lock in its middle.
    obj("Locked", [stretch(), dict(image("#CBD5E1C8", "UI_Card", sliced=True), m_PixelsPerUnitMultiplier=SCALE)], [
        obj("Lock", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (58, 58)), image(NEGATIVE, "UI_Circle")],
            [obj("Glyph", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (36, 36)), image(WHITE, "Icon_Lock")])]),
    ], id="cardLock"),
    # A bonus level's gold star, clear of the number (two digits) at the other corner.
    obj("Bonus", [rect((1, 1), None, (1, 1), (-5, -5), (28, 28)), image(COIN_OUTLINE, "Icon_Star")], [
        obj("Star", [stretch(2), image(COIN, "Icon_Star")]),
    ], id="cardBonus"),
], id="cardTemplate")

templates = obj("Templates", [rect()], [card_template], active=False)

highlight = obj("Highlight", [
    rect((0, 1), None, (0, 1), (0, 0), (100, 100)),
    dict(image(GOLD, "UI_Outline", sliced=True), m_PixelsPerUnitMultiplier=SCALE),
    {"type": "LayoutElement", "m_IgnoreLayout": True},
], id="highlight")

grid = obj("Grid", [
    dict(rect((0.5, 1), None, (0.5, 1), (0, 0), (GRID_W, 100)), id="gridRect"),
    {"type": "GridLayout", "id": "grid", "m_CellSize": [100, 100], "m_Spacing": [SPACING, SPACING],
     "m_Padding": {"left": 0, "right": 0, "top": 12, "bottom": 12},
     "m_ChildAlignment": 1, "m_Constraint": 1, "m_ConstraintCount": COLUMNS},
    {"type": "ContentFit", "m_VerticalFit": 2},
], [highlight])
grid["scale"] = [SCALE, SCALE, 1]

scroll = obj("Levels", [
    rect((0, 0), (1, 1), (0.5, 0.5), (0, 130), (-2 * MARGIN, -120 - 260)),
    {"type": "ScrollView", "id": "scroll", "m_Content": "#gridRect", "m_Horizontal": False, "m_Vertical": True},
    {"type": "RectClip"},
    image("#00000000", raycast=True),
], [grid])

play = text_button("Play", "PLAY", POSITIVE, rect((0.5, 0), None, (0.5, 0), (0, 50), (600, 190)), icon="Icon_Play", id="play")

panel = obj("Panel", [rect((0.5, 1), None, (0.5, 1), (0, -230), (1000, 1160)), image(PANEL, "UI_Panel", sliced=True, raycast=True)],
            [scroll, play], id="panel")

close = round_button("Close", "Icon_Close", PLAYER, rect((0, 1), None, (0, 1), (40, -40), (ROUND, 150)), id="close")
title = label("Title", "GALLERY", HEADING, rect((0.5, 1), None, (0.5, 1), (0, -70), (600, 100)), outline=DARK_OUTLINE)

gallery = obj("GalleryMenu", [
    stretch(),
    {"type": "CanvasGroup", "m_Alpha": 0, "m_BlocksRaycasts": False, "m_Interactable": False},
    {"type": "Animation", "id": "galleryAnim", "playAutomatically": False, "unscaledTime": True,
     "clip": "GalleryShow", "clips": pop_clips("GalleryShow", "GalleryHide", "SafeArea/Panel")},
], [obj("Shade", [stretch(), image(OVERLAY, raycast=True)]), safe_area([close, title, panel]), templates])

write_screen("UI_GalleryMenu", canvas_root("UI_GalleryMenu", SORT_MENUS, screen_component(
    [("GalleryMenu", "#galleryAnim", {"showAnimation": "GalleryShow", "hideAnimation": "GalleryHide"})],
    [{"module": "GalleryModule", "field": f, "target": t} for f, t in [
        ("galleryItemTemplate", "#cardTemplate"), ("itemsScrollView", "#scroll"), ("itemsHolder", "#grid"),
        ("closeButton", "#close"), ("playButton", "#play"), ("selectedItemHighlight", "#highlight")]]), [gallery]))
