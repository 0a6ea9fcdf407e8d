"""What flies over every screen: the coins of a reward, the celebration burst, and the
burst behind the bonus-level title that follows the camera (a world-space effect)."""
from uikit import *

SORT_EFFECTS = SORT_LOADING + 10


celebration = obj("Celebration", [stretch(), {"type": "Canvas", "m_DrawOrder": SORT_EFFECTS - 1},
                                  {"type": "CanvasFit", "m_UiScaleMode": 1, "m_ReferenceResolution": [1080, 2400],
                                   "m_MatchWidthOrHeight": MATCH},
                                  {"type": "ParticlesHolder", "id": "celebration",
                                   "particles": ["#gold", "#blue", "#green", "#red"]}], [
    # A burst in the middle of the screen that falls back down (particles move in the
    # canvas plane: the emitters are not turned).
    obj("Emitters", [rect((0.5, 0.5), None, (0.5, 0.5), (0, 200), (10, 10))], [
        confetti("Gold", COIN, 35, 11), confetti("Blue", PLAYER, 40, 23), confetti("Green", POSITIVE, 30, 37), confetti("Red", ENEMY, 45, 41),
    ]),
], id="celebrationRoot", active=False)

coins = obj("Coins", [stretch(), {"type": "Canvas", "m_DrawOrder": SORT_EFFECTS},
                      {"type": "CanvasFit", "m_UiScaleMode": 1, "m_ReferenceResolution": [1080, 2400],
                       "m_MatchWidthOrHeight": MATCH}], id="coinParent")

bonus_particles = obj("BonusLevelParticles", [
    {"type": "ParticleSystem", "id": "bonusParticles", "duration": 1.0, "looping": False, "playOnActivate": False,
     "startLifetime": 1.4, "startSpeed": 2.5, "startSize": 0.08, "startColor": COIN, "gravityModifier": 0.4,
     "useUnscaledTime": True, "emissionRate": 0, "bursts": [{"time": 0, "count": 40}, {"time": 0.25, "count": 24}],
     "shape": "Sphere", "shapeRadius": 0.2, "maxParticles": 96, "randomSeed": 53}], active=False)

write_screen("UI_Effects", obj("UI_Effects", screen_component(
    [],
    [("spawnedCoinParent", "#coinParent"), ("spawnedCoinBlueprint", "@UI_SpawnedCoin"),
     ("celebrationParticles", "#celebration"), ("celebrationParticlesRoot", "#celebrationRoot"),
     ("bonusLevelTextParticles", "#bonusParticles"),
     ("collectedCoinsScaleCurve", {"keys": [{"time": 0, "value": 0.5, "inTangent": 6, "outTangent": 6},
                                            {"time": 0.2, "value": 1.2}, {"time": 1, "value": 0.75}]})], controller="EffectsScreen"),
    [celebration, coins, bonus_particles]))

# One flying coin (cloned under the coin canvas).
write_screen("UI_SpawnedCoin", obj("UI_SpawnedCoin", [
    rect((0.5, 0.5), None, (0.5, 0.5), (0, 0), (92, 92)),
    image(WHITE, "Icon_Coin", id="coinImage"),
    {"type": "CurrencyIconHolder"},
    {"type": "SpawnedCoin", "coinIcon": "#coinImage"}]))
