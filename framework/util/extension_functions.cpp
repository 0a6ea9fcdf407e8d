/*
 * Small helpers for touch input, tweens on graphics and blend shapes, and the feedback of a button
 * that does nothing. The tweens built here hold a Ref to their object and check it at each step,
 * so a step after the object is gone writes nothing. SetTarget ties a tween to an object, through
 * which it can later be killed.
 */
#include "framework/util/extension_functions.h"

#include "platform/input/input.h"
#include "platform/ui/image.h"

bool ExtensionFunctions::IsPointerOverSceneObjectMultiPlatform(const eng::ui::PointerDispatcher* pointerDispatcher) {
    // Only the first touch is tested; with no touch the answer is false, wherever a mouse may be.
    if (eng::Input::TouchCount() == 0 || !pointerDispatcher) return false;
    return pointerDispatcher->IsPointerOverUi(eng::Input::GetTouch(0).touchId);
}

void ExtensionFunctions::SetAlpha(eng::ui::Graphic& graphic, float alpha) {
    eng::Color c = graphic.GetColor();
    c.a = alpha;
    graphic.SetColor(c);
}

eng::TweenHandle ExtensionFunctions::DOAlpha(eng::ui::Graphic& graphic, float alpha, float duration) {
    eng::Ref<eng::ui::Graphic> g(&graphic);
    // The whole colour is captured now, and each step writes its red, green and blue back, so a
    // tint set during the fade is overwritten.
    const eng::Color remembered = graphic.GetColor();
    return eng::Tween::To([remembered] { return remembered.a; },
                          [g, remembered](float a) {
                              if (eng::ui::Graphic* p = g.Get()) p->SetColor(eng::Color{remembered.r, remembered.g, remembered.b, a});
                          },
                          alpha, duration)
        .SetTarget(graphic);
}

eng::TweenHandle ExtensionFunctions::DOBlendableAlpha(eng::ui::Graphic& graphic, float alpha, float duration) {
    eng::Ref<eng::ui::Graphic> g(&graphic);
    // Only alpha is captured; SetAlpha reads the current colour at each step, so changes to red,
    // green or blue made meanwhile remain.
    const float remembered = graphic.GetColor().a;
    return eng::Tween::To([remembered] { return remembered; },
                          [g](float a) {
                              if (eng::ui::Graphic* p = g.Get()) SetAlpha(*p, a);
                          },
                          alpha, duration)
        .SetTarget(graphic);
}

eng::TweenHandle ExtensionFunctions::DOColor(eng::ui::Graphic& graphic, const eng::Color& color, float duration) {
    eng::Ref<eng::ui::Graphic> g(&graphic);
    // Unlike the alpha tweens, the start is read from the graphic when the tween asks for it, not
    // when this function is called.
    return eng::Tween::To([g] { return g ? g->GetColor() : eng::Color{}; },
                          [g](const eng::Color& c) {
                              if (eng::ui::Graphic* p = g.Get()) p->SetColor(c);
                          },
                          color, duration)
        .SetTarget(graphic);
}

eng::TweenHandle ExtensionFunctions::DOBlendShapeWeight(eng::SkinnedMeshDrawer& renderer, int index, float target, float duration) {
    eng::Ref<eng::SkinnedMeshDrawer> r(&renderer);
    const float remembered = renderer.GetBlendShapeWeight(index);
    return eng::Tween::To([remembered] { return remembered; },
                          [r, index](float w) {
                              if (eng::SkinnedMeshDrawer* p = r.Get()) p->SetBlendShapeWeight(index, w);
                          },
                          target, duration)
        .SetTarget(renderer);
}

void ExtensionFunctions::ButtonNotFunctionalFeedback(eng::ui::Button& button) {
    // Earlier feedback is killed before colour and scale are read. Otherwise a press at the peak
    // of the last one would take scale 1.2 as its base, grow to 1.44 and settle at 1.2.
    eng::Tween::Kill(button, true);
    eng::ui::Graphic* image = button.GetComponent<eng::ui::Image>();
    if (!image) image = button.TargetGraphic();
    // SetTarget(button) replaces the graphic that DOColor set as target, so the Kill above finds
    // this tween. Two yoyo loops go to red and back in 0.24 seconds, unscaled so that they also
    // play while game time is stopped.
    if (image) DOColor(*image, eng::Color{1, 0, 0, 1}, 0.12f).SetLoops(2, eng::LoopType::Yoyo).SetTarget(button).SetUnscaled(true);
    eng::Transform& t = button.GetTransform();
    eng::Tween::Scale(t, t.LocalScale() * 1.2f, 0.12f).SetLoops(2, eng::LoopType::Yoyo).SetTarget(button).SetUnscaled(true);
}
