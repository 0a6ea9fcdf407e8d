/*
 * Shows and hides interface elements and maps their names to slots. Show and Hide flip the visible
 * flag first, then pick an effect by the handler's class: an alpha fade, a clip, an animator state
 * or a plain switch. A hiding effect returns its length, and a delayed job then switches off the
 * scene object and, if nothing on it is visible, the canvas. Show has to cancel such jobs, which
 * are found by the object they hold.
 */
#include "framework/ui/ui_element.h"

#include <cmath>

#include "platform/animation/animation.h"
#include "platform/animation/animator.h"

// A name's index is its slot value, as the rows are asserted to be in value order;
// TryParseUIElementType relies on this.
const std::vector<std::string_view>& eng::EnumNames<UIElementType>::Get() {
    // By value: the names double as blueprint text.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        n.reserve(HalyardNamespace::kUIElementRows.size());
        for (const auto& row : HalyardNamespace::kUIElementRows) n.push_back(row.name);
        return n;
    }();
    return names;
}

namespace HalyardNamespace {


// The match is exact and case-sensitive; on failure `out` keeps its value.
bool TryParseUIElementType(std::string_view name, UIElementType& out) {
    const auto& names = eng::EnumNames<UIElementType>::Get();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            out = static_cast<UIElementType>(i);
            return true;
        }
    return false;
}

// ---- jobs ----

void UIElement::SceneObjectSetActiveDelayedJob::Initialize(eng::SceneObject& o, bool activate, float delay) {
    sceneObject = eng::Ref<eng::SceneObject>(&o);
    shouldActivate = activate;
    t = delay;
}

// Returns true while time is left: a delay of 0.25 s at 0.1 s a frame leaves 0.15, 0.05, then
// -0.05, so the third call switches the object.
bool UIElement::SceneObjectSetActiveDelayedJob::Execute(float deltaTime) {
    t -= deltaTime;
    if (t > 0) return true;
    if (eng::SceneObject* o = sceneObject.Get()) o->SetActive(shouldActivate);
    return false;
}

// Takes the group's present alpha as the start, so the caller sets that first. `duration` is a
// divisor and must not be 0.
void UIElement::CanvasGroupSetAlphaJob::Initialize(eng::ui::CanvasGroup& group, float target, float duration) {
    canvasGroup = eng::Ref<eng::ui::CanvasGroup>(&group);
    initialAlpha = group.Alpha();
    targetAlpha = target;
    speed = 1.0f / duration;
    t = 0;
}

// With a duration of 0.25 s and 0.1 s a frame, t goes 0.4, 0.8, 1.2; the last step sets the target
// itself, so alpha does not overshoot.
bool UIElement::CanvasGroupSetAlphaJob::Execute(float deltaTime) {
    t += speed * deltaTime;
    eng::ui::CanvasGroup* group = canvasGroup.Get();
    if (t < 1) {
        if (group) group->SetAlpha(initialAlpha + (targetAlpha - initialAlpha) * t);
        return true;
    }
    if (group) group->SetAlpha(targetAlpha);
    return false;
}

// ---- element ----

UIElement::UIElement(UIElementType type, eng::Component* navigationHandler, std::string show, std::string hide)
    : showAnimation(std::move(show)), hideAnimation(std::move(hide)), m_type(type), m_navigationHandler(navigationHandler) {}

void UIElement::Fields(eng::Archive& ar) {
    eng::Field(ar, "m_type", m_type);
    eng::Field(ar, "m_navigationHandler", m_navigationHandler);
    eng::Field(ar, "showAnimation", showAnimation);
    eng::Field(ar, "hideAnimation", hideAnimation);
}

void UIElement::Initialize(UIElementCanvas* canvas) {
    canvasHolder = canvas;
    // Hide returns early for an element that is not visible, so the flag is raised to force the
    // switch-off.
    isVisible_ = true;
    Hide(0);
}

void UIElement::Show(float duration) {
    if (isVisible_) return;
    isVisible_ = true;
    eng::Component* handler = m_navigationHandler.Get();
    if (!handler) return;  // the handler died with its scene; nothing left to show
    eng::SceneObject& self = handler->Owner();
    // A switch-off still waiting from an earlier Hide would turn the object off again after this
    // Show; the same goes for the canvas below.
    AnimationSystem<SceneObjectSetActiveDelayedJob>::StopAnimation(&self, false);
    self.SetActive(true);
    if (canvasHolder)
        if (eng::ui::Canvas* canvas = canvasHolder->Canvas.Get()) {
            AnimationSystem<SceneObjectSetActiveDelayedJob>::StopAnimation(&canvas->Owner(), false);
            canvas->Owner().SetActive(true);
        }
    // The handler may have been created by the activation just now: look at it again.
    handler = m_navigationHandler.Get();
    if (!handler) return;
    if (auto* group = dynamic_cast<eng::ui::CanvasGroup*>(handler)) {
        HandleCanvasGroup(*group, 1, duration);
    } else if (!showAnimation.empty()) {
        if (dynamic_cast<eng::Animation*>(handler)) HandleAnimation(showAnimation, duration);
        else if (dynamic_cast<eng::Animator*>(handler)) HandleAnimator(showAnimation, duration);
    }
}

void UIElement::Hide(float duration) {
    if (!isVisible_) return;
    isVisible_ = false;
    eng::Component* handler = m_navigationHandler.Get();
    if (!handler) return;
    eng::SceneObject& self = handler->Owner();
    float delay = 0;
    bool handled = false;
    if (duration == 0) {
        self.SetActive(false);
    } else if (auto* group = dynamic_cast<eng::ui::CanvasGroup*>(handler)) {
        delay = HandleCanvasGroup(*group, 0, duration);
        handled = true;
    } else if (!hideAnimation.empty() && dynamic_cast<eng::Animation*>(handler)) {
        delay = HandleAnimation(hideAnimation, duration);
        handled = true;
    } else if (!hideAnimation.empty() && dynamic_cast<eng::Animator*>(handler)) {
        delay = HandleAnimator(hideAnimation, duration);
        handled = true;
    } else {
        self.SetActive(false);
    }
    // The object has to stay active while its effect plays.
    if (handled) SwitchOff(self, delay);

    if (!canvasHolder) return;
    eng::ui::Canvas* canvas = canvasHolder->Canvas.Get();
    if (!canvas) return;
    // This element's own flag is already false, so it does not keep the canvas on.
    for (const UIElement* e : canvasHolder->UIElements)
        if (e->IsVisible()) return;
    SwitchOff(canvas->Owner(), delay);
}

void UIElement::SwitchOff(eng::SceneObject& o, float delay) {
    if (delay <= 0) {
        o.SetActive(false);
        return;
    }
    AnimationSystem<SceneObjectSetActiveDelayedJob>::NewAnimation().Initialize(o, false, delay);
}

float UIElement::HandleCanvasGroup(eng::ui::CanvasGroup& group, float targetAlpha, float duration) {
    AnimationSystem<CanvasGroupSetAlphaJob>::StopAnimation(&group, false);
    if (duration != 0) {
        // A fade always starts from the opposite extreme.
        group.SetAlpha(1 - targetAlpha);
        AnimationSystem<CanvasGroupSetAlphaJob>::NewAnimation().Initialize(group, targetAlpha, std::fabs(duration));
    } else {
        group.SetAlpha(targetAlpha);
    }
    // Rays follow the target, not the current alpha: a group stops blocking them as soon as its
    // fade-out starts.
    group.SetBlocksRaycasts(targetAlpha > 0);
    return std::fabs(duration);
}

// Callers check the handler's class first, which the static_cast needs. A 0.5 s clip asked to last
// 0.25 s runs at speed 2; duration 0 jumps to the clip's end; a negative one plays at speed 1 and
// returns the clip's length for Hide to wait.
float UIElement::HandleAnimation(const std::string& name, float duration) {
    auto* anim = static_cast<eng::Animation*>(m_navigationHandler.Get());
    anim->Play(name);
    eng::AnimationState* state = anim->GetState(name);
    const float length = state ? state->Length() : 0.0f;
    if (state) {
        state->speed = duration > 0 ? length / duration : 1.0f;
        if (duration == 0) state->SetNormalizedTime(1);
    }
    return duration >= 0 ? duration : length;
}

float UIElement::HandleAnimator(const std::string& name, float duration) {
    auto* animator = static_cast<eng::Animator*>(m_navigationHandler.Get());
    animator->Play(name, 0, duration == 0 ? 1.0f : 0.0f);
    const float length = animator->GetCurrentStateInfo(0).length;
    // The speed is the whole animator's, so it is set on each call; an earlier call's scaling
    // would otherwise carry over.
    animator->speed = duration > 0 ? length / duration : 1.0f;
    return duration >= 0 ? duration : length;
}

}  // namespace HalyardNamespace
