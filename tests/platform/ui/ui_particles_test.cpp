// Particles drawn on a canvas: one spinning quad per live particle, in screen pixels
// around the emitter, gone with the particles; the world renderer is told to skip them.
#include "platform/particles/particles.h"
#include "platform/ui/ui_particles.h"
#include "tests/platform/ui/ui_fixture.h"

using namespace uitest;

TEST_F(UiTest, UiParticlesDrawOneQuadPerLiveParticleAroundTheEmitterUntilTheyDie) {
    ParticleSystems::Install(*e);
    SceneObject* canvas = MakeCanvas();
    SceneObject* burst = MakeRect(canvas, "Burst", {500, 1000, 80, 80});
    burst->SetActive(false);
    auto* ps = burst->AddComponent<ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.1f;
    ps->emissionRate = 0;
    ps->bursts = {{0, 20}};
    ps->startLifetime = 0.5f;
    ps->startSpeed = 300;
    ps->startSize = 24;
    ps->useUnscaledTime = true;
    ps->shape = ParticleShape::Sphere;
    ps->shapeRadius = 1;
    auto* graphic = burst->AddComponent<UIParticles>();
    graphic->SetColor(Color{1, 0.8f, 0.2f, 1});
    burst->SetActive(true);
    EXPECT_TRUE(ps->drawnByUi);

    Time::SetScale(0);  // menus animate while the game is paused
    e.Frames(3);
    std::vector<UiQuad> q = Quads();
    ASSERT_EQ(q.size(), 20u);
    for (const UiQuad& quad : q) {
        const Rect b = quad.Bounds();
        const Vector2 centre(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
        EXPECT_LT(glm::length(centre - Vector2(500, 1000)), 300 * 0.06f + 24) << "near the emitter (its pivot) after three frames";
        EXPECT_GT(Area(quad), 24 * 24 * 0.55f * 0.9f) << "a strip of the particle's size";
        EXPECT_FLOAT_EQ(quad.color[0].g, 0.8f) << "tinted by the graphic's colour";
    }
    e.Frames(60);
    EXPECT_TRUE(Quads().empty()) << "the burst has died out";
    Time::SetScale(1);

    burst->SetActive(false);
    EXPECT_FALSE(ps->drawnByUi);
}
