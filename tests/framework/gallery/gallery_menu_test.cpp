// The gallery menu on the shipped screen in a booted host: the cards of the shipped
// "GalleryConfiguration", play and close, and a host without a configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/gallery/gallery_item.h"
#include "framework/gallery/gallery_module.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui.h"
#include "platform/ui/text.h"
#include "tests/framework/ui/ui_fixture.h"

namespace {

using namespace HalyardNamespace;
using T = UIElementType;

// Drives the gallery menu by taps in a booted host and checks the cards, the play and close
// buttons, and what happens when configuration files are unusable. The GalleryMenu fixture opens
// the menu before each of its tests, while the configuration tests build their own hosts because
// the data has to be replaced before start-up. Results are read from the module, the visible
// screens, captured log lines and sounds. For sounds, this helper searches the active and the
// persistent scene from their roots down for a source playing the named clip, so it must be called
// while the clip still runs.
bool Playing(const char* clip) {
    bool found = false;
    auto walk = [&](auto& self, const eng::SceneObject& o) -> void {
        if (auto* s = o.GetComponent<eng::AudioSource>(); s && s->IsPlaying() && s->Clip() && s->Clip()->Name() == clip) found = true;
        for (const auto& c : o.Children()) self(self, *c);
    };
    for (eng::Scene* sc : {eng::Engine::Current()->ActiveScene(), eng::Engine::Current()->PersistentScene()})
        for (const auto& r : sc->Roots()) walk(walk, *r);
    return found;
}

// Boots a host and opens the gallery in it. The module pointer comes from Halyard and is fetched
// only after the first frames; if it is null, the fatal assertion ends SetUp and the test body is
// not run.
struct GalleryMenu : ::testing::Test {
    uitest::UiHost host;
    GalleryModule* gallery = nullptr;
    void SetUp() override {
        host.Frames(2);  // the host configures the gallery before its first frame
        gallery = Halyard::Gallery();
        ASSERT_NE(gallery, nullptr);
        host.UI().Show(T::GalleryMenu, 0);
        host.Frames(1);  // the show clip lets the menu take touches from its first step
    }
};

TEST_F(GalleryMenu, TheShippedLevelsShowAsCardsWithTheFirstOnePlayableAndSelected) {
    ASSERT_GT(gallery->NumberOfLevels(), 1);
    EXPECT_EQ(gallery->CheckpointsPerStage(), 5);
    for (int i = 0; i < gallery->NumberOfLevels(); ++i) {
        GalleryItem* card = gallery->Item(i);
        ASSERT_NE(card, nullptr) << i;
        EXPECT_TRUE(card->Owner().ActiveInTree());
        // Before anything has been won only the card at index 0 is open. Indices start at 0 while
        // the number on the card starts at 1.
        EXPECT_EQ(card->IsUnlocked(), i == 0);
        EXPECT_EQ(card->levelNumberText->Text(), std::to_string(i + 1));
        EXPECT_NE(card->icon->GetSprite(), nullptr) << "the level's badge";
    }
    EXPECT_EQ(gallery->Item(0)->highscoreText->Text(), GalleryItem::kUnplayedText);
    EXPECT_EQ(gallery->SelectedItem(), gallery->Item(0));
}

// Each card says what it is: bonus levels (the last of each stage) wear a ribbon, locked
// ones lie under a veil with a lock at least a third of the card wide, and no card comes
// closer to the panel's edge than the style's spacing.
TEST_F(GalleryMenu, BonusCardsWearARibbonLockedOnesAVeilAndALargeLockAndAllKeepClearOfThePanelsEdge) {
    // The layout is brought up to date first, since everything below compares measured screen
    // rectangles.
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect panel = eng::ui::RectOf(*gallery->itemsScrollView->Owner().Parent())->ScreenRect();
    for (int i = 0; i < gallery->NumberOfLevels(); ++i) {
        SCOPED_TRACE(i);
        GalleryItem* card = gallery->Item(i);
        ASSERT_NE(card->bonusBadge, nullptr);
        // With 5 checkpoints per stage, index 4 gives 5 % 5 = 0 and is a bonus level, while index
        // 5 gives 6 % 5 = 1 and is not.
        const bool bonus = (i + 1) % gallery->CheckpointsPerStage() == 0;
        EXPECT_EQ(card->IsBonus(), bonus);
        EXPECT_EQ(card->bonusBadge->ActiveInTree(), bonus);
        const eng::Rect r = eng::ui::RectOf(card->Owner())->ScreenRect();
        // The left, right and top margins are measured. Screen y grows upwards, so YMax is the top
        // edge.
        EXPECT_GE(r.x - panel.x, 40.0f);
        EXPECT_GE(panel.XMax() - r.XMax(), 40.0f);
        EXPECT_GE(panel.YMax() - r.YMax(), 40.0f);
        EXPECT_EQ(card->lockIcon->ActiveInTree(), !card->IsUnlocked());
        if (card->IsUnlocked()) continue;
        // lockIcon is the veil itself, spread over the whole card; the lock picture is a child of
        // it. Switching this one object on or off therefore shows or hides both.
        const eng::SceneObject& veil = *card->lockIcon;
        EXPECT_NEAR(eng::ui::RectOf(veil)->ScreenRect().width, r.width, 1.0f) << "the veil covers the card";
        const auto* veilImage = veil.GetComponent<eng::ui::Image>();
        ASSERT_NE(veilImage, nullptr);
        EXPECT_GT(veilImage->GetColor().a, 0.5f) << "and dims it";
        // The widest child of the veil is taken as the lock. On a card 300 wide it would have to
        // measure at least 100.
        float lock = 0;
        for (const auto& child : veil.Children()) lock = std::max(lock, eng::ui::RectOf(*child)->ScreenRect().width);
        EXPECT_GE(lock, r.width / 3) << "a lock to see at a glance";
    }
}

TEST_F(GalleryMenu, PlayOnALockedCardIsRefusedAndOnAnUnlockedOneGoesToTheGame) {
    std::vector<std::string> asked;
    // Records the ID of each level the play button asks for, so an empty list proves that a press
    // was refused before reaching the subscribers.
    gallery->OnGalleryPlayButtonClicked += GalleryModule::PlayButtonClickedDelegate::CallbackType::Lambda(
        [&](const GalleryConfiguration::LevelHolder& l) { return asked.push_back(l.ID), true; });
    // Only the first card is unlocked, so this one is locked. A tap selects it all the same; the
    // refusal comes with the play button.
    host.Tap(uitest::UiHost::CentreOf(*gallery->Item(3)));
    EXPECT_EQ(gallery->SelectedItem(), gallery->Item(3));
    // Opened after the card was selected, so that the one haptic warning counted can only come
    // from the play button.
    eng::LogCapture log;
    host.Tap(uitest::UiHost::CentreOf(*gallery->playButton));
    EXPECT_TRUE(asked.empty()) << "nothing is started";
    EXPECT_EQ(log.Count("Haptics: warning"), 1);
    EXPECT_TRUE(Playing("ButtonClickNegative"));

    host.Tap(uitest::UiHost::CentreOf(*gallery->Item(0)));
    host.Tap(uitest::UiHost::CentreOf(*gallery->playButton));
    // Exactly one entry shows that the refused press was not kept and delivered later.
    EXPECT_EQ(asked, std::vector<std::string>{"Level_01"});
    // Once a level has been accepted both buttons stop taking presses, so a second tap can neither
    // start it again nor close the menu on the way to the game.
    EXPECT_FALSE(gallery->playButton->Interactable());
    EXPECT_FALSE(gallery->closeButton->Interactable());
}

TEST_F(GalleryMenu, CloseHidesTheGalleryAndShowsTheMainMenuAfterAQuarterSecond) {
    host.Tap(uitest::UiHost::CentreOf(*gallery->closeButton));
    EXPECT_FALSE(host.UI().IsVisible(T::GalleryMenu));
    EXPECT_FALSE(host.UI().IsVisible(T::MainMenu));
    // The main menu is still hidden right after the tap. Waiting 0.3 s passes the quarter second
    // with 0.05 s to spare.
    host.Seconds(0.3f);
    EXPECT_TRUE(host.UI().IsVisible(T::MainMenu));
}

TEST(GalleryMenuWithoutConfiguration, OpeningLogsTheErrorAndShowsTheMainMenuAtOnce) {
    uitest::UiHost::Options o;
    o.dataAssets["GalleryConfiguration"] = R"({"type": "AdsConfiguration", "fields": {}})";  // no gallery configuration by that name
    uitest::UiHost host(o);
    host.Frames(2);
    eng::LogCapture log;
    // No frame runs between this call and the checks, so the error, the closing and the change to
    // the main menu must all happen inside Show, without the delay that the close button has.
    host.UI().Show(T::GalleryMenu, 0);
    EXPECT_EQ(log.Count("Call SetConfiguration before displaying the Gallery!"), 1);
    EXPECT_FALSE(host.UI().IsVisible(T::GalleryMenu));
    EXPECT_TRUE(host.UI().IsVisible(T::MainMenu)) << "at once";
}

// The host's configurations come from shipped files: one that is missing, empty or of another
// type is said once at start-up, naming the file, and its module stays unconfigured.
TEST(HostConfigurations, AMissingOrUnusableConfigurationFileIsOneLineNamingIt) {
    // One broken data file: the asset it replaces, its content, and a part of the error line that
    // must be logged.
    struct Case {
        const char* asset;
        const char* json;
        const char* said;
    };
    // The two bad indices lie on either side of the range 0 to 9999. 2000000000 still fits a
    // 32-bit int, so it is the range check that has to refuse it and not a failed number
    // conversion. Errors inside a list name the entry too, as in m_levels[0].Index.
    const Case cases[] = {
        {"GalleryConfiguration", "", "GalleryConfiguration.json: missing; GalleryConfiguration is not configured"},
        {"GalleryConfiguration", R"({"type": "GalleryConfiguration", "fields": {"m_levels": []}})",
         "GalleryConfiguration.json: object 'GalleryConfiguration': field 'm_levels': a gallery needs at least one level"},
        {"GalleryConfiguration", R"({"type": "GalleryConfiguration", "fields": {"m_levels": [{"ID": "L", "Index": -1}]}})",
         "GalleryConfiguration.json: object 'GalleryConfiguration': field 'm_levels[0].Index': -1 is out of range [0, 9999]"},
        {"GalleryConfiguration", R"({"type": "GalleryConfiguration", "fields": {"m_levels": [{"ID": "L", "Index": 2000000000}]}})",
         "field 'm_levels[0].Index': 2000000000 is out of range [0, 9999]"},
        {"GalleryConfiguration", R"({"type": "AdsConfiguration", "fields": {}})", "GalleryConfiguration.json: not a GalleryConfiguration"},
        {"ShopConfiguration", "", "ShopConfiguration.json: missing; ShopConfiguration is not configured"},
    };
    for (const Case& c : cases) {
        uitest::UiHost::Options o;
        o.dataAssets[c.asset] = c.json;
        // The capture has to exist before the host is built, because the configurations are read
        // while it starts up.
        eng::LogCapture log;
        uitest::UiHost host(o);
        host.Frames(2);
        // Exactly one line at error level: a bad file must not set off further errors from the
        // module left without its configuration.
        EXPECT_EQ(log.Count(eng::LogLevel::Error), 1) << c.said;
        EXPECT_TRUE(log.ContainsSubstring(c.said)) << c.said << "\n got: " << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }
}

}  // namespace
