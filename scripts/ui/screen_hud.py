"""The battle HUD's labels and bars: "LEVEL n" at the top, the stage progress bar, the
fever bar, the callout and the bonus-level title (the tap hint is a tutorial). The coin counter is a
screen of its own (UI_HudCoins), drawn above the menus so that coins land on it."""
from uikit import *

SLOT = 64
SLOTS = 5

# "LEVEL n" sits centred on the screen, between the skip button (its right edge 352 px in)
# and the coin counter (700 px in): 320 wide clears both.
level = obj("TopLevel", [rect((0.5, 1), None, (0.5, 1), (0, -60), (320, 110)), {"type": "CanvasGroup", "id": "levelGroup"}], [
    obj("Label", [stretch(), text("LEVEL 1", COUNTER, WHITE, outline=DARK_OUTLINE, id="levelText")]),
])


def slot(i):
    x = (i - (SLOTS - 1) / 2) * (SLOT + 40)
    sprite = "Icon_Star" if i == SLOTS - 1 else "UI_Ring"
    return obj("Slot%d" % i, [rect((0.5, 0.5), None, (0.5, 0.5), (x, 0), (SLOT, SLOT)), image(COIN, sprite, id="slot%d" % i)])


progress = obj("Progressbar", [rect((0.5, 1), None, (0.5, 1), (0, -200), (820, 110)), {"type": "CanvasGroup", "id": "progressGroup"}], [
    obj("Back", [stretch(), image(PILL, "UI_Pill", sliced=True)]),
    obj("Track", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), ((SLOTS - 1) * (SLOT + 40), 10)), image("#FFFFFF55", "UI_Pill", sliced=True)]),
    obj("Current", [rect((0, 0.5), None, (0, 0.5), (20, 0), (90, 90)), image(PLAYER, "UI_Circle")], [
        obj("Label", [stretch(), text("1", BODY, WHITE, outline=DARK_OUTLINE, id="currentStage")])]),
    obj("Next", [rect((1, 0.5), None, (1, 0.5), (-20, 0), (90, 90)), image(NEGATIVE, "UI_Circle")], [
        obj("Label", [stretch(), text("2", BODY, PANEL_TEXT, id="nextStage")])]),
] + [slot(i) for i in range(SLOTS)])

fever = obj("Fever", [rect((0.5, 1), None, (0.5, 1), (0, -330), (620, 64)), {"type": "CanvasGroup", "id": "feverGroup"}], [
    obj("Track", [stretch(), image("#0000003F", "UI_Pill", sliced=True)]),
    obj("Fill", [stretch(4), dict(image(ENEMY, "UI_Pill", sliced=True, id="feverFill"), m_Type="Filled", m_FillMethod="Horizontal",
                                  m_FillOrigin=0, m_FillAmount=0)]),
    obj("Label", [stretch(), text("FEVER", SMALL, WHITE, outline=DARK_OUTLINE)]),
])

callout = obj("Callout", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 380), (1000, 160)), {"type": "CanvasGroup", "id": "calloutGroup"}], [
    obj("Label", [stretch(), text("", TITLE, COIN, outline=DARK_OUTLINE, outline_width=6, id="calloutText")]),
])

bonus = obj("BonusLevel", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 560), (1000, 200)), {"type": "CanvasGroup", "id": "bonusGroup"}], [
    obj("Label", [stretch(), text("BONUS LEVEL", TITLE, COIN, outline=DARK_OUTLINE, outline_width=6)]),
])

write_screen("UI_Hud", canvas_root("UI_Hud", SORT_HUD, screen_component(
    [("TopCurrentLevelText", "#levelGroup", {}), ("Progressbar", "#progressGroup", {}), ("FeverSlider", "#feverGroup", {}),
     ("CalloutText", "#calloutGroup", {}), ("BonusLevelText", "#bonusGroup", {})],
    [("topCurrentLevelText", "#levelText"), ("currentStageText", "#currentStage"), ("nextStageText", "#nextStage"),
     {"field": "progressbarSlots", "targets": ["#slot%d" % i for i in range(SLOTS)]},
     ("progressbarInactive", "@UI_Ring"), ("progressbarInactiveBonus", "@Icon_Star"), ("progressbarActive", "@UI_Circle"),
     ("feverSlider", "#feverFill"), ("calloutText", "#calloutText")], controller="HudScreen"),
    [safe_area([level, progress, fever, callout, bonus])]))
