#pragma once
// UI elements: every piece of the framework's interface that appears and disappears (a
// menu, a HUD label, a tutorial hint, a loading bar) is a slot of `UIElementType` bound
// to one component of the UI blueprint, its navigation handler. The handler's kind
// decides how the element comes and goes:
//   canvas group        fades its alpha (0.25 s by default) and blocks rays while shown;
//   legacy Animation    plays the show / hide clip (sped up to a positive duration);
//   Animator            plays the show / hide state likewise;
//   anything else       its scene object is simply switched on and off.
// An element also switches its handler's scene object, and its root canvas once no
// element on that canvas is visible, so a canvas with nothing on it costs nothing.
//
// Durations are seconds of unscaled time, and their sign means something: above 0 an
// exact length, 0 at once, below 0 natural animation speed or a fade of the absolute value.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/animation/animation_module.h"
#include "platform/core/engine.h"
#include "platform/ui/graphic.h"

// The UI slots. Values are fixed: blueprints store them as numbers or names.
enum class UIElementType : std::int32_t {
    TotalCoinsText = 0,
    Progressbar = 1,
    FeverSlider = 2,
    FeverFeedback = 3,
    LevelPassedText = 4,
    BonusLevelText = 5,
    SwipeTutorial = 6,
    TapToDoStuffTutorial = 7,
    MainMenu = 8,
    ShopMenu = 9,
    GalleryMenu = 10,
    LevelFailedMenu = 11,
    LevelCompletedMenu = 12,
    NextUnlockPanel = 13,
    LoadingBar1 = 14,
    LoadingBar2 = 15,
    LoadingBar3 = 16,
    Dialog = 17,
    CalloutText = 18,
    BonusLevelRewardMenu = 19,
    FPSCounter = 20,
    TopRestartButton = 21,
    TopSkipLevelButton = 22,
    TopCurrentLevelText = 23,
};

template <>
struct eng::EnumNames<UIElementType> {
    static const std::vector<std::string_view>& Get();
};

namespace HalyardNamespace {

// The slot of a name ("MainMenu"); false for a name that is no slot.
[[nodiscard]] bool TryParseUIElementType(std::string_view name, UIElementType& out);

class UIElement;

// The elements whose handlers lie under one root canvas.
class UIElementCanvas {
public:
    UIElementCanvas(eng::ui::Canvas* canvas, std::vector<UIElement*> uiElements)
        : Canvas(canvas), UIElements(std::move(uiElements)) {}
    eng::Ref<eng::ui::Canvas> Canvas;
    // Elements are records of the UI module, which never moves them after grouping.
    std::vector<UIElement*> UIElements;
};

class UIElement {
public:
    // Element groups of the hide-all operations, in their fixed order.
    static const std::array<UIElementType, 11> UI_HUD_ELEMENTS;
    static const std::array<UIElementType, 2> UI_TUTORIALS;
    static const std::array<UIElementType, 3> UI_LOADING_BARS;
    static const std::array<UIElementType, 8> UI_MENUS;

    // Key comparer of the module's element dictionary.
    struct Comparer {
        bool operator()(UIElementType x, UIElementType y) const { return x == y; }
        std::size_t operator()(UIElementType v) const { return static_cast<std::size_t>(static_cast<std::int32_t>(v)); }
    };

    // Switches a scene object on or off after a delay.
    class SceneObjectSetActiveDelayedJob final : public IAnimationJob {
    public:
        eng::Ref<eng::SceneObject> sceneObject;
        bool shouldActivate = false;
        float t = 0;
        void Initialize(eng::SceneObject& sceneObject, bool shouldActivate, float delay);
        bool Execute(float deltaTime) override;
        [[nodiscard]] bool CheckAnimatedObject(const void* animatedObject) const override { return sceneObject.Raw() == animatedObject; }
        bool IsValid() const override { return sceneObject != nullptr; }
        void Clear() override { sceneObject = {}; }
    };

    // Moves a canvas group's alpha linearly to a target.
    class CanvasGroupSetAlphaJob final : public IAnimationJob {
    public:
        eng::Ref<eng::ui::CanvasGroup> canvasGroup;
        float initialAlpha = 0, targetAlpha = 0;
        float speed = 0;  // 1 / duration
        float t = 0;      // progress, 0 to 1
        void Initialize(eng::ui::CanvasGroup& canvasGroup, float targetAlpha, float duration);
        bool Execute(float deltaTime) override;
        [[nodiscard]] bool CheckAnimatedObject(const void* animatedObject) const override { return canvasGroup.Raw() == animatedObject; }
        bool IsValid() const override { return canvasGroup != nullptr; }
        void Clear() override { canvasGroup = {}; }
    };

    UIElement() = default;
    UIElement(UIElementType type, eng::Component* navigationHandler, std::string show = {}, std::string hide = {});

    UIElementType Type() const { return m_type; }
    eng::Component* NavigationHandler() const { return m_navigationHandler.Get(); }
    [[nodiscard]] bool IsVisible() const { return isVisible_; }
    UIElementCanvas* CanvasHolder() const { return canvasHolder; }

    // Groups the element under `canvas` (may be null), then hides it at once.
    void Initialize(UIElementCanvas* canvas);
    void Show(float duration);
    void Hide(float duration);

    void Fields(eng::Archive& ar);

    std::string showAnimation;
    std::string hideAnimation;

private:
    float HandleCanvasGroup(eng::ui::CanvasGroup& group, float targetAlpha, float duration);
    float HandleAnimation(const std::string& name, float duration);
    float HandleAnimator(const std::string& name, float duration);
    static void SwitchOff(eng::SceneObject& o, float delay);

    UIElementType m_type = UIElementType::TotalCoinsText;
    eng::Ref<eng::Component> m_navigationHandler;
    UIElementCanvas* canvasHolder = nullptr;  // owned by the UI module
    bool isVisible_ = false;
};

}  // namespace HalyardNamespace
