#pragma once
// Particles drawn by the UI: the live particles of the ParticleSystem on the same object,
// as small coloured quads in the canvas's draw order (a celebration burst over a menu).
// The world renderer leaves such a system alone. Positions are the system's simulation
// space taken as the rect's local units, so a burst scales with its canvas.
//
//   {"type": "ParticleSystem", "useUnscaledTime": true, ...}, {"type": "UIParticles", "m_Color": "#ffffff"}
//
// Each particle is a spinning strip `aspect` times as tall as it is wide (confetti);
// aspect 1 gives squares.
#include "platform/particles/particle_system.h"
#include "platform/ui/graphic.h"

namespace eng::ui {

class UIParticles final : public ClippableGraphic {
public:
    float aspect = 0.55f;
    float spin = 6;  // radians per second of particle age

    void OnBuildMesh(UiMeshBuilder& vh) override;
    void Fields(Archive& ar) override;

public:
    void OnActivated() override;
    void OnDeactivated() override;

protected:
    // Particles move every frame: the mesh is rebuilt while any are alive, and once more
    // when the last one has gone.
    [[nodiscard]] bool MeshStale() const override;

private:
    ParticleSystem* System() const;
    mutable int drawn_ = 0;
};

}  // namespace eng::ui
