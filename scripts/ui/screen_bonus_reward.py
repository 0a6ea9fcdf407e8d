"""The bonus-level reward card. Stick variant: a gauge of multiplier segments (x2 at the
ends to x5 in the middle) with a swinging stick; CLAIM (a video) stops it and multiplies
the amount. Fixed variant: "x3 CLAIM" for a video. Both offer "no thanks" as small text."""
import math

from uikit import *

THRESHOLDS = [20, 45, 70]  # the module's bonusLevelRewardBarStickAngles (set on the UI module)
SWING = 85                 # the stick's reach either side, degrees
RADIUS = 330
SEGMENTS = [(90, 70, "x2", NEGATIVE), (70, 45, "x3", PLAYER), (45, 20, "x4", POSITIVE), (20, -20, "x5", COIN),
            (-20, -45, "x4", POSITIVE), (-45, -70, "x3", PLAYER), (-70, -90, "x2", NEGATIVE)]
SLATE_TEXT = "#475569"


def segment(i, left, right, caption, color):
    # A ring wedge: a radial fill clockwise from the top, turned to start `left` degrees
    # left of the top (angles counter-clockwise from straight up, as the stick's).
    wedge = obj("Segment%d" % i, [rect((0.5, 0), None, (0.5, 0.5), (0, 0), (2 * RADIUS, 2 * RADIUS)),
                                 dict(image(color, "UI_Ring"), m_Type="Filled", m_FillMethod="Radial360", m_FillOrigin=2,
                                      m_FillClockwise=True, m_FillAmount=(left - right) / 360.0)])
    wedge["rotation"] = [0, 0, left]
    # The multipliers sit outside the ring, where the needle never reaches.
    mid = math.radians((left + right) / 2)
    r = RADIUS + 62
    tag = label("Label%d" % i, caption, BODY, rect((0.5, 0), None, (0.5, 0.5), (-r * math.sin(mid), r * math.cos(mid)), (100, 56)),
                PANEL_TEXT)
    return [wedge, tag]


gauge_children = []
for i, (l, r, c, col) in enumerate(SEGMENTS):
    gauge_children += segment(i, l, r, c, col)
gauge_children.append(obj("Stick", [rect((0.5, 0), None, (0.5, 0.5), (0, 0), (10, 10)),
                                    {"type": "Animator", "id": "stick", "controller": "@UI_BonusStick_Animator", "updateMode": "UnscaledTime"}], [
    # Its tip ends inside the ring: it points at a segment and never past the gauge.
    obj("Needle", [rect((0.5, 0.5), None, (0.5, 0), (0, 0), (26, RADIUS - 12)), image(PANEL_TEXT, "UI_Pill", sliced=True)]),
    obj("Hub", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (70, 70)), image(PANEL_TEXT, "UI_Circle")]),
]))


def amount_row(label_id):
    return obj("Amount", [rect((0.5, 1), None, (0.5, 0.5), (50, -330), (320, 120)), text("100", TITLE, PANEL_TEXT, align=3, id=label_id)], [
        obj("Coin", [rect((0, 0.5), None, (1, 0.5), (-20, 0), (110, 110)), image(WHITE, "Icon_Coin"), {"type": "CurrencyIconHolder"}])])


def no_thanks(button_id):
    return obj("NoThanks", [rect((0.5, 0), None, (0.5, 0), (0, 10), (420, 120)), {"type": "NonDrawingGraphic"},
                            {"type": "Button", "id": button_id, "m_Transition": "None"}], [
        obj("Label", [stretch(), text("no thanks", SMALL, SLATE_TEXT, bold=False)])])


claim1 = text_button("Claim", "CLAIM", POSITIVE, rect((0.5, 0), None, (0.5, 0), (0, 170), (520, 170)), icon="Icon_Video", id="claim1")
claim1["components"].append({"type": "PointerEventListener", "id": "claim1Listener"})

v1 = obj("StickVariant", [stretch()], [
    amount_row("amount1"),
    obj("Gauge", [rect((0.5, 0), None, (0.5, 0), (0, 400), (2 * RADIUS, RADIUS + 40))], gauge_children),
    claim1,
    no_thanks("continue1"),
], id="v1")

claim2 = obj("Claim", [rect((0.5, 0), None, (0.5, 0), (0, 170), (560, 170))] + button_components(POSITIVE), [
    obj("Icon", [rect((0, 0.5), None, (0, 0.5), (40, 5), (72, 72)), image(WHITE, "Icon_Video")]),
    obj("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (50, 5), (-130, -10)), text("x3 CLAIM", BUTTON_LABEL, WHITE, outline=POSITIVE_OUTLINE, id="claimText")]),
], id="claim2")

v2 = obj("FixedVariant", [stretch()], [
    amount_row("amount2"),
    obj("Multiplier", [rect((0.5, 1), None, (0.5, 0.5), (0, -560), (400, 260)), image(COIN, "Icon_Star")], [
        obj("Label", [stretch(), text("x3", HEADING, PANEL_TEXT)])]),
    claim2,
    no_thanks("continue2"),
], id="v2", active=False)

card = obj("Card", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 60), (900, 1240)), image(PANEL, "UI_Panel", sliced=True, raycast=True)], [
    obj("Title", [rect((0, 1), (1, 1), (0.5, 1), (0, -60), (-100, 110)), text("BONUS!", HEADING, PANEL_TEXT)]),
    obj("Subtitle", [rect((0, 1), (1, 1), (0.5, 1), (0, -170), (-100, 60)), text("Watch a video to multiply your coins", SMALL, SLATE_TEXT, bold=False)]),
    v1, v2,
])

menu = modal("BonusReward", "bonusAnim", "BonusRewardShow", "BonusRewardHide", card)

write_screen("UI_BonusReward", canvas_root("UI_BonusReward", SORT_MENUS, screen_component(
    [("BonusLevelRewardMenu", "#bonusAnim", {"showAnimation": "BonusRewardShow", "hideAnimation": "BonusRewardHide"})],
    [("bonusLevelRewardV1", "#v1"), ("bonusLevelRewardV2", "#v2"), ("bonusLevelRewardV1Amount", "#amount1"),
     ("bonusLevelRewardV2Amount", "#amount2"), ("bonusLevelRewardV2ClaimText", "#claimText"),
     ("bonusLevelRewardV1AdButton", "#claim1Listener"), ("bonusLevelRewardV2AdButton", "#claim2"),
     ("bonusLevelRewardV1ContinueButton", "#continue1"), ("bonusLevelRewardV2ContinueButton", "#continue2"),
     ("bonusLevelRewardBarStick", "#stick"), ("bonusLevelRewardBarStickAngles", [20, 45, 70])], controller="BonusRewardScreen"), [menu]))

# The stick swings from one end of the gauge to the other and back, easing at the ends.
T = 2.0
controller = {"type": "AnimatorController", "fields": {"layers": [{"name": "Base Layer", "defaultState": "Swing", "states": [
    {"name": "Swing", "length": T, "loop": True, "curves": [
        curve("Transform", "localEulerAngles.z", keys([(0, SWING), (T / 2, -SWING), (T, SWING)]))]}]}]}}
write_data("UI_BonusStick_Animator", controller)
