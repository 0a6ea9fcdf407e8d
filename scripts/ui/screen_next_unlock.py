"""The next-unlock panel: the item to come, under a lock, and the bar that fills towards
it; when it fills up the lock goes, "UNLOCKED!" pops and an EQUIP button shows. It sits
inside the level-completed card, over the gap above its buttons."""
from uikit import *

TRACK = "#0000003F"  # 25% black
SLATE_TEXT = "#334155"

pop = {"name": "UnlockedPop", "length": 0.35, "wrapMode": "Once", "curves": [
    curve("Transform", "localScale.x", out_back_keys(0, 0.35, 0.5, 1.0)),
    curve("Transform", "localScale.y", out_back_keys(0, 0.35, 0.5, 1.0))]}

panel = obj("Panel", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 20), (800, 280)), image("#F1F5F9FF", "UI_Card", sliced=True)], [
    obj("Frame", [rect((0, 0.5), None, (0, 0.5), (30, 0), (220, 220)), image(WHITE, "UI_Card", sliced=True)], [
        # While locked the item shows as a slate silhouette (the controller tints it) with
        # a padlock badge on its corner; unlocked it shows in its own colours.
        obj("Icon", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (190, 190)), image(WHITE, id="icon")]),
        obj("Lock", [rect((1, 0), None, (0.5, 0.5), (-14, 14), (84, 84)), image(PANEL_TEXT, "UI_Circle")], [
            obj("Padlock", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 2), (52, 52)), image(WHITE, "Icon_Lock")])], id="lock"),
    ]),
    obj("Caption", [rect((0, 1), (1, 1), (0, 1), (280, -30), (-310, 60)), text("NEXT UNLOCK", SMALL, SLATE_TEXT, align=3)]),
    obj("Bar", [rect((0, 0.5), None, (0, 0.5), (280, -20), (360, 64))], [
        obj("Track", [stretch(), image(TRACK, "UI_Pill", sliced=True)]),
        obj("Fill", [stretch(), {"type": "SlicedFilledImage", "id": "fill", "m_Color": COIN, "m_Sprite": "@UI_Pill",
                                 "m_FillDirection": "Right", "m_FillAmount": 0.4, "m_HitTestable": False}]),
    ]),
    obj("Percent", [rect((0, 0.5), None, (0, 0.5), (660, -20), (120, 70)), text("40%", BODY, PANEL_TEXT, align=3, id="percent")]),
    obj("Unlocked", [rect((0, 0.5), None, (0.5, 0.5), (510, 40), (480, 90)),
                     {"type": "Animation", "id": "unlockedAnim", "playAutomatically": False, "unscaledTime": True,
                      "clip": "UnlockedPop", "clips": [pop]}], [
        obj("Label", [stretch(), text("UNLOCKED!", BUTTON_LABEL, POSITIVE_DARK)])], active=False),
    text_button("Equip", "EQUIP", POSITIVE, rect((0, 0.5), None, (0.5, 0.5), (510, -70), (300, 124)), id="equip", size=BODY + 4),
])
panel["children"][-1]["active"] = False

root = obj("NextUnlock", [stretch(), {"type": "CanvasGroup", "id": "unlockGroup"}], [
    safe_area([obj("Place", [rect((0.5, 0.5), None, (0.5, 0.5), (0, -110), (900, 300))], [panel])])])

write_screen("UI_NextUnlock", canvas_root("UI_NextUnlock", SORT_MENUS + 1, screen_component(
    [("NextUnlockPanel", "#unlockGroup", {})],
    [("nextUnlockIcon", "#icon"), ("nextUnlockProgress", "#fill"), ("nextUnlockProgressText", "#percent"),
     ("nextUnlockUnlockedAnim", "#unlockedAnim"), ("nextUnlockLockIcon", "#lock"), ("nextUnlockEquipButton", "#equip")], controller="NextUnlockScreen"), [root]))
