// What the battle relies on in the tween, animator and particle layers, checked on the
// battle's own blueprints and assets.
#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/particles/particle_system.h"
#include "platform/tween/tween.h"
#include "tests/support/battle_world.h"

using sftest::BattleWorld;

// Covers both kinds of target, a scene object's transform and a material that belongs to no
// object. In each case the tween has to end because its target is gone, without logging an error.
TEST(BattlePlatform, TweensWhoseTargetIsDestroyedEndQuietly) {
    BattleWorld w;
    eng::LogCapture log;
    eng::SceneObject* handle = w.Engine().CreateObject("Handle");
    eng::Tween::LocalMoveY(handle->GetTransform(), 2.15f, 0.5f);
    eng::Ref<eng::Material> mat = GameManager::Instance()->enemyShieldMat;
    auto owned = eng::Material::Instantiate(*mat.Get());
    eng::Ref<eng::Material> temp(owned.get());
    // The getter and setter hold a Ref, not the raw pointer, so after owned is reset they can see
    // that the material is gone and leave it alone.
    eng::Tween::MaterialFloat(*owned, [temp] { return temp ? temp->GetFloat("Alpha") : 0.0f; },
                              [temp](float v) {
                                  if (temp) temp->SetFloat("Alpha", v);
                              },
                              0.0f, 0.5f);
    w.Frames(3);
    EXPECT_EQ(eng::Tween::ActiveCount(), 2u);
    eng::Destroy(handle);
    owned.reset();
    w.Frames(3);
    // At 60 frames a second the six frames run so far are about 0.1 s of a 0.5 s tween, so a count
    // of zero can't come from the tweens simply finishing.
    EXPECT_EQ(eng::Tween::ActiveCount(), 0u);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0);
}

TEST(BattlePlatform, TheNewestOfManyRotationTweensOnOneTargetWins) {
    BattleWorld w;
    eng::Transform& t = w.Engine().CreateObject("Catapult")->GetTransform();
    for (int frame = 0; frame < 30; ++frame) {
        // A 0.5 s tween starts on each frame, so many overlap on the same transform. The last one
        // aims at -2 * 29 = -58 degrees, read back as 302. The 40 frames afterwards outlast it,
        // and an older tween still writing would leave another angle.
        eng::Tween::Rotate(t, {0, -2.0f * static_cast<float>(frame), 0}, 0.5f);
        w.Frames(1);
    }
    w.Frames(40);
    EXPECT_NEAR(t.EulerAngles().y, 360.0f - 58.0f, 0.01f);
}

TEST(BattlePlatform, TheSoldiersAnimatorDampsRunningAndSwitchesStatesOnItsParameters) {
    BattleWorld w;
    Soldier* s = w.SpawnLoose(Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, 0});
    eng::Animator* anim = s->GetComponent<eng::Animator>();
    EXPECT_EQ(anim->GetInteger("AttackType"), -1);
    EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Idle"));
    AnimController* ac = s->GetAnimController();
    // Run is called again before each frame. Three frames are too few for the damped Forward value
    // to reach 1, yet enough to leave Idle.
    for (int i = 0; i < 3; ++i) {
        ac->Run(1);
        w.Frames(1);
    }
    const float early = anim->GetFloat("Forward");
    EXPECT_GT(early, 0.1f);
    EXPECT_LT(early, 0.95f) << "damped over its smooth time";
    EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Run"));
    // Without a target the soldier itself runs it back down to idle.
    w.Frames(60);
    EXPECT_LT(anim->GetFloat("Forward"), 0.05f);
    EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Idle"));
    ac->Attack(static_cast<int>(GunType::Pistol));
    w.Frames(1);
    EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Attack_Pistol"));
    // A pooled soldier comes back in its default state.
    s->SelfDemolish();
    w.Frames(1);
    Soldier* again = w.SpawnLoose(Team::Enemy, w.Config(GunType::Minigun), {0, 0.6f, 0});
    // An assertion rather than an expectation, because anim was fetched from s: the checks below
    // say something about the reused soldier just when the pool hands out that same object.
    ASSERT_EQ(again, s);
    w.Frames(1);
    EXPECT_TRUE(anim->GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_EQ(anim->GetInteger("AttackType"), -1);
}

TEST(BattlePlatform, AnImpactEffectRewindsPlaysAndStopsWithItsObject) {
    BattleWorld w;
    ImpactControl* fx = PoolManager::Instance()->RokectImpacts().Pop();
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->_particle, nullptr);
    EXPECT_TRUE(fx->_particle->Owner().ActiveSelf()) << "activated with the effect";
    // The callback is what the effect runs when it is done. Here it deactivates the object, which
    // lets the last two checks see both that it ran and that the particles stopped with it.
    fx->SetupImpact({1, 1, 1}, {0, 0, -1}, [](ImpactControl* c) { c->Owner().SetActive(false); });
    EXPECT_LT(eng::math::Magnitude(fx->GetTransform().Forward() - eng::Vector3(0, 0, -1)), 1e-4f);
    fx->DoImpact();
    w.Frames(1);
    EXPECT_TRUE(fx->_particle->IsAlive());
    EXPECT_GT(fx->_particle->ParticleCount(), 0);
    // 40 frames are about 0.67 s, past the 0.5 s after which the effect hands itself back.
    w.Frames(40);
    EXPECT_FALSE(fx->Owner().ActiveSelf()) << "its own push ran after 0.5 s";
    EXPECT_FALSE(fx->_particle->IsAlive()) << "deactivating stops and clears it";
}
