"""A yes/no dialog: a card with the question in title-size type over the dark overlay; it
pops in. The safe answer (no: "KEEP PLAYING") is the big green button, the other (yes:
"QUIT") a plain one under it with a red label. The game may change both labels."""
from uikit import *

card = obj("Card", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 80), (900, 760)), image(PANEL, "UI_Panel", sliced=True, raycast=True)], [
    obj("Message", [rect((0, 1), (1, 1), (0.5, 1), (0, -60), (-120, 250)),
                    text("", HEADING, PANEL_TEXT, wrap=True, id="message")]),
    text_button("No", "NO", POSITIVE, rect((0.5, 0), None, (0.5, 0), (0, 230), (720, 170)), id="no"),
    text_button("Yes", "YES", SECONDARY, rect((0.5, 0), None, (0.5, 0), (0, 70), (720, 140)), text_color=DANGER, outline=None, id="yes",
                size=BODY + 8),
])

dialog = obj("Dialog", [
    stretch(),
    {"type": "CanvasGroup", "m_Alpha": 0, "m_BlocksRaycasts": False, "m_Interactable": False},
    {"type": "Animation", "id": "dialogAnim", "playAutomatically": False, "unscaledTime": True,
     "clip": "DialogShow", "clips": pop_clips("DialogShow", "DialogHide", "SafeArea/Card")},
], [obj("Shade", [stretch(), image(OVERLAY, raycast=True)]), safe_area([card])])


def label_of(button):
    """The label of a text button (its "Label" child's text)."""
    for child in button["children"]:
        if child["name"] == "Label":
            return child
    raise ValueError("no label")


label_of(card["children"][1])["components"][1]["id"] = "noText"
label_of(card["children"][2])["components"][1]["id"] = "yesText"

write_screen("UI_Dialog", canvas_root("UI_Dialog", SORT_DIALOG, screen_component(
    [("Dialog", "#dialogAnim", {"showAnimation": "DialogShow", "hideAnimation": "DialogHide"})],
    [("dialogLabel", "#message"), ("dialogYesButton", "#yes"), ("dialogNoButton", "#no"),
     ("dialogYesText", "#yesText"), ("dialogNoText", "#noText")], controller="DialogScreen"), [dialog]))
