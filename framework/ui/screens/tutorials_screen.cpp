#include "framework/ui/screens/tutorials_screen.h"

#include <algorithm>
#include <cmath>

#include "framework/ui/ui_module.h"
#include "platform/tween/ease.h"
#include "platform/ui/image.h"

namespace HalyardNamespace {

namespace {
constexpr float kPressedScale = 0.88f;  // the hand a little smaller while its finger is down
constexpr float kTargetPulse = 0.12f;   // the ring breathes by this share of its size
constexpr float kHintGap = 60;          // canvas units between the pointed spot and a pill above it
constexpr float kEdgeMargin = 32;       // canvas units a pill keeps from the safe area's edges

// Puts a pill's middle `gap` canvas units (plus half its height) above a screen point,
// kept inside the safe area by the style's spacing.
void PlaceAbove(eng::ui::UiRect& r, eng::Vector2 screen, float gap) {
    const eng::Rect now = r.ScreenRect();
    const eng::Vector2 size = r.Size();
    const float scale = size.y > 0 ? now.height / size.y : 1;
    const float halfW = now.width * 0.5f, halfH = now.height * 0.5f;
    const eng::Rect area = eng::Screen::SafeArea();
    const float m = kEdgeMargin * scale;
    const eng::Rect safe{area.x + m, area.y + m, std::max(0.0f, area.width - 2 * m), std::max(0.0f, area.height - 2 * m)};
    const float x = std::clamp(screen.x, safe.x + halfW, std::max(safe.x + halfW, safe.XMax() - halfW));
    const float y = std::clamp(screen.y + gap * scale + halfH, safe.y + halfH, std::max(safe.y + halfH, safe.YMax() - halfH));
    const eng::Vector2 pivot = r.Pivot();
    r.GetTransform().SetPosition(eng::Vector3(x + (pivot.x - 0.5f) * now.width, y + (pivot.y - 0.5f) * now.height, 0));
}
}  // namespace

void TutorialsScreen::Fields(eng::Archive& ar) {
    eng::Field(ar, "swipeHand", swipeHand);
    eng::Field(ar, "swipeTarget", swipeTarget);
    eng::Field(ar, "swipeCaption", swipeCaption);
    eng::Field(ar, "swipeCaptionText", swipeCaptionText);
    eng::Field(ar, "tapHint", tapHint);
    eng::Field(ar, "tapToDoStuffTutorialText", tapToDoStuffTutorialText);
    eng::Field(ar, "dragSeconds", dragSeconds);
    eng::Field(ar, "holdSeconds", holdSeconds);
    eng::Field(ar, "restSeconds", restSeconds);
}

void TutorialsScreen::OnAttached() {
    if (const eng::ui::UiRect* r = tapHint.Get()) tapHomeOffset_ = r->AnchorOffset();
}

void TutorialsScreen::OnElementShown(UIElementType type) {
    if (type != UIElementType::SwipeTutorial) return;
    cycle_ = 0;
    PlaceHand();
}

void TutorialsScreen::SetSwipePath(eng::Vector2 from, eng::Vector2 to) {
    from_ = from;
    to_ = to;
    PlaceHand();
}

eng::Vector2 TutorialsScreen::HandPoint() const {
    const float drag = std::max(dragSeconds, 1e-3f);
    const float u = eng::Evaluate(eng::Ease::InOutSine, std::min(cycle_, drag) / drag);
    return from_ + (to_ - from_) * u;
}

bool TutorialsScreen::HandDown() const { return cycle_ < dragSeconds + holdSeconds; }

void TutorialsScreen::PlaceHand() {
    if (eng::ui::UiRect* hand = swipeHand.Get()) {
        const eng::Vector2 p = HandPoint();
        eng::Transform& t = hand->GetTransform();
        t.SetPosition(eng::Vector3(p.x, p.y, 0));
        const float s = HandDown() ? kPressedScale : 1.0f;
        t.SetLocalScale(eng::Vector3(s, s, 1));
        // Gone while it rests, back at the start for the next drag.
        if (auto* image = hand->GetComponent<eng::ui::Image>()) image->SetAlpha(HandDown() ? 1.0f : 0.0f);
    }
    float ringTop = 0;  // canvas units from the lift point to the ring's top
    if (eng::ui::UiRect* target = swipeTarget.Get()) {
        eng::Transform& t = target->GetTransform();
        t.SetPosition(eng::Vector3(to_.x, to_.y, 0));
        const float s = 1 + kTargetPulse * std::sin(cycle_ * 2 * 3.14159265f / std::max(dragSeconds, 1e-3f));
        t.SetLocalScale(eng::Vector3(s, s, 1));
        ringTop = target->Size().y * 0.5f * (1 + kTargetPulse);
    }
    if (eng::ui::UiRect* caption = swipeCaption.Get()) PlaceAbove(*caption, to_, ringTop + kHintGap);
}

void TutorialsScreen::OnUpdate() {
    const UIModule* ui = Ui();
    if (!ui || !ui->IsVisible(UIElementType::SwipeTutorial)) return;
    cycle_ += eng::Time::UnscaledDelta();
    if (cycle_ >= dragSeconds + holdSeconds + restSeconds) cycle_ = 0;
    PlaceHand();
}

void TutorialsScreen::PointTapHintAt(eng::Vector2 screen) {
    if (eng::ui::UiRect* r = tapHint.Get()) PlaceAbove(*r, screen, kHintGap);
}

void TutorialsScreen::ResetTapHintPlace() {
    if (eng::ui::UiRect* r = tapHint.Get()) r->SetAnchorOffset(tapHomeOffset_);
}

}  // namespace HalyardNamespace
