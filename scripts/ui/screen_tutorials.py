"""The tutorials: the swipe hint (a hand dragging from where the game says to where it
says, a ring where it lifts, a caption on a dark pill) and the tap hint (a line on a dark
pill, at the bottom or over a spot the game points at). Neither takes touches: the
player's finger goes through them to the arena."""
from uikit import *

RING = 200  # the landing ring's size; the game moves it onto the landing spot

swipe = obj("Swipe", [stretch(), {"type": "CanvasGroup", "id": "swipeGroup"}], [
    # Placed over the ring by the screen; the hand draws over both.
    obj("Caption", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 330), (960, 150))], [
        obj("Pill", [stretch(), image(OVERLAY, "UI_Pill", sliced=True)]),
        obj("Label", [stretch(24), text("", BODY, WHITE, wrap=True, id="swipeCaption")]),
    ], id="caption"),
    obj("Target", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (RING, RING)), image(COIN, "UI_Ring")], [
        obj("Glow", [stretch(-30), image(COIN[:7] + "55", "UI_SoftCircle")]),
    ], id="target"),
    # The hand's pivot is its fingertip (where the icon puts it), so it sits on the spot it presses.
    obj("Hand", [rect((0.5, 0.5), None, (0.42, 0.9), (0, 0), (190, 190)), image(WHITE, "Icon_Hand")], id="hand"),
])

tap = obj("TapHint", [rect((0.5, 0), None, (0.5, 0.5), (0, 330), (960, 150)),
                      {"type": "CanvasGroup", "id": "tapGroup"}], [
    obj("Pill", [stretch(), image(OVERLAY, "UI_Pill", sliced=True)]),
    obj("Label", [stretch(24), text("Tap to Collect Coins", BODY, WHITE, wrap=True, id="tapText")]),
], id="tapHint")

write_screen("UI_Tutorials", canvas_root("UI_Tutorials", SORT_TUTORIALS, screen_component(
    [("SwipeTutorial", "#swipeGroup", {}), ("TapToDoStuffTutorial", "#tapGroup", {})],
    [("swipeHand", "#hand"), ("swipeTarget", "#target"), ("swipeCaption", "#caption"), ("swipeCaptionText", "#swipeCaption"),
     ("tapHint", "#tapHint"), ("tapToDoStuffTutorialText", "#tapText")], controller="TutorialsScreen"),
    [safe_area([swipe, tap])]))
