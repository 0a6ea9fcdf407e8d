#pragma once
// The gallery: the game's levels with progress and best scores, kept in "levels.dat", and
// the menu that shows them as a grid of cards with a play button. The level order is
// sequential until every level has been passed, then random with each stage's bonus level
// kept in its place.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/gallery/gallery_configuration.h"
#include "framework/gallery/gallery_save_data.h"
#include "platform/core/callback.h"
#include "platform/core/engine.h"
#include "platform/core/fs.h"

namespace eng::ui {
class Button;
class GridLayout;
class UiRect;
class ScrollView;
}  // namespace eng::ui

namespace HalyardNamespace {

class GalleryItem;

class GalleryModule : public eng::Component {
public:
    using SaveData = GallerySaveData;
    using LevelHolder = GalleryConfiguration::LevelHolder;
    // The game's answer to the play button: true when it starts that level. With several
    // subscribers the last one's answer counts.
    using PlayButtonClickedDelegate = eng::MulticastDelegate<bool(const LevelHolder&)>;

    PlayButtonClickedDelegate OnGalleryPlayButtonClicked;

    // ---- levels ----
    std::int32_t NumberOfLevels() const;
    const LevelHolder* ActiveLevel() const;  // none without a configuration (or levels)
    std::int32_t ActiveLevelIndex() const;   // 0 without a configuration
    const LevelHolder* operator[](std::int32_t index) const;       // none out of range
    const LevelHolder* operator[](std::string_view levelID) const;  // the first with that ID, or none
    std::int32_t CompletedLevelCount() const { return completedLevelCount; }
    std::int32_t TotalPlayedLevelCount() const { return saveData.totalPlayedLevelCount; }
    std::int32_t CheckpointsPerStage() const;
    bool PlayingBonusLevel() const;
    bool PlayingRandomLevels() const { return playingRandomLevels; }
    const SaveData& Data() const { return saveData; }
    GalleryConfiguration* Configuration() const { return configuration.Get(); }

    // ---- progress ----
    void SetConfiguration(GalleryConfiguration* configuration);
    void SetActiveLevel(std::string_view levelID);
    void IncrementActiveLevel();
    void GetCurrentProgress(std::int32_t& stage, std::int32_t& checkpoint) const;
    void GetCurrentProgress(std::int32_t& level) const;
    void GetNextProgress(std::int32_t& stage, std::int32_t& checkpoint) const;
    void GetNextProgress(std::int32_t& level) const;
    std::int32_t GetHighscore(std::string_view levelID) const;  // -1 for a level never passed
    void SubmitScore(std::string_view levelID, std::int32_t score);
    void UnlockAllLevels();
    void ResetSettings();

    // ---- framework use ----
    void OnGalleryOpening();  // the UI module shows the gallery menu
    eng::Color LockedItemColor() const { return m_lockedItemColor; }
    GalleryItem* Item(std::int32_t index) const;  // the built card of that level, or none
    GalleryItem* SelectedItem() const { return selectedItem.Get(); }
    static eng::fs::Path SavePath();
    static void SaveSettingsInternal(const SaveData& data);  // logs a failure
    static SaveData LoadSettingsInternal();                  // fresh progress when missing or bad

    void OnCreated() override;
    void Fields(eng::Archive& ar) override;

    // Scene data.
    eng::Ref<GalleryItem> galleryItemTemplate;
    eng::Ref<eng::ui::ScrollView> itemsScrollView;
    eng::Ref<eng::ui::GridLayout> itemsHolder;
    eng::Ref<eng::ui::Button> closeButton;  // optional
    eng::Ref<eng::ui::Button> playButton;
    eng::Ref<eng::ui::UiRect> selectedItemHighlight;
    static constexpr eng::Color kDefaultLockedItemColor{0.58f, 0.64f, 0.72f, 1};
    eng::Color m_lockedItemColor = kDefaultLockedItemColor;
    eng::Color activeItemBackgroundColor{0.98f, 0.75f, 0.14f, 1};

private:
    void LoadSettings();
    void SetActiveLevel(const LevelHolder* level);
    void Save() { SaveSettingsInternal(saveData); }
    void BuildItems();
    void OnGalleryItemClicked(GalleryItem* item);
    void OnPlayButtonClicked();
    void OnCloseButtonClicked();
    void ReturnToMainMenuAtOnce();
    void RefusePlay();
    std::int32_t NextRandomLevel() const;

    bool initialized = false;
    float itemAspectRatio = 1;
    std::int32_t completedLevelCount = 0;
    bool playingRandomLevels = false;
    eng::Ref<GalleryConfiguration> configuration;
    std::vector<eng::Ref<GalleryItem>> galleryItems;
    eng::Ref<GalleryItem> selectedItem;
    SaveData saveData;
    std::unordered_map<std::string, std::int32_t> levelHighscores;
};

}  // namespace HalyardNamespace
