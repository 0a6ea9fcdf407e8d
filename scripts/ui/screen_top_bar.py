"""The top HUD buttons: restart (left) and skip beside it, inside the safe area. Skip costs a
rewarded video: it carries the video badge."""
from uikit import *


def top_button(name, icon, x, group_id, button_id, video=False):
    b = round_button(name, icon, PLAYER, rect((0, 1), None, (0, 1), (x, -40), (ROUND, 150)), id=button_id)
    b["components"].append({"type": "CanvasGroup", "id": group_id})
    if video:
        b["children"].append(video_badge())
    return b


write_screen("UI_TopBar", canvas_root("UI_TopBar", SORT_HUD, screen_component(
    [("TopRestartButton", "#restartGroup", {}), ("TopSkipLevelButton", "#skipGroup", {})],
    [("topRestartLevelButton", "#restart"), ("topSkipLevelButton", "#skip")], controller="TopBarScreen"), [
    safe_area([
        top_button("TopRestart", "Icon_Restart", 40, "restartGroup", "restart"),
        top_button("TopSkip", "Icon_Skip", 40 + ROUND + 32, "skipGroup", "skip", video=True),
    ])]))
