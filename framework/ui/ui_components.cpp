/*
 * Passes one pointer's press, drag and release on to subscribers, and drives a list of particle
 * emitters together. The listener's handlers share the id of the held pointer: a press stores it,
 * a drag or release with another id is dropped, and the release resets it. Deactivation sends a
 * release built here through the same path.
 */
#include "framework/ui/ui_components.h"

#include "platform/input/input.h"
#include "platform/ui/graphic.h"

namespace HalyardNamespace {

// ---- pointer listener ----

void PointerEventListener::OnCreated() {
    // Hit testing needs a graphic, so an object without one gets one that draws nothing.
    eng::ui::Graphic* g = GetComponent<eng::ui::Graphic>();
    if (!g) g = Owner().AddComponent<eng::ui::NonDrawingGraphic>();
    g->SetHitTestable(true);
}

void PointerEventListener::OnPointerDown(eng::ui::PointerEventData& e) {
    if (!Enabled()) return;
    pointerId = e.pointerId;  // a second finger takes over
    PointerDown.Invoke(e);
}

void PointerEventListener::OnDrag(eng::ui::PointerEventData& e) {
    if (e.pointerId == pointerId) PointerDrag.Invoke(e);
}

void PointerEventListener::OnPointerUp(eng::ui::PointerEventData& e) {
    if (e.pointerId != pointerId) return;
    // Subscribers run before the id is reset, so they can still read PointerId().
    PointerUp.Invoke(e);
    pointerId = NULL_POINTER_ID;
}

void PointerEventListener::OnDeactivated() {
    if (pointerId == NULL_POINTER_ID) return;
    eng::ui::PointerEventData e(eng::ui::PointerDispatcher::Current());
    e.pointerId = pointerId;
    // Touch 0 is the fallback position; the held pointer's own touch replaces it when found.
    if (eng::Input::TouchCount() > 0) {
        e.position = eng::Input::GetTouch(0).position;
        if (const eng::Touch* t = eng::Input::FindTouch(pointerId)) e.position = t->position;
    }
    OnPointerUp(e);
}

// ---- particles ----

void ParticlesHolder::Fields(eng::Archive& ar) { eng::Field(ar, "particles", particles); }

bool ParticlesHolder::IsPlaying() const {
    for (const auto& p : particles)
        if (p && p->IsAlive(false)) return true;
    return false;
}

void ParticlesHolder::Play() {
    for (const auto& p : particles)
        if (p) p->Play(false);
}

void ParticlesHolder::Emit(int count) {
    for (const auto& p : particles)
        if (p) p->Emit(count);
}

void ParticlesHolder::Stop(bool clearParticles) {
    for (const auto& p : particles)
        if (p) p->Stop(false, clearParticles ? eng::ParticleStopBehavior::StopEmittingAndClear : eng::ParticleStopBehavior::StopEmitting);
}

}  // namespace HalyardNamespace
