/*
 * Turns live particles into a UI mesh, one coloured quad each, in the rect's local space.
 * Activation claims the particle system for the UI and deactivation hands it back. MeshStale and
 * OnBuildMesh share drawn_, the number of quads last built, to decide on rebuilding.
 */
#include "platform/ui/ui_particles.h"

#include <cmath>

namespace eng::ui {

ParticleSystem* UIParticles::System() const { return GetComponent<ParticleSystem>(); }

void UIParticles::Fields(Archive& ar) {
    ClippableGraphic::Fields(ar);
    Field(ar, "aspect", aspect);
    Field(ar, "spin", spin);
}

void UIParticles::OnActivated() {
    ClippableGraphic::OnActivated();
    if (ParticleSystem* ps = System()) ps->drawnByUi = true;
}

void UIParticles::OnDeactivated() {
    ClippableGraphic::OnDeactivated();
    if (ParticleSystem* ps = System()) ps->drawnByUi = false;
}

bool UIParticles::MeshStale() const {
    const ParticleSystem* ps = System();
    // With three quads built and no particle left, drawn_ is still 3 and asks for a build, which
    // empties the mesh and sets it to 0.
    return (ps && ps->ParticleCount() > 0) || drawn_ > 0;
}

void UIParticles::OnBuildMesh(UiMeshBuilder& vh) {
    vh.Clear();
    drawn_ = 0;
    const ParticleSystem* ps = System();
    if (!ps) return;
    const bool local = ps->simulationSpace == ParticleSimulationSpace::Local;
    const Transform& t = GetTransform();
    int i = 0;
    for (const Particle& p : ps->Particles()) {
        const Vector3 c = local ? p.position : t.InverseTransformPoint(p.position);
        const float w = p.size * 0.5f, h = w * aspect;
        // A turn of its own for each particle, moving with its age.
        const float angle = static_cast<float>(i) * 2.39996f + (p.lifetime - p.remaining) * spin;
        const float cs = std::cos(angle), sn = std::sin(angle);
        // Half axes of the turned quad, at right angles to each other. At size 10 and aspect 0.55
        // their lengths are 5 and 2.75.
        const Vector2 ax(cs * w, sn * w), ay(-sn * h, cs * h);
        const Color col = p.color * color_;
        // Indices count from the vertices already there: the second quad uses 4, 5, 6 and 6, 7, 4.
        const int n = vh.CurrentVertCount();
        vh.AddVert(Vector3(c.x - ax.x - ay.x, c.y - ax.y - ay.y, 0), col, {0, 0});
        vh.AddVert(Vector3(c.x - ax.x + ay.x, c.y - ax.y + ay.y, 0), col, {0, 1});
        vh.AddVert(Vector3(c.x + ax.x + ay.x, c.y + ax.y + ay.y, 0), col, {1, 1});
        vh.AddVert(Vector3(c.x + ax.x - ay.x, c.y + ax.y - ay.y, 0), col, {1, 0});
        vh.AddTriangle(n, n + 1, n + 2);
        vh.AddTriangle(n + 2, n + 3, n);
        ++i;
    }
    drawn_ = i;
}

}  // namespace eng::ui
