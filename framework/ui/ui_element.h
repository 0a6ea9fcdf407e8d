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
#include <string_view>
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

// The last slot: the table below has one row per slot up to it.
inline constexpr UIElementType kLastUIElementType = UIElementType::TopCurrentLevelText;

template <>
struct eng::EnumNames<UIElementType> {
    static const std::vector<std::string_view>& Get();
};

namespace HalyardNamespace {

// The hide-all groups a slot belongs to (None: no group).
enum class UIElementGroup : std::uint8_t { None, Hud, Tutorial, LoadingBar, Menu };

// One row per slot, in value order: its name in data files, its group and its place in
// that group's fixed hiding order.
struct UIElementRow {
    UIElementType type;
    std::string_view name;
    UIElementGroup group;
    std::uint8_t place;
};

inline constexpr std::array<UIElementRow, 24> kUIElementRows = {{
    {UIElementType::TotalCoinsText, "TotalCoinsText", UIElementGroup::Hud, 0},
    {UIElementType::Progressbar, "Progressbar", UIElementGroup::Hud, 1},
    {UIElementType::FeverSlider, "FeverSlider", UIElementGroup::Hud, 2},
    {UIElementType::FeverFeedback, "FeverFeedback", UIElementGroup::Hud, 3},
    {UIElementType::LevelPassedText, "LevelPassedText", UIElementGroup::Hud, 4},
    {UIElementType::BonusLevelText, "BonusLevelText", UIElementGroup::Hud, 5},
    {UIElementType::SwipeTutorial, "SwipeTutorial", UIElementGroup::Tutorial, 0},
    {UIElementType::TapToDoStuffTutorial, "TapToDoStuffTutorial", UIElementGroup::Tutorial, 1},
    {UIElementType::MainMenu, "MainMenu", UIElementGroup::Menu, 0},
    {UIElementType::ShopMenu, "ShopMenu", UIElementGroup::Menu, 1},
    {UIElementType::GalleryMenu, "GalleryMenu", UIElementGroup::Menu, 2},
    {UIElementType::LevelFailedMenu, "LevelFailedMenu", UIElementGroup::Menu, 3},
    {UIElementType::LevelCompletedMenu, "LevelCompletedMenu", UIElementGroup::Menu, 4},
    {UIElementType::NextUnlockPanel, "NextUnlockPanel", UIElementGroup::Menu, 6},
    {UIElementType::LoadingBar1, "LoadingBar1", UIElementGroup::LoadingBar, 0},
    {UIElementType::LoadingBar2, "LoadingBar2", UIElementGroup::LoadingBar, 1},
    {UIElementType::LoadingBar3, "LoadingBar3", UIElementGroup::LoadingBar, 2},
    {UIElementType::Dialog, "Dialog", UIElementGroup::Menu, 7},
    {UIElementType::CalloutText, "CalloutText", UIElementGroup::Hud, 6},
    {UIElementType::BonusLevelRewardMenu, "BonusLevelRewardMenu", UIElementGroup::Menu, 5},
    {UIElementType::FPSCounter, "FPSCounter", UIElementGroup::Hud, 7},
    {UIElementType::TopRestartButton, "TopRestartButton", UIElementGroup::Hud, 8},
    {UIElementType::TopSkipLevelButton, "TopSkipLevelButton", UIElementGroup::Hud, 9},
    {UIElementType::TopCurrentLevelText, "TopCurrentLevelText", UIElementGroup::Hud, 10},
}};

namespace detail {
constexpr std::size_t GroupSize(UIElementGroup g) {
    std::size_t n = 0;
    for (const UIElementRow& r : kUIElementRows) n += r.group == g ? 1 : 0;
    return n;
}
template <UIElementGroup G>
constexpr std::array<UIElementType, GroupSize(G)> GroupMembers() {
    std::array<UIElementType, GroupSize(G)> out{};
    for (const UIElementRow& r : kUIElementRows)
        if (r.group == G) out[r.place] = r.type;
    return out;
}
// Every row sits at its value, and every group's places are 0 .. size-1, once each.
constexpr bool RowsWellFormed() {
    for (std::size_t i = 0; i < kUIElementRows.size(); ++i)
        if (static_cast<std::size_t>(kUIElementRows[i].type) != i) return false;
    for (const UIElementRow& r : kUIElementRows) {
        if (r.group == UIElementGroup::None) continue;
        if (r.place >= GroupSize(r.group)) return false;
        for (const UIElementRow& o : kUIElementRows)
            if (&o != &r && o.group == r.group && o.place == r.place) return false;
    }
    return true;
}
}  // namespace detail

static_assert(kUIElementRows.size() == static_cast<std::size_t>(kLastUIElementType) + 1, "one row per UIElementType");
static_assert(detail::RowsWellFormed(), "rows in value order, each group's places 0 .. n-1 once each");

}  // namespace HalyardNamespace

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
    // Element groups of the hide-all operations, in their fixed order (from kUIElementRows).
    static constexpr auto UI_HUD_ELEMENTS = detail::GroupMembers<UIElementGroup::Hud>();
    static constexpr auto UI_TUTORIALS = detail::GroupMembers<UIElementGroup::Tutorial>();
    static constexpr auto UI_LOADING_BARS = detail::GroupMembers<UIElementGroup::LoadingBar>();
    static constexpr auto UI_MENUS = detail::GroupMembers<UIElementGroup::Menu>();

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
