"""The level-failed card in its two variants. Restart only: a RETRY button that pops in.
Skip: a SKIP button inside the countdown ring, which skips the level when the ring runs
out, and a RETRY that plays a video first; both fade in with the card's appear state."""
from uikit import *

APPEAR = "LevelFailedPanelAppearAdvancedVariant"
RING = 300

retry_pop = {"name": "RestartOnlyAppear", "length": 0.3, "wrapMode": "Once", "curves": [
    curve("Transform", "localScale.x", out_back_keys(0, 0.3, 0.7, 1.0), "Retry"),
    curve("Transform", "localScale.y", out_back_keys(0, 0.3, 0.7, 1.0), "Retry")]}

restart_only = obj("RestartOnly", [stretch(), {"type": "Animation", "id": "restartOnlyAnim", "playAutomatically": False,
                                               "unscaledTime": True, "clip": "RestartOnlyAppear", "clips": [retry_pop]}], [
    obj("Message", [rect((0, 1), (1, 1), (0.5, 1), (0, -120), (-120, 140)),
                    text("The enemy broke through your shield. Try another throw!", BODY, "#334155", bold=False, wrap=True)]),
    text_button("Retry", "RETRY", POSITIVE, rect((0.5, 0), None, (0.5, 0), (0, 80), (560, 180)), icon="Icon_Restart", id="restart"),
])

# The skip button is its label (its alpha gates the button) inside the countdown ring.
skip = obj("Skip", [rect((0.5, 1), None, (0.5, 0.5), (0, -190), (RING, RING)),
                    dict(text("SKIP", BUTTON_LABEL, PANEL_TEXT, id="skipLabel"), m_HitTestable=True),
                    {"type": "Button", "id": "continue", "m_Transition": "None"}], [
    obj("Outline", [stretch(), dict(image("#CBD5E1FF", "UI_Ring", id="outline"), m_Type="Filled", m_FillMethod="Radial360",
                                    m_FillOrigin=2, m_FillClockwise=False, m_FillAmount=1)]),
    obj("Ring", [stretch(6), dict(image(ENEMY, "UI_Ring", id="ring"), m_Type="Filled", m_FillMethod="Radial360",
                                  m_FillOrigin=2, m_FillClockwise=False, m_FillAmount=1)]),
])

rewarded = text_button("Rewarded", "RETRY", PLAYER, rect((0.5, 0), None, (0.5, 0), (0, 80), (560, 180)), icon="Icon_Video",
                       outline=DARK_OUTLINE, id="rewarded")
rewarded["components"].append({"type": "CanvasGroup"})

allow_skip = obj("AllowSkip", [stretch(), {"type": "Animator", "id": "allowSkipAnim", "controller": "@UI_LevelFailedAdvanced_Animator",
                                           "updateMode": "UnscaledTime"}], [skip, rewarded], active=False)

card = obj("Card", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 60), (900, 1150)), image(PANEL, "UI_Panel", sliced=True, raycast=True)], [
    obj("Shield", [rect((0.5, 1), None, (0.5, 0.5), (0, -140), (170, 170)), image(ENEMY, "Icon_Shield")]),
    obj("Title", [rect((0, 1), (1, 1), (0.5, 1), (0, -250), (-100, 110)), text("LEVEL FAILED", HEADING, PANEL_TEXT)]),
    obj("Variants", [rect((0, 0), (1, 1), (0.5, 0.5), (0, -200), (0, -400))], [restart_only, allow_skip]),
])

menu = modal("LevelFailed", "failedAnim", "LevelFailedShow", "LevelFailedHide", card)

write_screen("UI_LevelFailed", canvas_root("UI_LevelFailed", SORT_MENUS, screen_component(
    [("LevelFailedMenu", "#failedAnim", {"showAnimation": "LevelFailedShow", "hideAnimation": "LevelFailedHide"})],
    [("levelFailedRestartOnlyModeAnim", "#restartOnlyAnim"), ("levelFailedAllowSkipModeAnim", "#allowSkipAnim"),
     ("levelFailedRestartButton", "#restart"), ("levelFailedRestartButtonRewarded", "#rewarded"),
     ("levelFailedContinueButton", "#continue"), ("levelFailedCountdown", "#ring"),
     ("levelFailedCountdownOutline", "#outline")], controller="LevelFailedScreen"), [menu]))

# The skip variant's appear state: the ring comes in, then SKIP, then the video retry.
L = 0.9
controller = {"type": "AnimatorController", "fields": {"layers": [{"name": "Base Layer", "defaultState": APPEAR, "states": [
    {"name": APPEAR, "length": L, "curves": [
        curve("Transform", "localScale.x", out_back_keys(0, 0.35, 0.6, 1.0), "Skip"),
        curve("Transform", "localScale.y", out_back_keys(0, 0.35, 0.6, 1.0), "Skip"),
        curve("TextLabel", "color.a", keys([(0, 0), (0.25, 0), (0.55, 1), (L, 1)]), "Skip"),
        curve("CanvasGroup", "alpha", keys([(0, 0), (0.45, 0), (L, 1)]), "Rewarded"),
        curve("Image", "color.a", keys([(0, 0), (0.45, 0), (L, 1)]), "Rewarded"),
    ]}]}]}}
write_data("UI_LevelFailedAdvanced_Animator", controller)
