#pragma once
// Small components of the framework's UI: a press-and-hold listener and a holder of
// several particle emitters.
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/ui/pointer_dispatcher.h"

namespace HalyardNamespace {

// Raises the pointer-down, drag and pointer-up of one pointer at a time. A pointer that
// presses while another holds takes over; a listener switched off while held still
// reports the release.
class PointerEventListener : public eng::Component,
                             public eng::ui::IPointerDownHandler,
                             public eng::ui::IDragHandler,
                             public eng::ui::IPointerUpHandler {
public:
    static constexpr int NULL_POINTER_ID = -98754;
    using PointerEvent = eng::MulticastDelegate<void(eng::ui::PointerEventData&)>;

    PointerEvent PointerDown, PointerDrag, PointerUp;
    int PointerId() const { return pointerId; }

    void OnPointerDown(eng::ui::PointerEventData& e) override;
    void OnDrag(eng::ui::PointerEventData& e) override;
    void OnPointerUp(eng::ui::PointerEventData& e) override;

public:
    void OnCreated() override;
    void OnDeactivated() override;

private:
    int pointerId = NULL_POINTER_ID;
};

// Several particle emitters played, emitted and stopped as one.
class ParticlesHolder : public eng::Component {
public:
    std::vector<eng::Ref<eng::ParticleSystem>> particles;

    int Length() const { return static_cast<int>(particles.size()); }
    eng::ParticleSystem* operator[](int index) const { return particles[static_cast<std::size_t>(index)].Get(); }
    // Some emitter, in array order, is emitting or still shows particles (children not counted).
    [[nodiscard]] bool IsPlaying() const;
    void Play();
    void Emit(int count);
    void Stop(bool clearParticles);

    void Fields(eng::Archive& ar) override;
};

}  // namespace HalyardNamespace
