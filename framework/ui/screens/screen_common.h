#pragma once
// Small helpers the screen controllers share.
#include "framework/host/halyard.h"
#include "framework/services/audio_module.h"
#include "platform/ui/button.h"

namespace HalyardNamespace::screens {

using ButtonState = AudioModule::ButtonState;

inline void SetInteractable(const eng::Ref<eng::ui::Button>& b, bool on) {
    if (eng::ui::Button* button = b.Get()) button->SetInteractable(on);
}
// A button that is set and takes clicks.
inline bool IsInteractable(const eng::Ref<eng::ui::Button>& b) { return b && b->Interactable(); }
// A button that is not set counts as taking clicks.
inline bool InteractableOrUnset(const eng::Ref<eng::ui::Button>& b) { return !b || b->Interactable(); }
inline void SetObjectActive(const eng::Component* c, bool on) {
    if (c) c->Owner().SetActive(on);
}
inline void PlayClick(ButtonState state) {
    if (AudioModule* audio = Halyard::Audio()) audio->PlayButtonClickAudio(state);
}

}  // namespace HalyardNamespace::screens
