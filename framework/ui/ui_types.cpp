/*
 * Makes the UI component classes known to the engine under the type names that blueprint data uses
 * for them. UIScreenBinding has no entry because it is a plain record, read as part of UIScreen's
 * fields.
 */
#include "framework/ui/loading_bar.h"
#include "framework/ui/sliced_filled_image.h"
#include "framework/ui/ui_components.h"
#include "framework/ui/ui_module.h"
#include "framework/ui/ui_screen.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {

void RegisterUiModuleTypes() {
    // The string is what a blueprint's "type" entry must match, so changing one means changing the
    // data that names it.
    eng::RegisterComponent<UIModule>("UIModule");
    eng::RegisterComponent<UIScreen>("UIScreen");
    eng::RegisterComponent<MainMenuScreen>("MainMenuScreen");
    eng::RegisterComponent<DialogScreen>("DialogScreen");
    eng::RegisterComponent<TopBarScreen>("TopBarScreen");
    eng::RegisterComponent<HudScreen>("HudScreen");
    eng::RegisterComponent<TutorialsScreen>("TutorialsScreen");
    eng::RegisterComponent<CoinCounterScreen>("CoinCounterScreen");
    eng::RegisterComponent<EffectsScreen>("EffectsScreen");
    eng::RegisterComponent<LevelCompletedScreen>("LevelCompletedScreen");
    eng::RegisterComponent<LevelFailedScreen>("LevelFailedScreen");
    eng::RegisterComponent<BonusRewardScreen>("BonusRewardScreen");
    eng::RegisterComponent<NextUnlockScreen>("NextUnlockScreen");
    eng::RegisterComponent<PointerEventListener>("PointerEventListener");
    eng::RegisterComponent<ParticlesHolder>("ParticlesHolder");
    eng::RegisterComponent<SlicedFilledImage>("SlicedFilledImage");
    eng::RegisterComponent<LoadingBar>("LoadingBar");
    // Ties the image to a UiRect on the same object; both types must be complete here, hence the
    // includes.
    eng::RequireComponent<SlicedFilledImage, eng::ui::UiRect>();
}

}  // namespace HalyardNamespace
