/*
 * Drives two components by calling them directly: a listener that follows one pointer at a time,
 * and a holder that plays several particle emitters as one. The listener's three events write into
 * a single vector, so a test compares the whole sequence and also notices events that should not
 * have been raised. The holder test builds a root with two child emitters and checks the combined
 * state around Play and Stop.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/host/halyard.h"
#include "framework/ui/ui_components.h"
#include "platform/input/input.h"
#include "platform/particles/particles.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

using HalyardNamespace::ParticlesHolder;
using HalyardNamespace::PointerEventListener;

namespace {
struct Listener : ::testing::Test {
    sftest::TestEngine e;
    eng::SceneObject* o = nullptr;
    PointerEventListener* listener = nullptr;
    std::vector<std::pair<char, int>> heard;  // (d)own, d(r)ag, (u)p with the pointer id

    void SetUp() override {
        eng::ui::RegisterUiTypes();
        HalyardNamespace::RegisterFrameworkTypes();
        o = eng::CreateObject("Hold");
        listener = o->AddComponent<PointerEventListener>();
        listener->PointerDown += eng::Callback<void(eng::ui::PointerEventData&)>::Lambda([this](auto& d) { heard.push_back({'d', d.pointerId}); });
        listener->PointerDrag += eng::Callback<void(eng::ui::PointerEventData&)>::Lambda([this](auto& d) { heard.push_back({'r', d.pointerId}); });
        listener->PointerUp += eng::Callback<void(eng::ui::PointerEventData&)>::Lambda([this](auto& d) { heard.push_back({'u', d.pointerId}); });
    }
    // Only the pointer id is set, as it is the one field these tests record.
    static eng::ui::PointerEventData Event(int id) {
        eng::ui::PointerEventData d;
        d.pointerId = id;
        return d;
    }
};
}  // namespace

// SetUp adds no graphic itself, so the one found here came with the listener.
TEST_F(Listener, WhenCreatedItGivesItsObjectAGraphicThatCatchesRays) {
    auto* g = o->GetComponent<eng::ui::NonDrawingGraphic>();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->HitTestable());
    EXPECT_EQ(g->Mesh().Vertices().size(), 0u) << "it draws nothing";
    EXPECT_EQ(listener->PointerId(), PointerEventListener::NULL_POINTER_ID);
}

TEST_F(Listener, ASecondFingerTakesOverAndTheFirstFingersReleaseIsIgnored) {
    auto a = Event(1), b = Event(2);
    listener->OnPointerDown(a);
    listener->OnPointerDown(b);
    listener->OnDrag(a);
    listener->OnDrag(b);
    listener->OnPointerUp(a);
    listener->OnPointerUp(b);
    // Six calls leave four records. Pointer 2 replaces pointer 1 without a release being reported
    // for 1, and from then on the drag and release of 1 are dropped.
    EXPECT_EQ(heard, (std::vector<std::pair<char, int>>{{'d', 1}, {'d', 2}, {'r', 2}, {'u', 2}}));
    EXPECT_EQ(listener->PointerId(), PointerEventListener::NULL_POINTER_ID);
}

TEST_F(Listener, SwitchedOffWhileHeldItReportsTheReleaseAndNeverPressedItRaisesNothing) {
    // Switching off with no pointer held must not invent a release.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_TRUE(heard.empty());
    auto a = Event(3);
    listener->OnPointerDown(a);
    // No OnPointerUp call is made: the listener itself reports the release of pointer 3 and
    // forgets the id, so the press is not left open.
    o->SetActive(false);
    EXPECT_EQ(heard, (std::vector<std::pair<char, int>>{{'d', 3}, {'u', 3}}));
    EXPECT_EQ(listener->PointerId(), PointerEventListener::NULL_POINTER_ID);
}

TEST_F(Listener, ADisabledListenerTakesNoPresses) {
    listener->SetEnabled(false);
    auto a = Event(1);
    // The call reaches the listener directly, so the listener has to check its own enabled state.
    listener->OnPointerDown(a);
    EXPECT_TRUE(heard.empty());
}

TEST(ParticlesHolder, PlaysAndStopsItsEmittersAndIsPlayingWhileAnyLives) {
    sftest::TestEngine e;
    eng::RegisterParticleTypes();
    HalyardNamespace::RegisterFrameworkTypes();
    eng::ParticleSystems::Install(*e);
    eng::SceneObject* root = eng::CreateObject("Celebration");
    auto* holder = root->AddComponent<ParticlesHolder>();
    for (const char* n : {"Left", "Right"}) {
        eng::SceneObject* c = eng::CreateObject(n);
        c->GetTransform().SetParent(&root->GetTransform());
        auto* ps = c->AddComponent<eng::ParticleSystem>();
        // Stopped and emptied first, so that the later playing state can come only from the
        // holder's Play.
        ps->Stop(true, eng::ParticleStopBehavior::StopEmittingAndClear);
        holder->particles.push_back(eng::Ref<eng::ParticleSystem>(ps));
    }
    EXPECT_EQ(holder->Length(), 2);
    EXPECT_FALSE(holder->IsPlaying());
    holder->Play();
    EXPECT_TRUE(holder->IsPlaying());
    // The second emitter is checked by itself, because the holder counts as playing when just one
    // of them is.
    EXPECT_TRUE((*holder)[1]->IsPlaying());
    e.Frames(5);
    holder->Stop(true);
    EXPECT_FALSE(holder->IsPlaying()) << "cleared at once";
}
