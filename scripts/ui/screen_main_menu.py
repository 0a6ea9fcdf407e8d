"""The main menu: title, level, PLAY, shop and gallery, the coin balance and the settings
panel with its sound and vibration toggles."""
from uikit import *

ROW = 0.36  # the height of PLAY's row, as a share of the safe area from its bottom


def toggle_row(name, caption, icon, y, button_id, icon_id, state_id):
    return obj(name, [rect((0, 1), (1, 1), (0.5, 1), (0, y), (-120, 150))], [
        # The toggle's colour is its setting (white: on, dimmed: off): its blue is in the sprite.
        round_button("Toggle", icon, WHITE, rect((0, 0.5), None, (0, 0.5), (0, 0), (ROUND, 150)), id=button_id, icon_id=icon_id,
                     sprite="UI_ToggleButton"),
        label("Label", caption, BODY, rect((0, 0), (1, 1), (0.5, 0.5), (90, 0), (-180, 0)), PANEL_TEXT, align=3),
        # "ON" / "OFF", written by the menu as the setting changes.
        label("State", "ON", BODY, rect((1, 0.5), None, (1, 0.5), (0, 0), (110, 80)), PANEL_TEXT, align=5, id=state_id),
    ])


# The settings panel: a card over the dark overlay, which blocks touches behind it and
# closes the panel when tapped.
settings_panel = obj("SettingsPanel", [
    stretch(),
    {"type": "CanvasGroup", "m_Alpha": 0, "m_BlocksRaycasts": False, "m_Interactable": False},
    {"type": "Animation", "id": "settingsAnim", "playAutomatically": False, "unscaledTime": True,
     "clip": "SettingsPanelShow", "clips": pop_clips("SettingsPanelShow", "SettingsPanelHide", "SafeArea/Card")},
], [
    obj("Shade", [stretch(), image(OVERLAY, raycast=True),
                  {"type": "Button", "id": "settingsShade", "m_Transition": "None"}]),
    safe_area([
        obj("Card", [rect((1, 1), None, (1, 1), (-40, -220), (600, 520)), image(PANEL, "UI_Panel", sliced=True, raycast=True)], [
            label("Heading", "SETTINGS", BUTTON_LABEL, rect((0, 1), (1, 1), (0.5, 1), (0, -44), (-64, 80)), PANEL_TEXT),
            toggle_row("Sound", "SOUND", "Icon_SpeakerOn", -150, "sound", "soundIcon", "soundState"),
            toggle_row("Vibration", "VIBRATION", "Icon_VibrationOn", -320, "vibration", "vibrationIcon", "vibrationState"),
        ]),
        # Above the shade, so a second tap on the gear still closes the panel.
        round_button("SettingsClose", "Icon_Gear", PLAYER, rect((1, 1), None, (1, 1), (-40, -40), (ROUND, 150)), id="settingsClose"),
    ]),
])

coins = obj("Coins", [rect((1, 1), None, (1, 1), (-40 - ROUND - 32, -50), (320, 120)), image(PILL, "UI_Pill", sliced=True)], [
    obj("Icon", [rect((0, 0.5), None, (0, 0.5), (24, 0), (84, 84)), image(WHITE, "Icon_Coin")]),
    # The number starts just right of the coin.
    obj("Count", [rect((0, 0), (1, 1), (0.5, 0.5), (48, 0), (-156, 0)), text("0", COUNTER, WHITE, align=3, id="coinsText")]),
])

content = safe_area([
    # The emblem's inner line shows white from a white shield underneath.
    obj("EmblemBack", [rect((0.5, 1), None, (0.5, 1), (0, -400), (180, 180)), image(WHITE, "Icon_ShieldSolid")], [
        obj("Emblem", [stretch(), image(PLAYER, "Icon_Shield")])]),
    label("Title", "SHIELDFALL", TITLE, rect((0.5, 1), None, (0.5, 1), (0, -600), (1000, 130)), outline=DARK_OUTLINE),
    obj("Level", [rect((0.5, 1), None, (0.5, 1), (0, -750), (800, 80)), text("LEVEL 1", COUNTER, COIN, outline=DARK_OUTLINE, id="levelText")]),
    # The row stands at a share of the height, over the player's half between the river and
    # the player's shield, wherever a screen's shape puts them.
    text_button("Play", "PLAY", POSITIVE, rect((0.5, ROW), None, (0.5, 0.5), (0, 0), (600, 190)), icon="Icon_Play", id="play"),
    round_button("Shop", "Icon_ShopBag", PLAYER, rect((0.5, ROW), None, (0.5, 0.5), (-402, 0), (ROUND, 150)), id="shop"),
    label("ShopLabel", "SHOP", SMALL, rect((0.5, ROW), None, (0.5, 1), (-402, -90), (240, 50)), outline=DARK_OUTLINE),
    round_button("Gallery", "Icon_Gallery", PLAYER, rect((0.5, ROW), None, (0.5, 0.5), (402, 0), (ROUND, 150)), id="gallery"),
    label("GalleryLabel", "GALLERY", SMALL, rect((0.5, ROW), None, (0.5, 1), (402, -90), (240, 50)), outline=DARK_OUTLINE),
    round_button("Settings", "Icon_Gear", PLAYER, rect((1, 1), None, (1, 1), (-40, -40), (ROUND, 150)), id="settings"),
    coins,
])

menu = obj("MainMenu", [stretch(), {"type": "CanvasGroup", "id": "menuGroup"}], [
    obj("Shade", [stretch(), image(MENU_SHADE, raycast=True)]),
    content,
    settings_panel,
])

write_screen("UI_MainMenu", canvas_root("UI_MainMenu", SORT_MENUS, screen_component(
    [("MainMenu", "#menuGroup", {})],
    [("startLevelButton", "#play"), ("galleryButton", "#gallery"), ("shopButton", "#shop"), ("settingsButton", "#settings"),
     ("settingsPanel", "#settingsAnim"), ("settingsShadeButton", "#settingsShade"), ("settingsCloseButton", "#settingsClose"), ("settingsSoundButton", "#sound"), ("settingsVibrationButton", "#vibration"),
     ("settingsSoundIcon", "#soundIcon"), ("settingsSoundStateText", "#soundState"), ("settingsVibrationStateText", "#vibrationState"), ("settingsVibrationIcon", "#vibrationIcon"),
     ("soundOnSprite", "@Icon_SpeakerOn"), ("soundOffSprite", "@Icon_SpeakerOff"),
     ("vibrationOnSprite", "@Icon_VibrationOn"), ("vibrationOffSprite", "@Icon_VibrationOff"),
     ("mainMenuCoinsText", "#coinsText"), ("mainMenuLevelText", "#levelText")], controller="MainMenuScreen"), [menu]))
