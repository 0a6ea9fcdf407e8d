"""The three loading bars: a full-screen wait, a spinner in the lower third and a small
spinner in the top corner. Each turns its "Overlay" child through 12 steps."""
from uikit import *


def spinner(name, placement, size, group_id, caption=None, shade=False):
    children = []
    if shade:
        children.append(obj("Shade", [stretch(), image(OVERLAY, raycast=True)]))
    body = [obj("Overlay", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (size, size)), image(WHITE, "UI_Spinner")])]
    if caption:
        body.append(label("Label", caption, BUTTON_LABEL, rect((0.5, 0.5), None, (0.5, 1), (0, -size * 0.5 - 40), (800, 80)),
                          outline=DARK_OUTLINE))
    children.append(obj("Spinner", [placement, {"type": "LoadingBar", "animationDelay": 0.08, "clockwise": True}], body))
    return obj(name, [stretch(), {"type": "CanvasGroup", "id": group_id}], children)


write_screen("UI_Loading", canvas_root("UI_Loading", SORT_LOADING, screen_component(
    [("LoadingBar1", "#loading1", {}), ("LoadingBar2", "#loading2", {}), ("LoadingBar3", "#loading3", {})], []), [
    spinner("LoadingBar1", rect((0.5, 0.5), None, (0.5, 0.5), (0, 60), (200, 200)), 200, "loading1", "LOADING", shade=True),
    safe_area([
        spinner("LoadingBar2", rect((0.5, 0), None, (0.5, 0.5), (0, 420), (140, 140)), 140, "loading2"),
        spinner("LoadingBar3", rect((1, 1), None, (1, 1), (-40, -220), (100, 100)), 100, "loading3"),
    ])]))
