/*
 * Turns pointer events into button clicks and shows the button's state as a tint on its target
 * graphic. Pointer-down and pointer-up set and clear the pressed flag, and a click runs the
 * scene-bound calls before the code listeners. RefreshState picks the tint from that flag and from
 * IsInteractable, so code that changes either one has to call it afterwards. ButtonPressEffect
 * listens to the same pointer events on its own and moves the child rects, keeping its own flag so
 * that each shift is undone once.
 */
#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/enum_names.h"

SF_UI_ENUM_NAMES(eng::ui::Button::Transition, "None", "ColorTint")

namespace eng::ui {

void PersistentCall::Fields(Archive& ar) {
    Field(ar, "target", target);
    Field(ar, "method", method);
    Field(ar, "hasArgument", hasArgument);
    Field(ar, "argument", argument);
}

bool PersistentCall::Invoke() const {
    Object* t = target.Get();
    if (!t) {
        Log::Warning("Persistent call to '" + method + "' has no target");
        return false;
    }
    const BoundMethod* m = TypeRegistry::FindMethod(*t, method);
    Object* on = t;
    // A reference to an object (or to its first component) reaches the component that has the method.
    if (!m) {
        const SceneObject* o = dynamic_cast<SceneObject*>(t);
        if (!o)
            if (auto* c = dynamic_cast<Component*>(t)) o = &c->Owner();
        // The first component in order that has the method wins, and the loop then stops.
        // Components being destroyed are skipped.
        for (std::size_t i = 0; o && !m && i < o->ComponentCount(); ++i) {
            Component* c = o->ComponentAt(i);
            if (c->IsDestroying()) continue;
            // The method was looked up for this component's type, so the call has to run on it and
            // no longer on the original target.
            if ((m = TypeRegistry::FindMethod(*c, method))) on = c;
        }
    }
    if (!m) {
        const auto* c = dynamic_cast<const Component*>(t);
        Log::Warning("Persistent call: no method '" + method + "' on '" + (c ? c->Name() : t->Name()) + "'");
        return false;
    }
    (*m)(*on, hasArgument ? std::optional<float>(argument) : std::nullopt);
    return true;
}

void ColorBlock::Fields(Archive& ar) {
    Field(ar, "m_NormalColor", normalColor);
    Field(ar, "m_HighlightedColor", highlightedColor);
    Field(ar, "m_PressedColor", pressedColor);
    Field(ar, "m_SelectedColor", selectedColor);
    Field(ar, "m_DisabledColor", disabledColor);
    Field(ar, "m_ColorMultiplier", colorMultiplier);
    Field(ar, "m_FadeDuration", fadeDuration);
}

void Button::OnCreated() {
    if (!targetGraphic_) targetGraphic_ = Ref<Graphic>(GetComponent<Graphic>());
    RefreshState();
}

void Button::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    // Without this, a button disabled while held and then enabled again would show the pressed
    // colour with no new press.
    if (!on) pressed_ = false;
    RefreshState();
}

bool Button::IsInteractable() const {
    if (!interactable_ || !IsActiveAndEnabled()) return false;
    CanvasGroup::Effective g = CanvasGroup::Of(Owner());
    // A group that lets rays through also counts as not interactable, so the button shows its
    // disabled colour there.
    return g.interactable && g.blocksRaycasts;
}

void Button::SetTargetGraphic(Graphic* g) {
    // The button stops managing the old graphic here, which would otherwise keep its last tint,
    // such as the pressed grey.
    if (Graphic* old = targetGraphic_.Get()) old->SetTint(Color::White());
    targetGraphic_ = Ref<Graphic>(g);
    RefreshState();
}

void Button::RefreshState() {
    Graphic* g = targetGraphic_.Get();
    if (!g) return;
    // SetTransition also ends up here, so switching to None clears a tint left by ColorTint.
    if (transition_ != Transition::ColorTint) {
        g->SetTint(Color::White());
        return;
    }
    // The tint multiplies the graphic's own colour, so colour tweens on the image still show.
    Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
    // The multiplier scales alpha too, and each channel is capped at 1. With 1.5, the default
    // disabled colour goes from 0.784 to 1 (1.176 capped) and its alpha from 0.502 to 0.753.
    float m = colors.colorMultiplier;
    g->SetTint(Color{std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m), std::min(1.0f, c.a * m)});
}

void Button::RefreshTree(SceneObject& root) {
    // Walked in place: a canvas group changing with an animation must not touch the heap.
    auto walk = [](auto& self, SceneObject& o) -> void {
        for (std::size_t i = 0; i < o.ComponentCount(); ++i)
            if (auto* b = dynamic_cast<Button*>(o.ComponentAt(i))) b->RefreshState();
        for (const auto& c : o.Children()) self(self, *c);
    };
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    walk(walk, root);
}

void Button::Press() {
    // The result is ignored: a binding without a target or method does not stop the later ones.
    for (const PersistentCall& c : onClickCalls) c.Invoke();
    onClick.Invoke();
}

void Button::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    RefreshState();
}

void Button::OnPointerUp(PointerEventData&) {
    // There is no interactability check here, so a button blocked during the hold still loses its
    // pressed state.
    pressed_ = false;
    RefreshState();
}

void Button::OnPointerClick(PointerEventData&) {
    // Checked again because a canvas group may have changed since the pointer went down.
    if (!IsInteractable()) return;
    Press();
}

void Button::Fields(Archive& ar) {
    Field(ar, "m_Interactable", interactable_);
    Field(ar, "m_Transition", transition_);
    Field(ar, "m_Colors", colors);
    Field(ar, "m_TargetGraphic", targetGraphic_);
    Field(ar, "onClick", onClickCalls);
}

void ButtonPressEffect::OnPointerDown(PointerEventData&) {
    // A second pointer-down would move the children again while Release moves them back once: with
    // an offset of -6 they would end up 6 too low.
    if (pressed_) return;
    if (Button* b = GetComponent<Button>(); b && !b->IsInteractable()) return;
    pressed_ = true;
    if (Image* img = GetComponent<Image>(); img && pressedSprite) img->SetOverrideSprite(pressedSprite.Get());
    for (const auto& child : Owner().Children())
        if (UiRect* rt = RectOf(*child)) rt->SetAnchorOffset(rt->AnchorOffset() + offset);
}

void ButtonPressEffect::OnPointerUp(PointerEventData&) { Release(); }

void ButtonPressEffect::Release() {
    // Pointer-up and deactivation can both arrive for one press, and only the first may move the
    // children back. The subtraction restores them exactly if offset has not changed since the
    // press.
    if (!pressed_) return;
    pressed_ = false;
    if (Image* img = GetComponent<Image>(); img && pressedSprite) img->SetOverrideSprite(nullptr);
    for (const auto& child : Owner().Children())
        if (UiRect* rt = RectOf(*child)) rt->SetAnchorOffset(rt->AnchorOffset() - offset);
}

void ButtonPressEffect::Fields(Archive& ar) {
    Field(ar, "pressedSprite", pressedSprite);
    Field(ar, "offset", offset);
}

}  // namespace eng::ui
