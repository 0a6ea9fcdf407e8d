/*
 * Tracks progress through the configured levels: the active one, the stage and checkpoint, the
 * best scores, and the change to random levels once all are passed. OnCreated loads the save, and
 * SetConfiguration then fits it to a level list, using the saved ID of the active level.
 * SetActiveLevel, IncrementActiveLevel, SubmitScore and UnlockAllLevels edit saveData and save it.
 * Scores are also held in levelHighscores, which the menu reads when it builds cards.
 */
#include "framework/gallery/gallery_module.h"

#include <algorithm>

#include "framework/gallery/gallery_item.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "framework/ui/ui_screen.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/sprite.h"

namespace HalyardNamespace {

eng::fs::Path GalleryModule::SavePath() { return eng::fs::Join(eng::Application::DataPath(), GallerySaveData::kFileName); }

void GalleryModule::SaveSettingsInternal(const SaveData& data) { data.Save(SavePath()); }

GalleryModule::SaveData GalleryModule::LoadSettingsInternal() { return SaveData::Load(SavePath()); }

void GalleryModule::Fields(eng::Archive& ar) {
    eng::Field(ar, "galleryItemTemplate", galleryItemTemplate);
    eng::Field(ar, "itemsScrollView", itemsScrollView);
    eng::Field(ar, "itemsHolder", itemsHolder);
    eng::Field(ar, "closeButton", closeButton);
    eng::Field(ar, "playButton", playButton);
    eng::Field(ar, "selectedItemHighlight", selectedItemHighlight);
    eng::Field(ar, "m_lockedItemColor", m_lockedItemColor);
    eng::Field(ar, "activeItemBackgroundColor", activeItemBackgroundColor);
}

void GalleryModule::OnCreated() {
    levelHighscores.reserve(32);
    // The menu's references live in its screen file.
    if (UIModule* ui = Halyard::UI()) ApplyScreenBindings(*this, ui->Owner(), "GalleryModule");
    // Hooked up after the screen bindings, since these can fill the two button references; before
    // that they may still be null.
    if (eng::ui::Button* b = playButton.Get()) b->onClick.Add(eng::Callback<void()>::Bind<&GalleryModule::OnPlayButtonClicked>(this));
    if (eng::ui::Button* b = closeButton.Get()) b->onClick.Add(eng::Callback<void()>::Bind<&GalleryModule::OnCloseButtonClicked>(this));
    LoadSettings();
}

void GalleryModule::LoadSettings() {
    saveData = LoadSettingsInternal();
    // Entries are added or overwritten, never removed: a reset keeps the cards' scores.
    for (std::size_t i = 0; i < saveData.highscores.size(); ++i) levelHighscores[saveData.passedLevels[i]] = saveData.highscores[i];
}

// The file goes first, so the reload takes whatever Load gives when there is no save.
void GalleryModule::ResetSettings() {
    eng::fs::Remove(SavePath());
    LoadSettings();
}

// ---- levels ----

std::int32_t GalleryModule::NumberOfLevels() const {
    const GalleryConfiguration* c = configuration.Get();
    return c ? static_cast<std::int32_t>(c->Levels().size()) : 0;
}

// An index out of range gives null, not an error, and so does a missing configuration; ActiveLevel
// passes that null on.
const GalleryModule::LevelHolder* GalleryModule::operator[](std::int32_t index) const {
    const GalleryConfiguration* c = configuration.Get();
    if (!c || index < 0 || index >= static_cast<std::int32_t>(c->Levels().size())) return nullptr;
    return &c->Levels()[static_cast<std::size_t>(index)];
}

// A linear search; if an ID occurs twice, the first level with it is returned.
const GalleryModule::LevelHolder* GalleryModule::operator[](std::string_view levelID) const {
    const GalleryConfiguration* c = configuration.Get();
    if (!c) return nullptr;
    for (const LevelHolder& l : c->Levels())
        if (l.ID == levelID) return &l;
    return nullptr;
}

const GalleryModule::LevelHolder* GalleryModule::ActiveLevel() const { return (*this)[saveData.activeLevelIndex]; }

// Returns 0 when there is no active level, which callers cannot tell from the first level.
std::int32_t GalleryModule::ActiveLevelIndex() const {
    const LevelHolder* l = ActiveLevel();
    return l ? l->Index : 0;
}

std::int32_t GalleryModule::CheckpointsPerStage() const {
    const GalleryConfiguration* c = configuration.Get();
    return c ? c->CheckpointsPerLevel : 0;
}

// Judged by the saved checkpoint, not by the active level's index: with 5 levels per stage,
// checkpoint 4 is the bonus one.
bool GalleryModule::PlayingBonusLevel() const {
    const GalleryConfiguration* c = configuration.Get();
    return c && c->HasBonusLevels && c->CheckpointsPerLevel == saveData.checkpoint + 1;
}

// Null also for a valid index whose card has not been built.
GalleryItem* GalleryModule::Item(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(galleryItems.size())) return nullptr;
    return galleryItems[static_cast<std::size_t>(index)].Get();
}

// ---- progress ----

void GalleryModule::SetConfiguration(GalleryConfiguration* config) {
    if (!config || configuration == config) return;
    for (const auto& item : galleryItems)
        if (GalleryItem* i = item.Get()) eng::Destroy(&i->Owner());
    initialized = false;
    selectedItem.Reset();
    configuration = eng::Ref<GalleryConfiguration>(config);

    std::vector<LevelHolder>& levels = config->MutableLevels();
    // Stage arithmetic and card lookup both treat Index as the position in the list, so whatever
    // the data held is overwritten.
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i].Index = static_cast<std::int32_t>(i);
    if (!levels.empty())
        if (const eng::ui::Sprite* icon = levels.front().Icon.Get(); icon && icon->rect.width > 0)
            itemAspectRatio = icon->rect.height / icon->rect.width;
    // Sized here, empty, because BuildItems assigns cards by index and does not grow the list.
    galleryItems.assign(levels.size(), eng::Ref<GalleryItem>());

    // The active level is found again by ID, so it stays the same level when the list has been
    // reordered.
    const std::string* activeID = saveData.activeLevelID ? &*saveData.activeLevelID : nullptr;
    SetActiveLevel(activeID ? (*this)[*activeID] : nullptr);

    // Counts configured levels that are passed, not saved entries, so IDs no longer in the list do
    // not bring random play on early.
    completedLevelCount = static_cast<std::int32_t>(std::count_if(levels.begin(), levels.end(), [&](const LevelHolder& l) {
        return std::find(saveData.passedLevels.begin(), saveData.passedLevels.end(), l.ID) != saveData.passedLevels.end();
    }));
    playingRandomLevels = completedLevelCount >= static_cast<std::int32_t>(levels.size());
}

void GalleryModule::SetActiveLevel(std::string_view levelID) {
    if (!configuration) return;
    SetActiveLevel((*this)[levelID]);
}

// Null means "keep the saved position": the saved index is clamped into the list, so 12 with 10
// levels becomes 9.
void GalleryModule::SetActiveLevel(const LevelHolder* level) {
    const GalleryConfiguration* c = configuration.Get();
    if (!c) return;
    const std::int32_t count = NumberOfLevels();
    if (!level) {
        if (count == 0) return;  // nothing to make active
        level = (*this)[std::clamp(saveData.activeLevelIndex, 0, count - 1)];
    }
    saveData.activeLevelIndex = level->Index;
    saveData.activeLevelID = level->ID;
    // At least 1, so the remainder is defined even when no stage size is set.
    const std::int32_t perStage = std::max(1, c->CheckpointsPerLevel);
    const std::int32_t checkpoint = level->Index % perStage;
    // In sequential play the checkpoint follows the level's index. In random play the index says
    // nothing about progress in the stage, so the checkpoint is kept, except that a bonus level
    // moves it to the stage's last one.
    if ((c->HasBonusLevels && checkpoint == c->CheckpointsPerLevel - 1) || !playingRandomLevels) saveData.checkpoint = checkpoint;
    Save();
}

void GalleryModule::IncrementActiveLevel() {
    const GalleryConfiguration* c = configuration.Get();
    const std::int32_t count = NumberOfLevels();
    if (!c || count == 0) return;
    // With 5 levels per stage, checkpoint 4 wraps to 0 and the stage goes up by one. This has to
    // come before the next level is chosen, as NextRandomLevel reads the new checkpoint to decide
    // between bonus and ordinary levels.
    saveData.checkpoint = (saveData.checkpoint + 1) % std::max(1, c->CheckpointsPerLevel);
    if (saveData.checkpoint == 0) ++saveData.stage;

    // The sequence wraps from the last level to the first.
    const std::int32_t next = playingRandomLevels ? NextRandomLevel() : (saveData.activeLevelIndex + 1) % count;
    saveData.activeLevelIndex = next;
    saveData.activeLevelID = c->Levels()[static_cast<std::size_t>(next)].ID;
    ++saveData.totalPlayedLevelCount;
    Save();
}

// A random level other than the active one; with bonus levels, the bonus level of a
// random stage on a stage's last checkpoint and a non-bonus level of a random stage
// otherwise. Without any such level other than the active one, the next in sequence.
std::int32_t GalleryModule::NextRandomLevel() const {
    const GalleryConfiguration& c = *configuration.Get();
    const std::int32_t count = NumberOfLevels();
    const std::int32_t active = saveData.activeLevelIndex;
    const std::int32_t perStage = std::max(1, c.CheckpointsPerLevel);
    // Whole stages only: 12 levels at 5 per stage make 2, and with bonus levels on, indices 10 and
    // 11 are never drawn.
    const std::int32_t stages = count / perStage;
    const bool bonus = c.HasBonusLevels;
    const bool bonusCheckpoint = bonus && saveData.checkpoint == c.CheckpointsPerLevel - 1;

    // The candidates, counted: the loop below only ends when one differs from the active level.
    std::int32_t candidates = 0;
    // The active level may lie outside the candidates, for example an ordinary level when a bonus
    // one is due; then a single candidate is enough.
    bool activeIsCandidate = false;
    for (std::int32_t i = 0; i < count; ++i) {
        const bool isBonus = i / perStage < stages && i % perStage == perStage - 1;
        const bool fits = !bonus ? true : (i / perStage < stages && (bonusCheckpoint ? isBonus : !isBonus));
        if (!fits) continue;
        ++candidates;
        if (i == active) activeIsCandidate = true;
    }
    // With 5 levels in one stage, index 4 is the sole bonus level; if it is active and a bonus is
    // due, drawing would never end, so 0 is returned.
    if (candidates - (activeIsCandidate ? 1 : 0) < 1) return (active + 1) % count;

    std::int32_t result = active;
    while (result == active) {
        if (bonus) {
            const std::int32_t b = eng::Random::Range(0, stages);
            // The upper bound of Range is taken as exclusive. For b = 1 and 5 levels per stage,
            // the bonus level is index 9 and the ordinary draw covers 5 to 8.
            result = bonusCheckpoint ? (b + 1) * perStage - 1 : b * perStage + eng::Random::Range(0, perStage - 1);
        } else {
            result = eng::Random::Range(0, count);
        }
    }
    return result;
}

void GalleryModule::GetCurrentProgress(std::int32_t& stage, std::int32_t& checkpoint) const {
    stage = saveData.stage;
    checkpoint = saveData.checkpoint;
}

// A running count from zero across stages: stage 2, checkpoint 3 with 5 per stage gives 13.
void GalleryModule::GetCurrentProgress(std::int32_t& level) const { level = saveData.checkpoint + CheckpointsPerStage() * saveData.stage; }

// Looks ahead without changing the progress. Without a configuration the stage size is 0, so the
// answer is the start of the next stage.
void GalleryModule::GetNextProgress(std::int32_t& stage, std::int32_t& checkpoint) const {
    if (saveData.checkpoint + 1 < CheckpointsPerStage()) {
        stage = saveData.stage;
        checkpoint = saveData.checkpoint + 1;
    } else {
        stage = saveData.stage + 1;
        checkpoint = 0;
    }
}

void GalleryModule::GetNextProgress(std::int32_t& level) const { level = saveData.checkpoint + CheckpointsPerStage() * saveData.stage + 1; }

// Answers from the saved lists, where a score sits at the same position as its level's ID; -1
// means the level was never passed.
std::int32_t GalleryModule::GetHighscore(std::string_view levelID) const {
    for (std::size_t i = 0; i < saveData.passedLevels.size(); ++i)
        if (saveData.passedLevels[i] == levelID) return saveData.highscores[i];
    return -1;
}

// Records a first result or a better one, then refreshes the cards it affects.
void GalleryModule::SubmitScore(std::string_view levelID, std::int32_t score) {
    auto& passed = saveData.passedLevels;
    const auto at = std::find(passed.begin(), passed.end(), levelID);
    if (at == passed.end()) {
        passed.emplace_back(levelID);
        saveData.highscores.push_back(score);
        ++completedLevelCount;
        // Passing the last open level switches the following IncrementActiveLevel calls to random
        // choice.
        if (completedLevelCount >= NumberOfLevels()) playingRandomLevels = true;
    } else {
        std::int32_t& recorded = saveData.highscores[static_cast<std::size_t>(at - passed.begin())];
        // An equal or lower score ends here, with no card refresh and no save.
        if (recorded >= score) return;
        recorded = score;
    }
    levelHighscores[std::string(levelID)] = score;

    // Before the cards exist there is nothing to refresh; BuildItems will pick the score up from
    // levelHighscores.
    if (initialized) {
        if (const LevelHolder* level = (*this)[levelID]) {
            const std::int32_t a = level->Index;
            if (GalleryItem* item = Item(a)) item->Initialize(*level, score);
            // The next level becomes playable.
            if (GalleryItem* next = Item(a + 1); next && !next->IsUnlocked()) next->Initialize(next->Level(), 0, false);
        }
    }
    Save();
}

// Rewrites the saved results so that each configured level counts as passed with 100, replacing
// earlier scores. Both lists grow together to keep their positions paired; without a configuration
// they are saved empty.
void GalleryModule::UnlockAllLevels() {
    saveData.passedLevels.clear();
    saveData.highscores.clear();
    if (const GalleryConfiguration* c = configuration.Get()) {
        for (const LevelHolder& l : c->Levels()) {
            saveData.passedLevels.push_back(l.ID);
            saveData.highscores.push_back(100);
        }
    }
    Save();
}

}  // namespace HalyardNamespace
