"""The level-completed card: stars, "LEVEL n COMPLETE", the reward with the coin, a green
NEXT button and a restart button. The next-unlock panel (UI_NextUnlock) shows in the gap
above the buttons; the reward's coins fly to the HUD counter."""
from uikit import *

# Earned stars show gold and pop in one by one; the others stay muted (the controller
# colours them by the battle's score).
star = lambda name, x, y, size: obj(name, [rect((0.5, 1), None, (0.5, 0.5), (x, y), (size, size)), image(COIN, "Icon_Star", id=name.lower())])

card = obj("Card", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 60), (900, 1180)), image(PANEL, "UI_Panel", sliced=True, raycast=True)], id="card", children=[
    star("StarLeft", -170, -150, 130), star("StarMiddle", 0, -120, 170), star("StarRight", 170, -150, 130),
    # Wide enough for "LEVEL 99 COMPLETE" on one line; longer ones wrap clear of the reward.
    obj("Title", [rect((0, 1), (1, 1), (0.5, 1), (0, -240), (-40, 190)),
                  text("LEVEL 1 COMPLETE", HEADING, PANEL_TEXT, wrap=True, id="title")]),
    # "+50" with the coin left of it; the game writes the amount, 0 hides the row.
    obj("Reward", [rect((0.5, 1), None, (0.5, 0.5), (50, -500), (300, 120)),
                   text("+50", TITLE, PANEL_TEXT, align=3, id="reward")], [
        obj("Coin", [rect((0, 0.5), None, (1, 0.5), (-20, 0), (110, 110)), image(WHITE, "Icon_Coin"), {"type": "CurrencyIconHolder"}]),
    ]),
    round_button("Restart", "Icon_Restart", PLAYER, rect((0.5, 0), None, (0.5, 0), (-300, 80), (ROUND, 150)), id="restart"),
    text_button("Next", "NEXT", POSITIVE, rect((0.5, 0), None, (0.5, 0), (80, 70), (520, 170)), icon="Icon_Play", id="next"),
])

# A confetti burst behind the card when it shows.
burst = obj("Burst", [stretch(), {"type": "ParticlesHolder", "id": "burst", "particles": ["#burstgold", "#burstblue", "#burstgreen", "#burstred"]}], [
    obj("Emitters", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 500), (10, 10))], [
        confetti("BurstGold", COIN, 60, 13, 1900, 40), confetti("BurstBlue", PLAYER, 70, 29, 1900, 40),
        confetti("BurstGreen", POSITIVE, 50, 31, 1900, 40), confetti("BurstRed", ENEMY, 80, 43, 1900, 40)]),
])

menu = modal("LevelCompleted", "completedAnim", "LevelCompletedShow", "LevelCompletedHide", card, behind=[burst])

write_screen("UI_LevelCompleted", canvas_root("UI_LevelCompleted", SORT_MENUS, screen_component(
    [("LevelCompletedMenu", "#completedAnim", {"showAnimation": "LevelCompletedShow", "hideAnimation": "LevelCompletedHide"})],
    [("levelCompletedRestartButton", "#restart"), ("levelCompletedNextLevelButton", "#next"),
     ("levelCompletedText", "#title"), ("levelCompletedRewardText", "#reward"),
     {"field": "levelCompletedStars", "targets": ["#starleft", "#starmiddle", "#starright"]},
     ("levelCompletedBurst", "#burst"), ("levelCompletedCard", "#card")], controller="LevelCompletedScreen"), [menu]))
