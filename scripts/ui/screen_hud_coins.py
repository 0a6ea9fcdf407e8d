"""The HUD coin counter, top right inside the safe area. It sits above the menus so the
coins of a reward land on it while a level-end card shows, and bumps on each arrival."""
from uikit import *

bump = {"name": "CoinsBump", "length": 0.18, "wrapMode": "Once", "curves": [
    curve("Transform", "localScale.x", keys([(0, 1), (0.06, 1.18), (0.18, 1)])),
    curve("Transform", "localScale.y", keys([(0, 1), (0.06, 1.18), (0.18, 1)]))]}

counter = obj("Coins", [rect((1, 1), None, (1, 1), (-40, -55), (340, 120)), {"type": "CanvasGroup", "id": "coinsGroup"}], [
    obj("Bump", [stretch(), {"type": "Animation", "id": "bump", "playAutomatically": False, "unscaledTime": True,
                             "clip": "CoinsBump", "clips": [bump]}], [
        obj("Pill", [stretch(), image(PILL, "UI_Pill", sliced=True)]),
        # Coins fly to the icon; the number starts just right of it.
        obj("Icon", [rect((0, 0.5), None, (0.5, 0.5), (66, 0), (92, 92)), image(WHITE, "Icon_Coin", id="coinsIcon"),
                     {"type": "CurrencyIconHolder"}]),
        obj("Count", [rect((0, 0), (1, 1), (0, 0.5), (124, 0), (-148, 0)),
                      dict(text("0", COUNTER, WHITE, align=3, id="coinsText"))]),
    ]),
])

write_screen("UI_HudCoins", canvas_root("UI_HudCoins", SORT_MENUS + 5, screen_component(
    [("TotalCoinsText", "#coinsGroup", {})],
    [("totalCoinsText", "#coinsText"), ("totalCoinsIcon", "#coinsIcon"), ("totalCoinsTextAnim", "#bump")], controller="CoinCounterScreen"),
    [safe_area([counter])]))
