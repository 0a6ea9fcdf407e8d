#pragma once
// The two tutorial screens (UI_Tutorials). The swipe hint: a hand that presses at one
// screen point, drags to another, lifts, and starts over, with a ring where it lifts and
// a caption over the ring (clear of the hand's path, which comes from below). The tap hint: a line on a dark pill that can stand over a point of the
// screen. What they teach and when is the game's: it gives the points and the texts and
// shows and hides the two elements (SwipeTutorial, TapToDoStuffTutorial).
#include "framework/ui/ui_screen_controller.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {

class TutorialsScreen : public UIScreenController {
public:
    // Serialized (the screen's file).
    eng::Ref<eng::ui::UiRect> swipeHand;    // pivot on the fingertip
    eng::Ref<eng::ui::UiRect> swipeTarget;  // centred on where the finger lifts
    eng::Ref<eng::ui::UiRect> swipeCaption;  // the pill the caption sits on
    eng::Ref<eng::ui::TextLabel> swipeCaptionText;
    eng::Ref<eng::ui::UiRect> tapHint;      // the pill the tap text sits on
    eng::Ref<eng::ui::TextLabel> tapToDoStuffTutorialText;
    float dragSeconds = 1.0f, holdSeconds = 0.45f, restSeconds = 0.45f;

    // The drag the hand shows, in screen pixels: down at `from`, up at `to`.
    void SetSwipePath(eng::Vector2 from, eng::Vector2 to);
    eng::Vector2 SwipeFrom() const { return from_; }
    eng::Vector2 SwipeTo() const { return to_; }
    // Where the fingertip is now (screen pixels), and whether it is pressed down.
    eng::Vector2 HandPoint() const;
    [[nodiscard]] bool HandDown() const;

    // The tap hint's pill just above a screen point, kept inside the screen; or back in
    // the place its file gives it.
    void PointTapHintAt(eng::Vector2 screen);
    void ResetTapHintPlace();

    void OnElementShown(UIElementType type) override;
    void Fields(eng::Archive& ar) override;
    void OnUpdate() override;

protected:
    void OnAttached() override;

private:
    void PlaceHand();

    eng::Vector2 from_{0}, to_{0};
    float cycle_ = 0;  // seconds into the hand's drag, hold and rest
    eng::Vector2 tapHomeOffset_{0};
};

}  // namespace HalyardNamespace
