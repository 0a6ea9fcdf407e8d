/*
 * Emits a few particles, draws a frame and reads pixels back to show that they cover the centre
 * but not the corner, then clears them and draws again.
 */
#include <gtest/gtest.h>

#include "platform/particles/particle_system.h"
#include "platform/particles/particles.h"
#include "tests/support/render_fixture.h"

using namespace eng;
using sftest::RenderPixels;

TEST_F(RenderPixels, LiveParticlesAreDrawnAsCameraFacingBillboards) {
    RegisterParticleTypes();
    ParticleSystems::Install(*e);
    Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = Color::Black();
    auto* ps = e->CreateObject("Sparks")->AddComponent<ParticleSystem>();
    ps->looping = false;
    ps->playOnActivate = false;
    // No speed and no shape radius keep all three particles at the emitter's origin, where the
    // camera looks, so the centre pixel must hit them.
    ps->startSpeed = 0;
    ps->startSize = 1.5f;
    ps->startLifetime = 5;
    ps->shapeRadius = 0;
    ps->startColor = {1, 0.8f, 0.2f, 1};
    ps->Emit(3);
    ASSERT_EQ(ps->ParticleCount(), 3);
    Draw();
    const Color c = Centre();
    EXPECT_GT(c.r, 0.5f);
    EXPECT_GT(c.g, 0.3f);
    EXPECT_LT(c.b, 0.3f);
    EXPECT_LT(Pixel(5, 5).r, 0.02f) << "outside the billboards the background stays";
    ps->Clear();
    Draw();
    EXPECT_LT(Centre().r, 0.02f);
}
