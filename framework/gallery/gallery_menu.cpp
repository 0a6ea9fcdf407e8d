// The gallery menu: the grid of level cards, selection, the play and close buttons.
#include "framework/gallery/gallery_item.h"
#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/services/audio_module.h"
#include "framework/ui/ui_module.h"
#include "framework/util/extension_functions.h"
#include "platform/core/log.h"
#include "platform/sdk/haptics.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_rect.h"

namespace HalyardNamespace {
namespace {

void Click(AudioModule::ButtonState state) {
    if (AudioModule* audio = Halyard::Audio()) audio->PlayButtonClickAudio(state);
}

}  // namespace

// Prepares the menu each time it opens. Without a configuration there is nothing to build cards
// from, so it goes straight back to the main menu.
void GalleryModule::OnGalleryOpening() {
    if (!configuration) {
        eng::Log::Error("Call SetConfiguration before displaying the Gallery!");
        ReturnToMainMenuAtOnce();
        return;
    }
    // Cards are kept between openings; SetConfiguration clears the flag to have them rebuilt.
    if (!initialized) BuildItems();
    // An accepted play press disables both buttons, so each opening has to enable them again.
    if (eng::ui::Button* b = playButton.Get()) b->SetInteractable(true);
    if (eng::ui::Button* b = closeButton.Get()) b->SetInteractable(true);
    // Repainted on every opening, because the active level can change while the cards stay.
    for (std::size_t i = 0; i < galleryItems.size(); ++i) {
        GalleryItem* item = galleryItems[i].Get();
        eng::ui::Image* background = item ? item->Background() : nullptr;
        if (background)
            background->SetColor(static_cast<std::int32_t>(i) == saveData.activeLevelIndex ? activeItemBackgroundColor : eng::Color::White());
    }
    // Starts with the active level selected; if it has no card, the null item clears the
    // selection.
    OnGalleryItemClicked(Item(saveData.activeLevelIndex));
}

void GalleryModule::BuildItems() {
    initialized = true;
    // Width is fixed at 100 and height follows the first icon's shape: a 200 by 300 icon gives a
    // ratio of 1.5 and a cell of 100 by 150.
    const eng::Vector2 cell(100, itemAspectRatio * 100);
    if (eng::ui::GridLayout* grid = itemsHolder.Get()) grid->SetCellSize(cell);
    if (eng::ui::UiRect* h = selectedItemHighlight.Get()) h->SetSizeOffset(cell);

    const GalleryItem* blueprint = galleryItemTemplate.Get();
    eng::ui::GridLayout* grid = itemsHolder.Get();
    const auto& levels = configuration->Levels();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const LevelHolder& level = levels[i];
        // -1 means locked. If only the first of three levels is passed, the first card gets its
        // recorded score, the second 0 and the third -1.
        std::int32_t highscore = -1;
        const auto it = levelHighscores.find(level.ID);
        if (it != levelHighscores.end()) highscore = it->second;
        else if (i == 0 || levelHighscores.contains(levels[i - 1].ID)) highscore = 0;  // the first, and the one after a passed level

        GalleryItem* item = blueprint && grid ? eng::Instantiate(*blueprint, &grid->GetTransform(), false) : nullptr;
        // A level whose card could not be made leaves an empty reference at its index, so
        // galleryItems still lines up with the level list.
        if (!item) continue;
        item->Owner().SetActive(true);
        if (eng::ui::Button* b = item->GetComponent<eng::ui::Button>()) {
            // The handler keeps a reference, not the raw pointer, and resolves it at the time of
            // the click.
            eng::Ref<GalleryItem> ref(item);
            b->onClick.Add(eng::Callback<void()>::Lambda([this, ref] {
                OnGalleryItemClicked(ref.Get());
                Click(AudioModule::ButtonState::Neutral);
            }));
        }
        item->Initialize(level, highscore, it != levelHighscores.end());
        galleryItems[i] = eng::Ref<GalleryItem>(item);
    }
    // The layout must run now: the highlight copies a card's local position right after building,
    // before a later layout pass could have placed the new cards.
    if (grid) eng::ui::LayoutPass::ForceRebuildLayoutImmediate(*grid->GetComponent<eng::ui::UiRect>());
    if (eng::ui::ScrollView* scroll = itemsScrollView.Get()) scroll->SetVerticalNormalizedPosition(1);
}

// Locked cards can be selected too; the lock is only enforced when play is pressed.
void GalleryModule::OnGalleryItemClicked(GalleryItem* item) {
    eng::ui::UiRect* highlight = selectedItemHighlight.Get();
    if (!item) {
        selectedItem.Reset();
        if (highlight) highlight->Owner().SetActive(false);
        return;
    }
    selectedItem = eng::Ref<GalleryItem>(item);
    if (!highlight) return;
    highlight->Owner().SetActive(true);
    // The local position is copied without conversion, so the highlight lands on the card only if
    // both use the same parent space.
    highlight->GetTransform().SetLocalPosition(item->GetTransform().LocalPosition());
    highlight->GetTransform().SetAsLastSibling();
}

// The handler of OnGalleryPlayButtonClicked decides whether play starts. If it returns false, the
// press is refused just like one on a locked card or with nothing selected.
void GalleryModule::OnPlayButtonClicked() {
    GalleryItem* item = selectedItem.Get();
    if (item && item->IsUnlocked()) {
        // With no handler bound the press ends silently, without the refusal feedback.
        if (OnGalleryPlayButtonClicked.Empty()) return;
        if (OnGalleryPlayButtonClicked.Invoke(item->Level())) {
            if (eng::ui::Button* b = playButton.Get()) b->SetInteractable(false);
            if (eng::ui::Button* b = closeButton.Get()) b->SetInteractable(false);
            Click(AudioModule::ButtonState::Positive);
            return;
        }
    }
    RefusePlay();
}

// Passes zero for every timing, unlike the close button, which uses the default toggle duration.
void GalleryModule::ReturnToMainMenuAtOnce() {
    UIModule* ui = Halyard::UI();
    if (!ui) return;
    ui->Hide(UIElementType::GalleryMenu, 0, 0);
    ui->Show(UIElementType::MainMenu, 0, 0, 0);
}

void GalleryModule::RefusePlay() {
    if (eng::ui::Button* b = playButton.Get()) ExtensionFunctions::ButtonNotFunctionalFeedback(*b);
    sdk::Haptics::Warning();
    Click(AudioModule::ButtonState::Negative);
}

void GalleryModule::OnCloseButtonClicked() {
    UIModule* ui = Halyard::UI();
    // A press while the gallery is not visible is ignored, so it cannot bring the main menu up
    // over another screen.
    if (!ui || !ui->IsVisible(UIElementType::GalleryMenu)) return;
    ui->Hide(UIElementType::GalleryMenu, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0);
    ui->Show(UIElementType::MainMenu, UIModule::UI_ELEMENTS_DEFAULT_TOGGLE_DURATION, 0.25f, 0);
    Click(AudioModule::ButtonState::Neutral);
}

}  // namespace HalyardNamespace
