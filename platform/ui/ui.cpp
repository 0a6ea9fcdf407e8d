/*
 * Makes the UI's components and assets known to the engine by name, for scene data, animation
 * clips and click handlers, and adds the UI subsystem. RegisterUiTypes does its work behind a
 * process-wide flag, so later calls return at once, while Install asks the given engine whether
 * the subsystem is there already. Neither of the two calls the other.
 */
#include "platform/ui/ui.h"
#include "platform/ui/ui_particles.h"

#include "platform/animation/clip.h"
#include "platform/core/registry.h"

namespace eng::ui {

void RegisterUiTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Moves made outside the layout come in through this one listener; UiRect sets its Transform
    // to watched for it.
    Transform::SetChangeListener(&OnUiTransformChanged);
    RegisterComponent<UiRect>("UiRect");
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<CanvasFit>("CanvasFit");
    RegisterComponent<CanvasGroup>("CanvasGroup");
    RegisterComponent<UiHitTest>("UiHitTest");
    RegisterComponent<Mask>("Mask");
    RegisterComponent<RectClip>("RectClip");
    RegisterComponent<Image>("Image");
    RegisterComponent<TextLabel>("TextLabel");
    RegisterComponent<Button>("Button");
    RegisterComponent<GridLayout>("GridLayout");
    RegisterComponent<ScrollView>("ScrollView");
    RegisterComponent<LayoutElement>("LayoutElement");
    RegisterComponent<ContentFit>("ContentFit");
    RegisterComponent<PointerDispatcher>("PointerDispatcher");
    RegisterComponent<UIParticles>("UIParticles");
    RegisterComponent<NonDrawingGraphic>("NonDrawingGraphic");
    RegisterComponent<SafeAreaFitter>("SafeAreaFitter");
    RegisterComponent<ButtonPressEffect>("ButtonPressEffect");
    RegisterAsset<Sprite>("Sprite");
    RegisterAsset<TextSpriteAsset>("TextSpriteAsset");
    RegisterAsset<Font>("Font");
    // Added in code, UI components bring their rect transform along.
    RequireComponent<Canvas, UiRect>();
    RequireComponent<Image, UiRect>();
    RequireComponent<TextLabel, UiRect>();
    RequireComponent<Button, UiRect>();
    RequireComponent<GridLayout, UiRect>();
    RequireComponent<ScrollView, UiRect>();
    RequireComponent<Mask, UiRect>();
    RequireComponent<RectClip, UiRect>();
    RequireComponent<NonDrawingGraphic, UiRect>();
    RequireComponent<SafeAreaFitter, UiRect>();
    // Clips of menus fade and lock whole panels.
    RegisterAnimatedProperty("CanvasGroup", "alpha", [](Object& o, float v) { static_cast<CanvasGroup&>(o).SetAlpha(v); });
    // Curves carry floats, so a flag is on above one half: 0.6 sets true, while 0.5 itself still
    // gives false.
    RegisterAnimatedProperty("CanvasGroup", "blocksRaycasts", [](Object& o, float v) { static_cast<CanvasGroup&>(o).SetBlocksRaycasts(v > 0.5f); });
    RegisterAnimatedProperty("CanvasGroup", "interactable", [](Object& o, float v) { static_cast<CanvasGroup&>(o).SetInteractable(v > 0.5f); });
    // ... and fade single pictures and labels in (a button that must not be pressed before it shows).
    RegisterAnimatedProperty("Image", "color.a", [](Object& o, float v) { static_cast<Graphic&>(o).SetAlpha(v); });
    // The cast goes to the shared Graphic base and is unchecked, so the type name given here must
    // belong to a class derived from Graphic.
    RegisterAnimatedProperty("TextLabel", "color.a", [](Object& o, float v) { static_cast<Graphic&>(o).SetAlpha(v); });
    RegisterMethod<&Button::Press>("Press");
    // Fonts in the assets folder load by file name ("@DejaVuSans" for DejaVuSans.ttf).
    Resources::RegisterLoader(".ttf", [](const std::filesystem::path& p) -> std::unique_ptr<Asset> { return Font::Load(p.string()); });
}

void Install(Engine& engine) {
    // The engine takes ownership. Looking for the system first makes a second call on the same
    // engine do nothing, while another engine still gets its own.
    if (!engine.GetSubsystem<UiSystem>()) engine.AddSubsystem(std::make_unique<UiSystem>());
}

}  // namespace eng::ui
