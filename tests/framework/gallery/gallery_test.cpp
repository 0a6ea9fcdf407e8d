// The gallery: progress and best scores kept in "levels.dat", the level order (sequential,
// then random with bonus levels in their place), and the grid of level cards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/gallery/gallery_item.h"
#include "framework/gallery/gallery_module.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "tests/support/test_engine.h"

namespace HalyardNamespace {
// Declared at this scope because the definition lives in HalyardNamespace; inside the unnamed
// namespace below it would name a different function.
void RegisterGalleryTypes();
}

namespace {

using namespace HalyardNamespace;
namespace fs = std::filesystem;

// Ids count from zero, so LevelIds(3) gives level_0, level_1 and level_2. The number in an id
// therefore equals the level's index, which the tests use to turn one into the other.
std::vector<std::string> LevelIds(int n) {
    std::vector<std::string> ids;
    for (int i = 0; i < n; ++i) ids.push_back("level_" + std::to_string(i));
    return ids;
}

// gtest builds a new fixture, and with it a new engine, for each test. Modules made within one
// test share e.dataDir, so a second NewModule call plays the part of the next run of the game: it
// reads what the first module saved.
class Gallery : public ::testing::Test {
protected:
    Gallery() {
        // Members are constructed before this body runs, so the engine already exists when the
        // types are registered and the UI is installed on it.
        RegisterGalleryTypes();
        eng::ui::Install(*e);
    }
    // A configuration of n levels in stages of perStage, kept alive by the fixture.
    GalleryConfiguration* Config(int n, int perStage = 0, bool bonus = false) {
        const std::vector<std::string> ids = LevelIds(n);
        // The vector owns the configurations through unique_ptr, so when it grows only the owners
        // move. Pointers handed out earlier stay valid, and a test may hold several configurations
        // at once.
        configs_.push_back(GalleryConfiguration::CreateFrom(ids, {}));
        configs_.back()->CheckpointsPerLevel = perStage;
        configs_.back()->HasBonusLevels = bonus;
        return configs_.back().get();
    }
    // A module on a fresh object: it reads "levels.dat" as it is created.
    GalleryModule* NewModule(GalleryConfiguration* config = nullptr) {
        // The saved progress is read here, before the module knows its levels. SetConfiguration
        // then has to fit that progress to the level list; without a configuration the module
        // stays without levels.
        GalleryModule* m = e->CreateObject("Gallery")->AddComponent<GalleryModule>();
        if (config) m->SetConfiguration(config);
        return m;
    }
    fs::path SaveFile() const { return e.dataDir / "levels.dat"; }
    // Reads the file itself and bypasses the module, so a test can tell what was written to disk
    // from what a module only holds in memory.
    GallerySaveData ReadSave() const { return GallerySaveData::Load(SaveFile()); }

    sftest::TestEngine e;
    std::vector<std::unique_ptr<GalleryConfiguration>> configs_;
};

// There are two ids but one icon. Level "a" takes the icon, and level "b" at index 1 lies past the
// end of the icon list and must get an empty reference.
TEST_F(Gallery, CreateFromNumbersTheLevelsAndLeavesMissingIconsEmpty) {
    eng::ui::Sprite icon;
    eng::ui::Sprite* icons[] = {&icon};
    const std::vector<std::string> ids{"a", "b"};
    auto c = GalleryConfiguration::CreateFrom(ids, icons);
    ASSERT_EQ(c->Levels().size(), 2u);
    EXPECT_EQ(c->Levels()[0].ID, "a");
    EXPECT_EQ(c->Levels()[0].Icon.Get(), &icon);
    EXPECT_EQ(c->Levels()[1].Index, 1);
    EXPECT_EQ(c->Levels()[1].Icon.Get(), nullptr);
    EXPECT_EQ(c->CheckpointsPerLevel, 0);
    EXPECT_FALSE(c->HasBonusLevels);
}

// The index 0 answered here is only a default and names no level. Code that needs a level has to
// check ActiveLevel() for null.
TEST_F(Gallery, WithoutAConfigurationTheQueriesAnswerNothing) {
    GalleryModule* g = NewModule();
    EXPECT_EQ(g->ActiveLevelIndex(), 0);
    EXPECT_EQ(g->ActiveLevel(), nullptr);
    EXPECT_EQ(g->NumberOfLevels(), 0);
    EXPECT_EQ((*g)["level_0"], nullptr);
    g->IncrementActiveLevel();  // nothing to advance
    EXPECT_EQ(g->TotalPlayedLevelCount(), 0);
}

TEST_F(Gallery, ScoresAreKeptAsTheBestAndALowerScoreWritesNothing) {
    GalleryModule* g = NewModule(Config(3));
    // -1 means that no score is stored, which keeps an unplayed level apart from one finished with
    // a score of 0.
    EXPECT_EQ(g->GetHighscore("level_1"), -1);
    g->SubmitScore("level_1", 80);
    EXPECT_EQ(g->GetHighscore("level_1"), 80);
    EXPECT_EQ(g->CompletedLevelCount(), 1);

    // With the file removed first, a write by the next call would show up as a new file. Comparing
    // contents could not tell a skipped save from a save of the same data.
    fs::remove(SaveFile());
    g->SubmitScore("level_1", 60);
    EXPECT_EQ(g->GetHighscore("level_1"), 80);
    EXPECT_FALSE(fs::exists(SaveFile())) << "a lower score is not saved";

    g->SubmitScore("level_1", 90);
    EXPECT_EQ(g->GetHighscore("level_1"), 90);
    // The list holds one entry after three submissions: 90 replaced 80 in the level's own slot and
    // was not appended. The completed count stays at 1 for the same reason.
    EXPECT_EQ(ReadSave().highscores, std::vector<std::int32_t>{90});
    EXPECT_EQ(g->CompletedLevelCount(), 1);
}

TEST_F(Gallery, ProgressIsSavedToLevelsDatAndReadBackByTheNextRun) {
    GalleryModule* g = NewModule(Config(4, 2));
    g->SubmitScore("level_0", 70);
    g->SubmitScore("level_2", 40);
    // Playing and completing are counted apart. Three advances give a played count of 3, while the
    // two scored levels give a completed count of 2.
    g->IncrementActiveLevel();
    g->IncrementActiveLevel();
    g->IncrementActiveLevel();

    // The first module still exists, but this one gets its state from the file alone, so equal
    // data means that each change had been saved by then.
    GalleryModule* next = NewModule(Config(4, 2));
    EXPECT_EQ(next->Data(), g->Data());
    EXPECT_EQ(next->ActiveLevelIndex(), 3);
    EXPECT_EQ(next->GetHighscore("level_2"), 40);
    EXPECT_EQ(next->TotalPlayedLevelCount(), 3);
    EXPECT_EQ(next->CompletedLevelCount(), 2);
    // The outputs start at -1, a value no valid progress has, so a call that leaves them unwritten
    // fails the test. With stages of 2, index 3 is stage 1, checkpoint 1, as 3 = 1 * 2 + 1.
    std::int32_t stage = -1, checkpoint = -1;
    next->GetCurrentProgress(stage, checkpoint);
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(checkpoint, 1);
}

TEST_F(Gallery, ADamagedLevelsDatGivesFreshProgressWithOneLogLine) {
    {
        // The inner block closes the stream, which flushes the text to disk before the module
        // opens the file.
        std::ofstream f(SaveFile(), std::ios::binary);
        f << "not a serialization stream";
    }
    // The capture has to start before the module is created, because that is when the file is read
    // and the exception logged. The two counts together show that the exception is the only line.
    eng::LogCapture log;
    GalleryModule* g = NewModule(Config(3));
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(g->Data().passedLevels.empty());
    EXPECT_EQ(g->ActiveLevelIndex(), 0);
    // The file is overwritten at the next save with a readable record.
    g->SubmitScore("level_0", 10);
    EXPECT_EQ(ReadSave().passedLevels, std::vector<std::string>{"level_0"});
}

TEST_F(Gallery, ResetSettingsStartsFreshProgressAndDeletesTheFile) {
    GalleryModule* g = NewModule(Config(3));
    g->SubmitScore("level_0", 10);
    // Both copies of the progress must go. If the file alone were deleted, the score in memory
    // would still answer; if it stayed, the next module would read the old progress back.
    g->ResetSettings();
    EXPECT_FALSE(fs::exists(SaveFile()));
    EXPECT_EQ(g->GetHighscore("level_0"), -1);
}

TEST_F(Gallery, AStageEndsAfterItsLastCheckpointAndTheLevelsFollowInSequence) {
    GalleryModule* g = NewModule(Config(4, 2));
    struct Step { std::int32_t index, stage, checkpoint; };
    // The level index wraps at 4 while the stage keeps counting. After the fifth advance the index
    // is 5 % 4 = 1, but the progress is stage 2, checkpoint 1, since 5 = 2 * 2 + 1. No score is
    // submitted here, so no level is passed and the order stays sequential after the wrap.
    const Step steps[] = {{1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {0, 2, 0}, {1, 2, 1}};
    for (const Step& s : steps) {
        g->IncrementActiveLevel();
        std::int32_t stage = -1, checkpoint = -1, level = -1, next = -1;
        g->GetCurrentProgress(stage, checkpoint);
        g->GetCurrentProgress(level);
        g->GetNextProgress(next);
        EXPECT_EQ(g->ActiveLevelIndex(), s.index);
        EXPECT_EQ(g->ActiveLevel()->ID, "level_" + std::to_string(s.index));
        EXPECT_EQ(stage, s.stage);
        EXPECT_EQ(checkpoint, s.checkpoint);
        // The one-argument form gives a running number over all stages, not an index into the
        // level list. At the fourth step it is 0 + 2 * 2 = 4, although the active index is back at
        // 0.
        EXPECT_EQ(level, s.checkpoint + 2 * s.stage);
        EXPECT_EQ(next, level + 1);
    }
    std::int32_t stage = -1, checkpoint = -1;
    g->GetNextProgress(stage, checkpoint);  // from checkpoint 1 of stage 2
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(checkpoint, 0);
    EXPECT_EQ(g->TotalPlayedLevelCount(), 5);
}

TEST_F(Gallery, OnceEveryLevelIsPassedTheOrderIsRandomWithBonusLevelsInTheirPlace) {
    // Six levels in stages of three make levels 2 and 5 the bonus levels, and leave 0, 1, 3 and 4
    // as the normal ones.
    GalleryModule* g = NewModule(Config(6, 3, true));
    // Sequential while levels remain unpassed; the bonus level is the last of each stage.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g->ActiveLevelIndex(), i);
        EXPECT_EQ(g->PlayingBonusLevel(), i % 3 == 2);
        EXPECT_FALSE(g->PlayingRandomLevels());
        // The score goes in before the advance, so the sixth pass is already recorded when the
        // next level is chosen, and that choice is the first random one.
        g->SubmitScore(g->ActiveLevel()->ID, 50);
        g->IncrementActiveLevel();
    }
    ASSERT_TRUE(g->PlayingRandomLevels());
    std::set<std::int32_t> seen;
    std::int32_t previous = g->ActiveLevelIndex();
    // A bonus checkpoint comes up on every third step, 100 times in 300, so both bonus levels and
    // all four normal ones are practically certain to appear in the set.
    for (int step = 0; step < 300; ++step) {
        g->IncrementActiveLevel();
        const std::int32_t index = g->ActiveLevelIndex();
        std::int32_t stage = 0, checkpoint = 0;
        g->GetCurrentProgress(stage, checkpoint);
        EXPECT_NE(index, previous) << "step " << step;
        // The checkpoint decides which pool is drawn from: the last one of a stage takes a bonus
        // level, the others a normal level. Bonus levels thus keep their place in the stage even
        // in random order.
        if (checkpoint == 2) EXPECT_TRUE(index == 2 || index == 5) << "step " << step << " index " << index;
        else EXPECT_TRUE(index == 0 || index == 1 || index == 3 || index == 4) << "step " << step << " index " << index;
        EXPECT_EQ(g->PlayingBonusLevel(), checkpoint == 2);
        seen.insert(index);
        previous = index;
    }
    EXPECT_EQ(seen.size(), 6u) << "every level comes up";
    std::int32_t stage = 0, checkpoint = 0;
    g->GetCurrentProgress(stage, checkpoint);
    // The progress count goes on through the random phase without a reset: 306 advances end at
    // stage 102, checkpoint 0.
    EXPECT_EQ(stage * 3 + checkpoint, 6 + 300) << "one checkpoint per level played";
}

TEST_F(Gallery, RandomOrderWithoutBonusLevelsPicksAnyOtherLevel) {
    // Stages have three checkpoints but bonus levels are off, so the last checkpoint is not tied
    // to a pool and each pick may be either of the two other levels.
    GalleryModule* g = NewModule(Config(3, 3));
    g->UnlockAllLevels();  // passes every level in the file, not in this run's order
    EXPECT_FALSE(g->PlayingRandomLevels());
    GalleryModule* next = NewModule(Config(3, 3));  // the next run reads every level passed
    ASSERT_TRUE(next->PlayingRandomLevels());
    // UnlockAllLevels stores a score of 100 for a level that was never played.
    EXPECT_EQ(next->GetHighscore("level_2"), 100);
    std::set<std::int32_t> seen;
    for (int step = 0; step < 60; ++step) {
        const std::int32_t before = next->ActiveLevelIndex();
        next->IncrementActiveLevel();
        EXPECT_NE(next->ActiveLevelIndex(), before);
        seen.insert(next->ActiveLevelIndex());
    }
    EXPECT_EQ(seen.size(), 3u);
}

// Where the random order has no level other than the active one to pick (a single level,
// or stages longer than the level list), it plays the next level in sequence instead of
// looking forever or past the end of the list.
TEST_F(Gallery, RandomOrderWithNoOtherCandidateFallsBackToTheSequence) {
    struct Case { int levels, perStage; bool bonus; std::int32_t want; };
    const Case cases[] = {
        {1, 0, false, 0},  // a single level
        {1, 1, true, 0},   // a single bonus level
        {2, 3, true, 1},   // no whole stage: no bonus level and no stage to pick from
    };
    for (const Case& c : cases) {
        GalleryModule* g = NewModule(Config(c.levels, c.perStage, c.bonus));
        // Unlike UnlockAllLevels, scores submitted one by one switch the running module to random
        // order. No level is advanced here, so the active index is still 0 and the sequence gives
        // 1 % levels: 0 for a single level, 1 for two.
        for (int i = 0; i < c.levels; ++i) g->SubmitScore("level_" + std::to_string(i), 1);
        ASSERT_TRUE(g->PlayingRandomLevels());
        g->IncrementActiveLevel();
        EXPECT_EQ(g->ActiveLevelIndex(), c.want) << c.levels << " levels in stages of " << c.perStage;
        // The cases share one data folder. Without the reset the next module would start with the
        // levels this case passed and its active level.
        g->ResetSettings();
    }
}

TEST_F(Gallery, SetActiveLevelFallsBackToTheSavedIndexClampedToTheLevels) {
    GalleryModule* g = NewModule(Config(5, 2));
    // Jumping to a level moves the progress with it: index 3 in stages of 2 is checkpoint 1.
    g->SetActiveLevel("level_3");
    EXPECT_EQ(g->ActiveLevelIndex(), 3);
    std::int32_t stage = 0, checkpoint = 0;
    g->GetCurrentProgress(stage, checkpoint);
    EXPECT_EQ(checkpoint, 1);
    // An unknown id falls back to the saved index, which is 3 by now, so the active level does not
    // change.
    g->SetActiveLevel("no_such_level");
    EXPECT_EQ(g->ActiveLevelIndex(), 3);

    GalleryModule* smaller = NewModule(Config(2, 2));  // the saved level is gone from the new list
    // The saved index 3 is clamped to 1, the last level of the shorter list. The saved id is
    // rewritten to match, so index and id never name different levels.
    EXPECT_EQ(smaller->ActiveLevelIndex(), 1);
    EXPECT_EQ(smaller->Data().activeLevelID, "level_1");
}

// ---- the grid of cards ----

class GalleryGrid : public Gallery {
protected:
    // A gallery menu made in code: a scroll view over a grid, a highlight, a play button
    // and a card template (background, icon, score text, lock, button).
    GalleryModule* NewMenu(GalleryConfiguration* config) {
        eng::SceneObject* root = e->CreateObject("GalleryMenu");
        root->SetActive(false);  // the module is created once its fields are set
        root->AddComponent<eng::ui::UiRect>();
        root->AddComponent<eng::ui::Canvas>();
        eng::SceneObject* grid = Child(root, "Grid");
        auto* layout = grid->AddComponent<eng::ui::GridLayout>();
        auto* scroll = root->AddComponent<eng::ui::ScrollView>();
        scroll->content = eng::Ref<eng::ui::UiRect>(eng::ui::RectOf(*grid));
        eng::SceneObject* highlight = Child(grid, "Highlight");
        // The highlight is a child of the grid and would otherwise take up a cell like a card.
        // Left out of the layout, it can be put at the selected card's local position.
        highlight->AddComponent<eng::ui::LayoutElement>()->ignoreLayout = true;
        eng::SceneObject* play = Child(root, "Play");
        play->AddComponent<eng::ui::Image>();
        auto* playButton = play->AddComponent<eng::ui::Button>();

        eng::SceneObject* card = Child(root, "Card");
        card->AddComponent<eng::ui::Image>();
        card->AddComponent<eng::ui::Button>();
        auto* item = card->AddComponent<GalleryItem>();
        item->m_background = eng::Ref<eng::ui::Image>(card->GetComponent<eng::ui::Image>());
        item->icon = eng::Ref<eng::ui::Image>(Child(card, "Icon")->AddComponent<eng::ui::Image>());
        item->highscoreText = eng::Ref<eng::ui::TextLabel>(Child(card, "Score")->AddComponent<eng::ui::TextLabel>());
        item->lockIcon = eng::Ref<eng::SceneObject>(Child(card, "Lock"));
        // The card only serves as a template for the cards in the grid, so it is kept inactive and
        // does not appear as an extra one.
        card->SetActive(false);

        GalleryModule* g = root->AddComponent<GalleryModule>();
        g->galleryItemTemplate = eng::Ref<GalleryItem>(item);
        g->itemsHolder = eng::Ref<eng::ui::GridLayout>(layout);
        g->itemsScrollView = eng::Ref<eng::ui::ScrollView>(scroll);
        g->playButton = eng::Ref<eng::ui::Button>(playButton);
        g->selectedItemHighlight = eng::Ref<eng::ui::UiRect>(eng::ui::RectOf(*highlight));
        root->SetActive(true);
        card->SetActive(false);
        g->SetConfiguration(config);
        return g;
    }
    // Each child gets a UiRect, which NewMenu relies on when it calls RectOf for the grid and the
    // highlight.
    eng::SceneObject* Child(eng::SceneObject* parent, const char* name) {
        eng::SceneObject* o = e->CreateObject(name);
        o->AddComponent<eng::ui::UiRect>();
        o->GetTransform().SetParent(&parent->GetTransform(), false);
        return o;
    }
    static std::string ScoreText(const GalleryItem* i) { return i->highscoreText->Text(); }
};

TEST_F(GalleryGrid, OnTheFirstRunOnlyTheFirstLevelIsPlayable) {
    GalleryModule* g = NewMenu(Config(3));
    g->OnGalleryOpening();
    ASSERT_NE(g->Item(2), nullptr);
    EXPECT_TRUE(g->Item(0)->IsUnlocked());
    EXPECT_EQ(ScoreText(g->Item(0)), GalleryItem::kUnplayedText) << "no score before it is played";
    EXPECT_FALSE(g->Item(0)->lockIcon->ActiveSelf());
    EXPECT_EQ(g->Item(0)->icon->GetColor(), eng::Color::White());
    // A locked card differs from an unlocked, unplayed one in three ways: its text is "Score: -",
    // its lock object is active and its icon is tinted with the locked colour.
    for (int i : {1, 2}) {
        EXPECT_FALSE(g->Item(i)->IsUnlocked());
        EXPECT_EQ(ScoreText(g->Item(i)), "Score: -");
        EXPECT_TRUE(g->Item(i)->lockIcon->ActiveSelf());
        EXPECT_EQ(g->Item(i)->icon->GetColor(), g->LockedItemColor());
    }
    // The active level is selected, highlighted, and its card tinted.
    EXPECT_EQ(g->SelectedItem(), g->Item(0));
    EXPECT_EQ(g->Item(0)->Background()->GetColor(), g->activeItemBackgroundColor);
    EXPECT_EQ(g->Item(1)->Background()->GetColor(), eng::Color::White());
    EXPECT_TRUE(g->selectedItemHighlight->Owner().ActiveSelf());
    EXPECT_EQ(g->selectedItemHighlight->GetTransform().LocalPosition(), g->Item(0)->GetTransform().LocalPosition());
}

TEST_F(GalleryGrid, AFirstScoreUnlocksTheNextCardUnplayed) {
    GalleryModule* g = NewMenu(Config(3));
    g->OnGalleryOpening();
    // The menu is already open, so the submission itself must refresh the cards. One score unlocks
    // one card: level_1 opens and level_2 stays locked.
    g->SubmitScore("level_0", 75);
    EXPECT_EQ(ScoreText(g->Item(0)), "Score: 75%");
    EXPECT_TRUE(g->Item(1)->IsUnlocked());
    EXPECT_EQ(ScoreText(g->Item(1)), GalleryItem::kUnplayedText);
    EXPECT_FALSE(g->Item(2)->IsUnlocked());
    // A played level keeps its score, a win with nothing left of the shield too.
    g->SubmitScore("level_1", 0);
    // A score of 0 is a stored score and must not be treated like the -1 of an unplayed level.
    EXPECT_EQ(ScoreText(g->Item(1)), "Score: 0%");
}

TEST_F(GalleryGrid, PlayHandsAnUnlockedLevelToTheGameAndLocksTheButton) {
    GalleryModule* g = NewMenu(Config(3));
    g->OnGalleryOpening();
    std::vector<std::string> asked;
    bool answer = false;
    // The lambda captures by reference, so setting answer later in the test changes the reply of
    // the handler already added.
    g->OnGalleryPlayButtonClicked.Add(eng::Callback<bool(const GalleryConfiguration::LevelHolder&)>::Lambda(
        [&](const GalleryConfiguration::LevelHolder& l) {
            asked.push_back(l.ID);
            return answer;
        }));
    g->playButton->Press();  // the game says no: the button stays usable
    EXPECT_EQ(asked, std::vector<std::string>{"level_0"});
    EXPECT_TRUE(g->playButton->Interactable());

    g->Item(1)->GetComponent<eng::ui::Button>()->Press();  // a locked card: selected, not played
    EXPECT_EQ(g->SelectedItem(), g->Item(1));
    g->playButton->Press();
    // The handler is not asked about a locked level: the count stays at 1 even though the play
    // button was pressed with that card selected.
    EXPECT_EQ(asked.size(), 1u);

    answer = true;
    g->Item(0)->GetComponent<eng::ui::Button>()->Press();
    g->playButton->Press();
    EXPECT_EQ(asked.size(), 2u);
    // Once the game accepts a level the button locks, so a second press cannot start it twice.
    // Only a refusal leaves it usable, as the first press showed.
    EXPECT_FALSE(g->playButton->Interactable());
    g->OnGalleryOpening();  // opening again makes it usable
    EXPECT_TRUE(g->playButton->Interactable());
}

TEST_F(GalleryGrid, ANewConfigurationRebuildsTheCardsOnTheNextOpening) {
    GalleryModule* g = NewMenu(Config(3));
    g->OnGalleryOpening();
    // The reference becomes empty once its object is destroyed, so it can be checked after the
    // frame, when a raw pointer would dangle.
    eng::Ref<GalleryItem> old(g->Item(0));
    g->SetConfiguration(Config(5));
    e.Frames(1);  // destruction is deferred to the end of the frame
    EXPECT_EQ(old.Get(), nullptr);
    // Setting a configuration only removes the old cards. Item() answers null until
    // OnGalleryOpening builds the new ones.
    EXPECT_EQ(g->Item(0), nullptr);
    g->OnGalleryOpening();
    ASSERT_NE(g->Item(4), nullptr);
    EXPECT_EQ(g->Item(4)->Level().ID, "level_4");
}

}  // namespace
