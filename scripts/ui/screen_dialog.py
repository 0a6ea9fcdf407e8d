"""A yes/no dialog: a card with the message over the dark overlay; it pops in."""
from uikit import *

card = obj("Card", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 80), (900, 640)), image(PANEL, "UI_Panel", sliced=True, raycast=True)], [
    obj("Message", [rect((0, 1), (1, 1), (0.5, 1), (0, -70), (-140, 300)),
                    text("", BODY + 8, PANEL_TEXT, bold=False, wrap=True, id="message")]),
    text_button("Yes", "YES", POSITIVE, rect((0.5, 0), None, (0.5, 0), (-200, 70), (340, 170)), id="yes"),
    text_button("No", "NO", NEGATIVE, rect((0.5, 0), None, (0.5, 0), (200, 70), (340, 170)), text_color=PANEL_TEXT, outline=None, id="no"),
])

dialog = obj("Dialog", [
    stretch(),
    {"type": "CanvasGroup", "m_Alpha": 0, "m_BlocksRaycasts": False, "m_Interactable": False},
    {"type": "Animation", "id": "dialogAnim", "playAutomatically": False, "unscaledTime": True,
     "clip": "DialogShow", "clips": pop_clips("DialogShow", "DialogHide", "SafeArea/Card")},
], [obj("Shade", [stretch(), image(OVERLAY, raycast=True)]), safe_area([card])])

write_screen("UI_Dialog", canvas_root("UI_Dialog", SORT_DIALOG, screen_component(
    [("Dialog", "#dialogAnim", {"showAnimation": "DialogShow", "hideAnimation": "DialogHide"})],
    [("dialogLabel", "#message"), ("dialogYesButton", "#yes"), ("dialogNoButton", "#no")], controller="DialogScreen"), [dialog]))
