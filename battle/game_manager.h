#pragma once
// The battle's state: is it running, who lost, what happens when a shield falls.
#include <optional>

#include "battle/team.h"
#include "framework/host/singleton_behaviour.h"
#include "platform/render/material.h"
#include "platform/tween/tween.h"

class AreaPlacer;
class ForceShield;

class GameManager : public SingletonBehaviour<GameManager> {
public:
    eng::Ref<eng::SceneObject> enemyShield;
    eng::Ref<eng::SceneObject> playerShield;
    bool isGameOver = false;
    bool gameStarted = false;
    eng::Ref<eng::Material> playerShieldMat;
    eng::Ref<eng::Material> enemyShieldMat;
    float endOfDissolve = 0;                      // "Alpha" at the end of the dissolve
    eng::Ref<eng::SceneObject> playerSideSoldier;  // shown when the player wins
    eng::Ref<eng::SceneObject> enemySideSoldier;   // shown when the AI wins
    eng::Ref<eng::SceneObject> ringPlayerParticle;
    eng::Ref<eng::SceneObject> ringAIParticle;
    eng::Ref<AreaPlacer> _playerSideArea;
    eng::Ref<AreaPlacer> _enemySideArea;
    eng::Ref<eng::SceneObject> allianceSideBombHandle;
    eng::Ref<eng::SceneObject> enemySideBombHandle;
    float alphaSet = 1;                            // starting "Alpha" of both shield materials

    // The side whose shield fell; empty while the battle runs.
    [[nodiscard]] std::optional<::Team> LoserTeam() const { return _loserTeam; }
    ForceShield* PlayerShieldComponent() const { return player.Get(); }
    ForceShield* EnemyShieldComponent() const { return enemy.Get(); }

    // The end of the battle: subscribed to both shields' UnBindHandler.
    void ShieldDestored(ITarget* target);
    UnBindCallback ShieldDestoredCallback() { return UnBindCallback::Bind<&GameManager::ShieldDestored>(this); }

    void Fields(eng::Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void FindShields();
    void WinnerSide(const eng::Ref<eng::Material>& mat, const eng::Ref<eng::SceneObject>& ring,
                    const eng::Ref<eng::SceneObject>& sideObject, const eng::Ref<eng::SceneObject>& handle, float handleY);

    // The shield materials are assets shared across scene loads: a dissolve still running
    // when the scene is reloaded must not reach the next battle's shields.
    eng::TweenHandle _dissolves[2];

    eng::Ref<ForceShield> enemy;
    eng::Ref<ForceShield> player;
    std::optional<::Team> _loserTeam;
};

// Carries a reference to one roster; nothing reads it.
class GameManagerM : public SingletonBehaviour<GameManagerM> {
public:
    eng::Ref<AreaPlacer> Area;
    void Fields(eng::Archive& ar) override;

public:
    void OnCreated() override { SingletonBehaviour<GameManagerM>::OnCreated(); }
};
