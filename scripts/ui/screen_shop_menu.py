"""The shop: a header with the close button and the balance, tab buttons with icons across
the top of the panel, a scrolling grid of item cards (icon, price with coin, lock) with the
selected card outlined in gold, BUY (or RANDOM UNLOCK) and video buttons under the grid, the
collector-rank bar and a coins-for-a-video button."""
from uikit import *


def sliced_filled(color, sprite, id=None):
    """A nine-sliced bar that shows a fraction of itself, its rounded ends kept whole."""
    c = {"type": "SlicedFilledImage", "m_Color": color, "m_HitTestable": False, "m_Sprite": "@" + sprite,
         "m_FillDirection": 0, "m_FillAmount": 0}
    if id:
        c["id"] = id
    return c


def rank_up_clip(name, length=0.5):
    """The "RANK UP!" caption pops: from 0.6 past 1.1 back to 1."""
    k = keys([(0, 0.6), (0.3 * length, 1.1), (length, 1.0)])
    return {"name": name, "length": length, "wrapMode": "Once", "curves": [
        curve("Transform", "localScale.x", k, "Label"), curve("Transform", "localScale.y", k, "Label")]}

GOLD = COIN
CELL = 280          # the configuration's item width; the grid's cells take it when the shop first opens
PANEL_W = 1000
TAB_H = 170
ROWS = 2            # every tab's items (the default one too) fill two rows of three
GRID_TOP, GRID_BOTTOM = 40, 300  # the grid's insets in the panel: the buy row lives under it
GRID_H = 16 + ROWS * CELL + (ROWS - 1) * 30 + 16
PANEL_H = TAB_H - 24 + GRID_TOP + GRID_H + GRID_BOTTOM  # the tabs and the panel under them, no empty space
CARD_TEXT = PANEL_TEXT

# ---- templates (cloned by the shop module; kept switched off) ----

tab_template = obj("TabTemplate", [
    rect((0, 1), (0, 1), (0.5, 1), (0, 0), (-32, TAB_H)),  # 32 px between neighbouring tabs
    image(WHITE, "UI_TabActive", sliced=True, raycast=True, id="tabBackground"),
    {"type": "Button", "id": "tabButton", "m_Transition": "ColorTint",
     "m_Colors": {"m_NormalColor": WHITE, "m_HighlightedColor": WHITE, "m_PressedColor": "#E6E6E6FF",
                  "m_SelectedColor": WHITE, "m_DisabledColor": "#C8C8C8FF"}},
    {"type": "ShopTab", "m_icon": "#tabIcon", "m_background": "#tabBackground", "m_button": "#tabButton"},
], [obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 14), (120, 120)), image(WHITE, id="tabIcon")])], id="tabTemplate")

# Cells and the highlight turn about their middle: the random unlock's pop grows the card in place.
cell_template = obj("CellTemplate", [
    rect((0, 1), None, (0.5, 0.5), (0, 0), (CELL, CELL)),
    image(WHITE, "UI_Card", sliced=True, raycast=True),
    {"type": "Button", "m_Transition": "ColorTint",
     "m_Colors": {"m_NormalColor": WHITE, "m_HighlightedColor": WHITE, "m_PressedColor": "#E6E6E6FF",
                  "m_SelectedColor": WHITE, "m_DisabledColor": "#C8C8C8FF"}},
    {"type": "ShopItem", "icon": "#cellIcon", "priceText": "#cellPrice", "lockIcon": "#cellLock", "coinIcon": "#cellCoin"},
], [
    # The icon above a price strip of its own at the card's foot, so neither covers the other.
    obj("Icon", [rect((0, 0), (1, 1), (0.5, 0.5), (0, 38), (-48, -124)), dict(image(WHITE, id="cellIcon"), m_PreserveAspect=True)]),
    obj("Lock", [rect((1, 1), None, (1, 1), (-14, -14), (76, 76)), image(NEGATIVE, "UI_Circle")],
        [obj("Glyph", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (48, 48)), image(WHITE, "Icon_Lock")])], id="cellLock"),
    obj("Coin", [rect((0.5, 0), None, (0.5, 0), (-62, 40), (48, 48)), image(WHITE, "Icon_Coin")], id="cellCoin"),
    obj("Price", [rect((0.5, 0), None, (0, 0.5), (-30, 40), (150, 56)), text("0", BODY, CARD_TEXT, align=3, id="cellPrice")]),
], id="cellTemplate")

templates = obj("Templates", [rect()], [tab_template, cell_template], active=False)

# ---- the panel: tabs, grid, buy buttons ----

highlight = obj("Highlight", [
    rect((0, 1), None, (0.5, 0.5), (0, 0), (CELL, CELL)),
    image(GOLD, "UI_Outline", sliced=True),
    {"type": "LayoutElement", "m_IgnoreLayout": True},
], id="highlight")

# The burst over the item a random unlock wins (moved onto its card when it plays).
sparkle = obj("Sparkle", [
    rect((0, 1), None, (0.5, 0.5), (0, 0), (10, 10)),
    {"type": "LayoutElement", "m_IgnoreLayout": True},
    {"type": "ParticleSystem", "id": "sparkle", "duration": 0.2, "looping": False, "playOnActivate": False,
     "startLifetime": 0.7, "startSpeed": 520, "startSize": 26, "startColor": COIN, "gravityModifier": 0,
     "useUnscaledTime": True, "emissionRate": 0, "bursts": [{"time": 0, "count": 28}], "shape": "Sphere",
     "shapeRadius": 40, "maxParticles": 32, "randomSeed": 19,
     "useColorOverLifetime": True, "colorOverLifetime": {"colorKeys": [{"color": WHITE, "time": 0}, {"color": WHITE, "time": 1}],
                                                          "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 1, "time": 0.6}, {"alpha": 0, "time": 1}]}},
    {"type": "UIParticles", "m_HitTestable": False, "aspect": 1},
])

grid = obj("Grid", [
    rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 0)),
    {"type": "GridLayout", "id": "grid", "m_CellSize": [CELL, CELL], "m_Spacing": [30, 30],
     "m_Padding": {"left": 0, "right": 0, "top": 16, "bottom": 16},
     "m_ChildAlignment": 1, "m_Constraint": 1, "m_ConstraintCount": 3},
    {"type": "ContentFit", "m_VerticalFit": 2},
], [highlight, sparkle])

scroll = obj("Items", [
    rect((0, 0), (1, 1), (0.5, 0.5), (0, (GRID_BOTTOM - GRID_TOP) / 2), (-60, -GRID_TOP - GRID_BOTTOM)),
    {"type": "ScrollView", "id": "scroll", "m_Content": "#gridRect", "m_Horizontal": False, "m_Vertical": True},
    {"type": "RectClip"},
    image("#00000000", raycast=True),
], [grid])
grid["components"][0]["id"] = "gridRect"

price_row = obj("Price", [rect((0.5, 0), None, (0.5, 0), (0, 44), (300, 56))], [
    obj("Coin", [rect((0, 0.5), None, (0, 0.5), (40, 0), (46, 46)), image(WHITE, "Icon_Coin")]),
    obj("Amount", [rect((0, 0), (1, 1), (0.5, 0.5), (40, 0), (-90, 0)),
                   text("0", BODY, WHITE, align=3, outline=POSITIVE_OUTLINE, id="buyPrice")]),
])

buy_components = button_components(POSITIVE, id="buyButton")
# Disabled, the shop paints the face in the style's slate itself: no grey tint over it.
buy_components[1]["m_Colors"]["m_DisabledColor"] = WHITE
buy = obj("Buy", [rect((0.5, 0), None, (0.5, 0), (-120, 60), (600, 200))] + buy_components, [
    obj("Label", [rect((0, 1), (1, 1), (0.5, 1), (0, -26), (-40, 70)),
                  text("BUY", BUTTON_LABEL, WHITE, outline=POSITIVE_OUTLINE, id="buyLabel")]),
    price_row,
], id="buy")

video = obj("Video", [rect((0.5, 0), None, (0.5, 0), (320, 60), (200, 200))] + button_components(PLAYER), [
    obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 30), (96, 96)), image(WHITE, "Icon_Video")]),
    obj("Label", [rect((0, 0), (1, 0), (0.5, 0), (0, 40), (0, 50)), text("FREE", SMALL, WHITE, outline=DARK_OUTLINE)]),
], id="video")

# Where BUY stands when there is nothing to buy: what the selection is.
state = obj("State", [rect((0.5, 0), None, (0.5, 0), (40, 60), (600, 200)),
                      text("WORN", BUTTON_LABEL, POSITIVE_DARK, id="stateText")], [
    obj("Check", [rect((0.5, 0.5), None, (0.5, 0.5), (-150, 2), (72, 72)), image(POSITIVE_DARK, "Icon_Check")]),
], active=False)

panel = obj("Panel", [stretch(), image(PANEL, "UI_Panel", sliced=True, raycast=True)], [scroll, buy, video, state], id="panelRoot")
panel["components"][0] = rect((0, 0), (1, 1), (0.5, 0.5), (0, -(TAB_H - 24) / 2), (0, -(TAB_H - 24)))
panel["components"][0]["id"] = "panel"

tabs = obj("Tabs", [rect((0.5, 1), None, (0.5, 1), (0, -230), (PANEL_W, PANEL_H))], [panel], id="tabsRoot")
tabs["components"][0]["id"] = "tabs"

# ---- header, rank, coins for a video ----

close = round_button("Close", "Icon_Close", PLAYER, rect((0, 1), None, (0, 1), (40, -40), (ROUND, 150)), id="close")
title = label("Title", "SHOP", HEADING, rect((0.5, 1), None, (0.5, 1), (0, -70), (500, 100)), outline=DARK_OUTLINE)
balance = obj("Balance", [rect((1, 1), None, (1, 1), (-40, -50), (340, 120)), image(OVERLAY, "UI_Pill", sliced=True)], [
    obj("Icon", [rect((0, 0.5), None, (0, 0.5), (24, 0), (84, 84)), image(WHITE, "Icon_Coin")]),
    obj("Count", [rect((0, 0), (1, 1), (0.5, 0.5), (44, 0), (-128, 0)), text("0", COUNTER, WHITE, align=5, id="coins")]),
])

rank = obj("Rank", [rect((0.5, 1), None, (0.5, 1), (0, -230 - PANEL_H - 30), (PANEL_W, 150)), image(PANEL, "UI_Pill", sliced=True)], [
    obj("Icon", [rect((0, 0.5), None, (0, 0.5), (30, 0), (100, 100)), image(GOLD, "Icon_Star", id="rankIcon")]),
    obj("Name", [rect((0, 1), (1, 1), (0.5, 1), (80, -14), (-220, 56)),
                 text("RECRUIT", BODY, PANEL_TEXT, align=3, id="rankText")]),
    obj("RankUp", [rect((0, 1), (1, 1), (0.5, 1), (80, -14), (-220, 56)),
                   {"type": "Animation", "id": "rankUpAnim", "playAutomatically": False, "unscaledTime": True,
                    "clip": "RankUp", "clips": [rank_up_clip("RankUp")]}],
        [obj("Label", [rect((0, 0), (1, 1), (0, 0.5), (0, 0), (0, 0)),
                       text("RANK UP!", BODY, COIN_OUTLINE, align=3)])], active=False),
    obj("Track", [rect((0, 0), (1, 0), (0.5, 0), (80, 26), (-220, 40)), image("#00000040", "UI_Pill", sliced=True)], [
        obj("Fill", [stretch(), sliced_filled(GOLD, "UI_Pill", id="rankBar")]),
    ]),
], id="rankRoot")

coins_video = obj("CoinsVideo", [rect((0.5, 1), None, (0.5, 1), (0, -230 - PANEL_H - 30 - 150 - 40), (520, 170))] + button_components(PLAYER), [
    obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (-150, 5), (80, 80)), image(WHITE, "Icon_Video")]),
    obj("Amount", [rect((0, 0), (1, 1), (0.5, 0.5), (50, 5), (-140, -10)),
                   text("+500", BUTTON_LABEL, WHITE, outline=DARK_OUTLINE, id="coinsVideoText")]),
    obj("Coin", [rect((1, 0.5), None, (1, 0.5), (-40, 5), (64, 64)), image(WHITE, "Icon_Coin")]),
], id="coinsVideo")

shop = obj("ShopMenu", [
    stretch(),
    {"type": "CanvasGroup", "id": "shopGroup", "m_Alpha": 0, "m_BlocksRaycasts": False, "m_Interactable": False},
    {"type": "Animation", "id": "shopAnim", "playAutomatically": False, "unscaledTime": True,
     "clip": "ShopShow", "clips": pop_clips("ShopShow", "ShopHide", "SafeArea/Tabs")},
], [obj("Shade", [stretch(), image(OVERLAY, raycast=True)]),
    safe_area([close, title, balance, tabs, rank, coins_video]),
    templates])

write_screen("UI_ShopMenu", canvas_root("UI_ShopMenu", SORT_MENUS, screen_component(
    [("ShopMenu", "#shopAnim", {"showAnimation": "ShopShow", "hideAnimation": "ShopHide"})],
    [{"module": "ShopModule", "field": f, "target": t} for f, t in [
        ("shopTabBlueprint", "#tabTemplate"), ("shopItemBlueprint", "#cellTemplate"), ("background", "#panel"),
        ("itemsScrollView", "#scroll"), ("tabsHolder", "#tabs"), ("itemsHolder", "#grid"), ("closeButton", "#close"),
        ("buyButton", "#buy"), ("watchVideoAdButton", "#video"), ("watchVideoAdForCoinsButton", "#coinsVideo"),
        ("watchVideoAdForCoinsButtonText", "#coinsVideoText"), ("coinsText", "#coins"), ("buyButtonLabelText", "#buyLabel"),
        ("buyButtonPriceText", "#buyPrice"), ("selectedItemHighlight", "#highlight"), ("tabActiveSprite", "@UI_TabActive"),
        ("tabInactiveSprite", "@UI_TabInactive"), ("rankProgressRoot", "#rankRoot"), ("rankIcon", "#rankIcon"),
        ("rankText", "#rankText"), ("nextRankProgress", "#rankBar"), ("rankUpAnim", "#rankUpAnim"),
        ("shopCanvasGroup", "#shopGroup"), ("selectionStateText", "#stateText"), ("unlockSparkle", "#sparkle")]]), [shop]))
