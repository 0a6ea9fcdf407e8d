#pragma once
// Buttons: a click needs a pointer-down and -up on the same button, with the button
// interactable and every canvas group above it interactable and blocking raycasts.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/callback.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/image.h"

namespace eng::ui {

// A method bound in scene data: (target, method name, optional float), resolved through
// the type registry when it runs. A target object without the method on the named
// component is searched on its other components.
struct PersistentCall {
    Ref<Object> target;
    std::string method;
    bool hasArgument = false;
    float argument = 0;
    void Fields(Archive& ar);
    // Runs the call; false (and one warning) when the target or the method is missing.
    bool Invoke() const;
};

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    void Fields(Archive& ar);
};

class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    enum class Transition { None = 0, ColorTint = 1 };

    // Code listeners; run after the persistent calls.
    MulticastDelegate<void()> onClick;
    // Scene-data bindings (the "onClick" field of scene files).
    std::vector<PersistentCall> onClickCalls;

    [[nodiscard]] bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable, and every canvas group above allows interaction.
    [[nodiscard]] bool IsInteractable() const;
    Graphic* TargetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g);
    Transition GetTransition() const { return transition_; }
    void SetTransition(Transition t) { transition_ = t; RefreshState(); }
    ColorBlock colors;

    // Fires the click as if the button had been clicked (persistent calls, then listeners).
    // Pointer clicks check interactability; this call does not.
    void Press();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

    // Re-applies the colour of the current state (after a change of interactability).
    void RefreshState();
    // RefreshState on every button under `root` (canvas-group changes).
    static void RefreshTree(SceneObject& root);

    void Fields(Archive& ar) override;

public:
    void OnCreated() override;
    void OnActivated() override { RefreshState(); }
    void OnDeactivated() override { pressed_ = false; RefreshState(); }

private:
    bool interactable_ = true;
    bool pressed_ = false;
    Transition transition_ = Transition::ColorTint;
    Ref<Graphic> targetGraphic_;
};

// Makes a button look pushed in while a pointer holds it: its image shows `pressedSprite`
// (when set) and its children move by `offset`. Presses of a button that does not take
// them change nothing.
class ButtonPressEffect final : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    Ref<Sprite> pressedSprite;
    Vector2 offset{0, -6};
    [[nodiscard]] bool Pressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void Fields(Archive& ar) override;

public:
    void OnDeactivated() override { Release(); }

private:
    void Release();
    bool pressed_ = false;
};

}  // namespace eng::ui
