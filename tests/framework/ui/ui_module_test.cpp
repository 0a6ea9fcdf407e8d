/*
 * Checks the UI module through a fully booted host: showing and hiding slots, button answers, the
 * dialog, the settings, scene fades and screen bindings. Most cases use the Module fixture, which
 * boots a new host with an extra menus screen and counts the shown events. A case typically shows
 * a slot, presses a button directly or taps it on screen, runs simulated frames, and then reads
 * the module, its screens and shared services such as audio and haptics. Cases outside the fixture
 * build their own host because they need other options or a hand-made object tree.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "framework/host/halyard.h"
#include "framework/host/singleton_behaviour.h"
#include "framework/services/audio_module.h"
#include "framework/ui/ui_kit.h"
#include "framework/ui/ui_module.h"
#include "platform/ui/ui_rect.h"
#include "framework/ui/ui_screen.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/sdk/haptics.h"
#include "platform/ui/ui.h"
#include "tests/framework/ui/ui_fixture.h"
#include "tests/support/test_engine.h"

using namespace HalyardNamespace;
using T = UIElementType;

namespace {

// The shipped host and screens, plus a menus screen of the test's own with the shop and
// gallery slots.
const char* kMenusScreen = R"({"name": "TestMenus", "components": [
  {"type": "UiRect", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1], "m_SizeOffset": [0, 0]},
  {"type": "Canvas", "m_DrawOrder": 30},
  {"type": "UIScreen", "uiElements": [{"m_type": "ShopMenu", "m_navigationHandler": "#shopGroup"},
                                      {"m_type": "GalleryMenu", "m_navigationHandler": "#galleryGroup"}]}],
  "children": [
    {"name": "Shop", "components": [{"type": "UiRect"}, {"type": "CanvasGroup", "id": "shopGroup"}]},
    {"name": "Gallery", "components": [{"type": "UiRect"}, {"type": "CanvasGroup", "id": "galleryGroup"}]}]})";

// Returns the shipped host blueprint with more entries placed right after the dialog's. The extra
// text must open with a comma to keep the list valid, as in {"blueprint": "UI_Dialog"},
// {"blueprint": "TestMenus"}. The anchor is matched character for character, spacing included; if
// the shipped file no longer holds it, find gives npos and replace throws std::out_of_range, so
// the case fails instead of running without the extra screens.
std::string HostWith(const std::string& extraScreens) {
    std::ifstream in(std::string(SF_ASSETS_DIR) + "/blueprints/Halyard.json");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    const std::string anchor = R"({"blueprint": "UI_Dialog"})";
    s.replace(s.find(anchor), anchor.size(), anchor + extraScreens);
    return s;
}

uitest::UiHost::Options WithMenus() {
    uitest::UiHost::Options o;
    o.halyardJson = HostWith(R"(, {"blueprint": "TestMenus"})");
    // The key becomes the file name, so it must match the blueprint name added to the host above.
    o.blueprints["TestMenus"] = kMenusScreen;
    return o;
}

// Gives each case a booted host and a record of the slots shown. Members are initialised in the
// order declared, so host has to stay above ui, which refers into it. The subscription is made
// after boot; anything shown during start-up is therefore not counted.
struct Module : ::testing::Test {
    uitest::UiHost host{WithMenus()};
    UIModule& ui = host.UI();
    int shown = 0;
    std::vector<T> shownTypes;
    void SetUp() override {
        ui.OnUIElementShown += eng::Callback<void(T)>::Lambda([this](T t) {
            ++shown;
            shownTypes.push_back(t);
        });
    }
    // Button clicks play one-shot sources: the count of those playing tells the clicks.
    static int PlayingSources() {
        // Walks the object trees of both the active and the persistent scene, since a source may
        // live in either. The total includes whatever else is playing, so cases compare it with a
        // count taken just before the press and do not expect a fixed number.
        int n = 0;
        // A lambda cannot name itself, so it receives itself as its first argument in order to
        // recurse.
        auto walk = [&](auto& self, const eng::SceneObject& o) -> void {
            if (auto* s = o.GetComponent<eng::AudioSource>(); s && s->IsPlaying()) ++n;
            for (const auto& c : o.Children()) self(self, *c);
        };
        for (eng::Scene* sc : {eng::Engine::Current()->ActiveScene(), eng::Engine::Current()->PersistentScene()})
            for (const auto& r : sc->Roots()) walk(walk, *r);
        return n;
    }
};

}  // namespace

// Covers the state straight after boot, before anything is shown: each slot can be found, yet both
// its handler's object and its canvas object are inactive. The assertions on pointers stop the
// case early because the lines after them dereference the result.
TEST_F(Module, EveryShippedScreenRegistersItsSlotsHiddenWithTheirCanvasesOff) {
    for (T t : {T::MainMenu, T::Dialog, T::TopRestartButton, T::TopSkipLevelButton, T::ShopMenu, T::GalleryMenu}) {
        UIElement* e = ui.FindElement(t);
        ASSERT_NE(e, nullptr) << static_cast<int>(t);
        EXPECT_FALSE(ui.IsVisible(t));
        EXPECT_FALSE(e->NavigationHandler()->Owner().ActiveSelf());
        ASSERT_NE(e->CanvasHolder(), nullptr);
        EXPECT_FALSE(e->CanvasHolder()->Canvas->Owner().ActiveSelf());
    }
    // No screen of this host fills this slot, which lets the next case use it as the unknown one.
    EXPECT_EQ(ui.FindElement(T::FeverFeedback), nullptr);
    EXPECT_NE(ui.Screen<MainMenuScreen>()->startLevelButton, nullptr) << "screens bind the module's fields";
    EXPECT_NE(ui.Screen<MainMenuScreen>()->settingsPanel, nullptr);
    EXPECT_NE(ui.Screen<DialogScreen>()->dialogLabel, nullptr);
    EXPECT_NE(ui.Screen<TopBarScreen>()->topSkipLevelButton, nullptr);
    EXPECT_FALSE(ui.fadeOverlay.IsVisible());
}

// Show and Hide must both tolerate a slot without an element; the event counter proves that Show
// returns before raising anything.
TEST_F(Module, ShowingAnUnknownSlotDoesNothingAndRaisesNothing) {
    ui.Show(T::FeverFeedback);
    ui.Hide(T::FeverFeedback);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(ui.IsVisible(T::FeverFeedback));
}

TEST_F(Module, ADelayedShowRaisesItsEventWhenItHappensAndCannotBeCancelled) {
    // The arguments are the duration and then the delay. At 60 frames a second the delay of 1 s
    // ends after 60 frames, so the checks fall on either side of it, at 55 and 65 frames.
    ui.Show(T::MainMenu, -0.25f, 1.0f);
    ui.Hide(T::MainMenu);  // an immediate hide of the same slot does not cancel it
    host.Frames(55);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(ui.IsVisible(T::MainMenu));
    host.Frames(10);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ui.IsVisible(T::MainMenu));
}

// Visibility and activity change at different moments. The hide starts 3 s after the show, and
// IsVisible turns false right then, but the object stays active until the animation ends at 3.5 s.
// The checks fall at 2.9, 3.1, 3.4 and 3.55 s, the last two on either side of that end.
TEST_F(Module, AutoHideHidesWithTheSameDurationAfterItsSeconds) {
    ui.Show(T::Dialog, 0.5f, 0, 3.0f);
    EXPECT_TRUE(ui.IsVisible(T::Dialog));
    host.Seconds(2.9f);
    EXPECT_TRUE(ui.IsVisible(T::Dialog));
    host.Seconds(0.2f);
    EXPECT_FALSE(ui.IsVisible(T::Dialog));
    eng::SceneObject& dialog = ui.FindElement(T::Dialog)->NavigationHandler()->Owner();
    host.Seconds(0.3f);
    EXPECT_TRUE(dialog.ActiveSelf()) << "the hide lasts the show's 0.5 s";
    host.Seconds(0.15f);
    EXPECT_FALSE(dialog.ActiveSelf());
}

TEST_F(Module, ClosingTheLevelCarriesOutAPendingDelayedShowAtOnce) {
    ui.Show(T::TopRestartButton, -0.25f, 5.0f);
    host.Frames(2);
    // No frame runs between this call and the checks, so the pending show has to be carried out
    // inside the call. Only two frames of its 5 s delay have passed, and it still raises its event
    // exactly once.
    SingletonBehaviour<>::TriggerLevelClosed();
    EXPECT_TRUE(ui.IsVisible(T::TopRestartButton));
    EXPECT_EQ(shown, 1);
}

TEST_F(Module, ShowingTheMainMenuAgainReEnablesItsButtonsClosesTheSettingsAndRaisesAgain) {
    ui.Show(T::MainMenu, 0);
    // The answer true accepts the click, and accepting locks the menu's buttons, the shop button
    // included. Without this subscriber the press would leave them enabled and the second show
    // would have nothing to restore.
    ui.StartLevelButtonClicked += eng::Callback<bool()>::Lambda([] { return true; });
    ui.Screen<MainMenuScreen>()->startLevelButton->Press();
    EXPECT_FALSE(ui.Screen<MainMenuScreen>()->startLevelButton->Interactable());
    EXPECT_FALSE(ui.Screen<MainMenuScreen>()->shopButton->Interactable());
    ui.Screen<MainMenuScreen>()->settingsButton->Press();
    EXPECT_TRUE(ui.SettingsPanelVisible());
    // Gives the settings panel time to open, so that the zero alpha checked below has to come from
    // the second show.
    host.Seconds(0.5f);
    // The slot is already visible here. Showing it again still resets the menu and raises the
    // event, which is why the count ends at 2.
    ui.Show(T::MainMenu, 0);
    EXPECT_TRUE(ui.Screen<MainMenuScreen>()->startLevelButton->Interactable());
    EXPECT_TRUE(ui.Screen<MainMenuScreen>()->galleryButton->Interactable());
    EXPECT_FALSE(ui.SettingsPanelVisible());
    host.Frames(1);
    auto* group = ui.Screen<MainMenuScreen>()->settingsPanel->GetComponent<eng::ui::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->Alpha(), 0) << "closed without animation";
    EXPECT_FALSE(group->BlocksRaycasts());
    EXPECT_EQ(shown, 2);
}

TEST_F(Module, AClickWithNoSubscriberOrAFalseAnswerChangesNothingAndPlaysNoSound) {
    ui.Show(T::MainMenu, 0);
    ui.Show(T::TopRestartButton, 0);
    ui.Show(T::TopSkipLevelButton, 0);
    // Pairs each button with the event it asks, so that one loop can put all three through the
    // same two refusals.
    struct Case {
        const char* name;
        UIModule::ButtonClickDelegate* event;
        eng::ui::Button* button;
    };
    const Case cases[] = {{"start", &ui.StartLevelButtonClicked, ui.Screen<MainMenuScreen>()->startLevelButton.Get()},
                          {"top restart", &ui.RestartLevelButtonClicked, ui.Screen<TopBarScreen>()->topRestartLevelButton.Get()},
                          {"top skip", &ui.SkipLevelButtonClicked, ui.Screen<TopBarScreen>()->topSkipLevelButton.Get()}};
    for (const Case& c : cases) {
        // Read anew for each case, so that a sound left over from an earlier one cannot spoil the
        // comparison.
        const int playing = PlayingSources();
        c.button->Press();  // no subscriber
        *c.event += eng::Callback<bool()>::Lambda([] { return false; });
        c.button->Press();  // a refusal
        EXPECT_TRUE(c.button->Interactable()) << c.name;
        // The neighbouring buttons are checked as well, because an accepted click can lock more
        // than the button pressed.
        EXPECT_TRUE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable()) << c.name;
        EXPECT_TRUE(ui.Screen<MainMenuScreen>()->startLevelButton->Interactable()) << c.name;
        EXPECT_EQ(PlayingSources(), playing) << c.name << ": no click sound";
    }
}

// Two presses pin the rule down. With the answers true, false the button stays enabled, so a
// single true is not enough. With true, false, true it locks, so one false is no veto either. What
// decides is the answer of the subscriber added last.
TEST_F(Module, WithSeveralSubscribersTheLastAnswerCounts) {
    ui.Show(T::TopRestartButton, 0);
    ui.RestartLevelButtonClicked += eng::Callback<bool()>::Lambda([] { return true; });
    ui.RestartLevelButtonClicked += eng::Callback<bool()>::Lambda([] { return false; });
    ui.Screen<TopBarScreen>()->topRestartLevelButton->Press();
    EXPECT_TRUE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
    ui.RestartLevelButtonClicked += eng::Callback<bool()>::Lambda([] { return true; });
    ui.Screen<TopBarScreen>()->topRestartLevelButton->Press();
    EXPECT_FALSE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
}

TEST_F(Module, ASubscriberThatThrowsIsLoggedAndReadAsARefusal) {
    ui.Show(T::TopRestartButton, 0);
    // Capturing starts before the press so that the logged exception is counted. The exception
    // must not escape Press, or the case would end there.
    eng::LogCapture log;
    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit a bool callback.
    ui.RestartLevelButtonClicked += eng::Callback<bool()>::Lambda([]() -> bool { throw std::runtime_error("boom"); });
    ui.Screen<TopBarScreen>()->topRestartLevelButton->Press();
    EXPECT_TRUE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
    EXPECT_EQ(log.Count(eng::LogLevel::Exception), 1);
}

// Accepting a skip locks the restart button too, although only skip was pressed. The lock lasts 2
// s, or 120 frames: the checks at 1.9 s (114 frames) and 2.1 s (126 frames) fall on either side of
// its end, and the buttons come back without another show.
TEST_F(Module, SkippingLocksBothTopButtonsForTwoSeconds) {
    ui.Show(T::TopRestartButton, 0);
    ui.Show(T::TopSkipLevelButton, 0);
    ui.SkipLevelButtonClicked += eng::Callback<bool()>::Lambda([] { return true; });
    const int playing = PlayingSources();
    ui.Screen<TopBarScreen>()->topSkipLevelButton->Press();
    EXPECT_FALSE(ui.Screen<TopBarScreen>()->topSkipLevelButton->Interactable());
    EXPECT_FALSE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
    EXPECT_EQ(PlayingSources(), playing + 1) << "one click";
    host.Seconds(1.9f);
    EXPECT_FALSE(ui.Screen<TopBarScreen>()->topSkipLevelButton->Interactable());
    host.Seconds(0.2f);
    EXPECT_TRUE(ui.Screen<TopBarScreen>()->topSkipLevelButton->Interactable());
    EXPECT_TRUE(ui.Screen<TopBarScreen>()->topRestartLevelButton->Interactable());
}

TEST_F(Module, TheDialogsYesRunsOnceEvenWhenPressedTwice) {
    int yes = 0, no = 0;
    ui.ShowDialog("Leave the level?", [&] { ++yes; }, [&] { ++no; });
    EXPECT_EQ(ui.Screen<DialogScreen>()->dialogLabel->Text(), "Leave the level?");
    host.Seconds(0.3f);
    ui.Screen<DialogScreen>()->dialogYesButton->Press();
    // Counted after the first press, so only a sound from the second could change it. No frame
    // runs between the two presses, which keeps the hide begun by the first one still under way.
    const int playing = PlayingSources();
    ui.Screen<DialogScreen>()->dialogYesButton->Press();  // during the hide animation: the dialog no longer counts as visible
    EXPECT_EQ(PlayingSources(), playing) << "the second press plays no click";
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 0);
    EXPECT_FALSE(ui.IsVisible(T::Dialog));
    // Asks again while the previous hide is unfinished. Answering no must neither run this yes
    // action nor the earlier one, so the count stays at 1.
    ui.ShowDialog("Again?", [&] { ++yes; });
    ui.Screen<DialogScreen>()->dialogNoButton->Press();  // no "no" action: only the dialog closes
    EXPECT_EQ(yes, 1);
    EXPECT_FALSE(ui.IsVisible(T::Dialog));
}

// The actions belong to one ShowDialog call. Hiding drops them, so a later plain Show brings up a
// dialog whose yes button has nothing to run.
TEST_F(Module, HidingTheDialogForgetsItsActions) {
    int yes = 0;
    ui.ShowDialog("?", [&] { ++yes; });
    ui.Hide(T::Dialog, 0);
    ui.Show(T::Dialog, 0);
    ui.Screen<DialogScreen>()->dialogYesButton->Press();
    EXPECT_EQ(yes, 0);
}

TEST_F(Module, TheDialogsSafeAnswerIsTheGreenButtonAndItsQuestionTitleSized) {
    DialogScreen& dialog = *ui.Screen<DialogScreen>();
    EXPECT_EQ(dialog.dialogNoButton->GetComponent<eng::ui::Image>()->GetColor(), ui_style::kPositive);
    EXPECT_NE(dialog.dialogYesButton->GetComponent<eng::ui::Image>()->GetColor(), ui_style::kPositive);
    EXPECT_EQ(dialog.dialogYesText->GetColor(), palette::kDanger) << "a plain button with a red label";
    EXPECT_EQ(dialog.dialogLabel->FontSize(), ui_style::kHeadingSize) << "the card's title size";
    // Custom labels are set before the question is asked, so ShowDialog has to leave them alone.
    // It is the hide that puts YES and NO back, here at once because its duration is 0.
    ui.SetDialogButtonLabels("QUIT", "KEEP PLAYING");
    ui.ShowDialog("Quit the battle?", [] {});
    EXPECT_EQ(dialog.dialogYesText->Text(), "QUIT");
    EXPECT_EQ(dialog.dialogNoText->Text(), "KEEP PLAYING");
    ui.Hide(T::Dialog, 0);
    EXPECT_EQ(dialog.dialogYesText->Text(), "YES") << "the labels were for that one question";
    EXPECT_EQ(dialog.dialogNoText->Text(), "NO");
}

TEST_F(Module, TheSettingsTogglesFlipTheStoredSettingsAndDimWhenOff) {
    ui.Show(T::MainMenu, 0);
    const bool vibration = sdk::Haptics::VibrationEnabled();
    const bool sound = Halyard::Audio()->AudioEnabled();
    // A press flips the stored value instead of setting it, so the expectations below hold only if
    // both settings start switched on.
    ASSERT_TRUE(vibration && sound);
    auto* soundImage = ui.Screen<MainMenuScreen>()->settingsSoundButton->GetComponent<eng::ui::Image>();
    EXPECT_EQ(soundImage->GetColor(), ToggleColor(true));
    ui.Screen<MainMenuScreen>()->settingsSoundButton->Press();
    ui.Screen<MainMenuScreen>()->settingsVibrationButton->Press();
    EXPECT_FALSE(Halyard::Audio()->AudioEnabled());
    EXPECT_FALSE(sdk::Haptics::VibrationEnabled());
    // Written out as numbers, not taken from ToggleColor, so a change to that function's dimmed
    // colour shows up here. Alpha is lowered along with the three colour channels.
    EXPECT_EQ(soundImage->GetColor(), (eng::Color{0.785f, 0.785f, 0.785f, 0.785f}));
    EXPECT_EQ(ui.Screen<MainMenuScreen>()->settingsSoundIcon->GetSprite(), ui.Screen<MainMenuScreen>()->soundOffSprite.Get());
    EXPECT_EQ(ui.Screen<MainMenuScreen>()->settingsSoundStateText->Text(), "OFF");
    EXPECT_EQ(ui.Screen<MainMenuScreen>()->settingsVibrationStateText->Text(), "OFF");
    // The second press has to restore the stored value, the colour and the state text together.
    ui.Screen<MainMenuScreen>()->settingsSoundButton->Press();
    EXPECT_TRUE(Halyard::Audio()->AudioEnabled());
    EXPECT_EQ(soundImage->GetColor(), ToggleColor(true));
    EXPECT_EQ(ui.Screen<MainMenuScreen>()->settingsSoundStateText->Text(), "ON");
}

TEST_F(Module, CoinPillsKeepTheirNumberBesideTheCoinAndTheLevelSitsOnTheScreensMiddle) {
    ui.Show(T::MainMenu, 0);
    ui.Show(T::TotalCoinsText, 0);
    ui.Show(T::TopCurrentLevelText, 0);
    ui.SetTotalCoins(12345, false);
    host.Frames(1);
    // The rectangles below are compared in screen pixels, so the layout must already reflect the
    // new coin text.
    eng::ui::UiSystem::RefreshLayout();
    struct Pill {
        const char* name;
        const eng::ui::TextLabel* count;
    };
    for (const Pill& p : {Pill{"HUD", ui.Screen<CoinCounterScreen>()->totalCoinsText.Get()},
                          Pill{"main menu", ui.Screen<MainMenuScreen>()->mainMenuCoinsText.Get()}}) {
        SCOPED_TRACE(p.name);
        const eng::Rect text = eng::ui::RectOf(p.count->Owner())->ScreenRect();
        // The coin is looked up by name next to the label, under the same parent. Renaming that
        // object in either screen breaks this lookup.
        const eng::Rect icon = eng::ui::RectOf(p.count->GetTransform().Parent()->Find("Icon")->Owner())->ScreenRect();
        EXPECT_EQ(static_cast<int>(p.count->Alignment()), 3) << "the number starts at its left";
        EXPECT_GE(text.x - icon.XMax(), 0.0f) << "clear of the coin";
        // The allowed gap grows with the label's height, so one rule fits pills of different
        // sizes: a label 120 high may sit up to 24 pixels from the coin, one 60 high up to 12.
        EXPECT_LE(text.x - icon.XMax(), 24.0f * text.height / 120) << "and close beside it";
    }
    const eng::Rect level = eng::ui::RectOf(ui.Screen<HudScreen>()->topCurrentLevelText->Owner())->ScreenRect();
    // Compares centres with a tolerance of one pixel; on a screen 1080 wide the middle is 540.
    EXPECT_NEAR(level.x + level.width * 0.5f, eng::Screen::Width() * 0.5f, 1.0f);
}

TEST_F(Module, OpeningTheShopOrGalleryMenuSendsOpenMenuWithTheMenuName) {
    ui.Show(T::ShopMenu, 0);
    ui.Show(T::GalleryMenu, 0);
    std::vector<std::string> menus;
    // Reads the host's in-memory sink, which exists only because these options name no sink of
    // their own. Other events are passed over, so the case depends just on the open_menu ones and
    // on their order.
    for (const auto& e : host.analytics->Events())
        if (e.name == "open_menu")
            if (const auto* v = e.Find("menu")) menus.push_back(std::get<std::string>(*v));
    EXPECT_EQ(menus, (std::vector<std::string>{"shop", "gallery"}));
}

TEST_F(Module, FadeToSceneClosesTheLevelBehindTheOverlayBeforeTheLoad) {
    // Records when the level closed and which scene was active at that moment. The time starts at
    // -1, so a negative value means that the close has not happened yet.
    struct Probe : SingletonBehaviour<Probe> {
        double closedAt = -1;
        std::string sceneAtClose;
        void OnLevelClosed() override {
            closedAt = eng::Time::Realtime();
            sceneAtClose = eng::Scenes::Active()->Name();
        }
    };
    eng::SceneObject* o = eng::CreateObject("Probe");
    Probe* probe = o->AddComponent<Probe>();
    // The probe is read after the scene change, so its object has to survive the load; otherwise
    // the pointer would refer to a destroyed component.
    eng::KeepAcrossLoads(o);
    const double start = eng::Time::Realtime();
    ui.FadeToScene(1, -0.5f);  // a negative duration reads as its absolute value
    EXPECT_TRUE(ui.fadeOverlay.IsVisible());
    // The fade takes 0.5 s. At its end the level must still be open; the close and the load both
    // follow within the next 0.1 s.
    host.Seconds(0.5f);
    EXPECT_LT(probe->closedAt, 0);
    host.Seconds(0.1f);
    ASSERT_GT(probe->closedAt, 0);
    // The close is expected 0.52 s after the start, slightly later than the fade itself. Time
    // advances in steps of 1/60 s, so one frame either way is accepted, roughly 0.503 to 0.537 s.
    EXPECT_NEAR(probe->closedAt - start, 0.52, 1.0 / 60 + 1e-6);
    // First is still active at the close, which proves that the level closes before the load and
    // not after it.
    EXPECT_EQ(probe->sceneAtClose, "First");
    EXPECT_EQ(eng::Scenes::Active()->Name(), "Second");
    EXPECT_FALSE(ui.fadeOverlay.IsVisible());
    EXPECT_NE(ui.Camera(), nullptr) << "the new scene's main camera";
}

TEST_F(Module, FadeInSequenceFadesInAQuarterSecondAndEndsAfterItsDuration) {
    // Starts from a fully opaque overlay, because fading in means taking its alpha from 1 down to
    // 0.
    ui.FadeOut(0);
    // The cast is unchecked, so the overlay's handler has to be a CanvasGroup.
    auto* group = static_cast<eng::ui::CanvasGroup*>(ui.fadeOverlay.NavigationHandler());
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
    // The 2 s are the length of the whole sequence, not of the fade. After 0.3 s the overlay is
    // already clear while the routine still runs; after 2.1 s it has ended.
    eng::RoutineHandle h = ui.StartRoutine(ui.FadeInSequence(2));
    host.Seconds(0.3f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0);
    EXPECT_TRUE(h.IsRunning());
    host.Seconds(1.8f);
    EXPECT_FALSE(h.IsRunning());
}

TEST(UIModuleRegistry, ElementsWithoutAHandlerAreDroppedAndTheLastTakesTheirPlace) {
    uitest::UiHost host;
    eng::SceneObject* root = eng::CreateObject("Registry");
    // The root stays inactive while it is put together, so the module does not start up on an
    // empty list. Activating it further down is what makes it process uiElements.
    root->SetActive(false);
    auto* canvas = eng::CreateObject("Canvas");
    canvas->GetTransform().SetParent(&root->GetTransform());
    canvas->AddComponent<eng::ui::Canvas>();
    auto* b = eng::CreateObject("B");
    b->GetTransform().SetParent(&canvas->GetTransform());
    auto* c = eng::CreateObject("C");
    c->GetTransform().SetParent(&canvas->GetTransform());
    auto* ui = root->AddComponent<UIModule>();
    // The first element has no handler. Dropping it moves the last one into its place, so
    // SwipeTutorial, MainMenu, Dialog becomes Dialog, MainMenu. The original order is not kept,
    // and code must not rely on an element's index.
    ui->uiElements = {UIElement(T::SwipeTutorial, nullptr), UIElement(T::MainMenu, b->AddComponent<eng::ui::CanvasGroup>()),
                      UIElement(T::Dialog, c->AddComponent<eng::ui::CanvasGroup>())};
    root->SetActive(true);
    ASSERT_EQ(ui->Elements().size(), 2u);
    EXPECT_EQ(ui->Elements()[0].Type(), T::Dialog);
    EXPECT_EQ(ui->Elements()[1].Type(), T::MainMenu);
    EXPECT_EQ(ui->FindElement(T::SwipeTutorial), nullptr);
    // FindElement returns a pointer into the module's own list, not to a copy.
    EXPECT_EQ(ui->FindElement(T::Dialog), &ui->Elements()[0]);
}

TEST(UIScreenBindings, ABindingToAFieldTheModuleLacksIsOneErrorNamingScreenAndField) {
    uitest::UiHost host;
    eng::SceneObject* screens = eng::CreateObject("Screens");
    auto* screen = eng::CreateObject("UI_Broken");
    screen->GetTransform().SetParent(&screens->GetTransform());
    auto* s = screen->AddComponent<UIScreen>();
    auto* button = screen->AddComponent<eng::ui::Button>();
    // Any component takes bindings that name its type: here the dialog's controller.
    s->bindings.push_back({"DialogScreen", "noSuchField", eng::Ref<eng::Object>(button), {}});
    // Each binding takes a different path: an unknown field, a component of the wrong type, an
    // object whose Button is looked up, and an empty type name that is skipped.
    s->bindings.push_back({"DialogScreen", "dialogLabel", eng::Ref<eng::Object>(button), {}});  // a button is no label
    s->bindings.push_back({"DialogScreen", "dialogYesButton", eng::Ref<eng::Object>(screen), {}});
    s->bindings.push_back({"", "dialogNoButton", eng::Ref<eng::Object>(screen), {}});  // another module's: not applied here
    DialogScreen& dialog = *host.UI().Screen<DialogScreen>();
    // Capturing starts once the host has booted, so messages from start-up do not count.
    eng::LogCapture log;
    // Of the four bindings only the third is applied, which matches the 1. The two errors come
    // from the missing field and the mismatched label; the skipped binding logs nothing.
    EXPECT_EQ(ApplyScreenBindings(dialog, *screens, "DialogScreen"), 1);
    EXPECT_EQ(dialog.dialogYesButton.Get(), button) << "an object reference finds its component of the field's type";
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 2);
    EXPECT_TRUE(log.ContainsSubstring("UIScreen 'UI_Broken': DialogScreen has no reference field 'noSuchField'"));
}

// Both hosts share one data folder, the only thing carried from the first to the second, as each
// gets new assets. The inner block matters: it destroys the first host, and with it the
// process-wide engine state, before the second one boots.
TEST(UIModuleSettings, TheSoundAndVibrationChoicesSurviveARestart) {
    const auto data = sftest::TempDir("ui-restart");
    uitest::UiHost::Options o;
    o.dataDir = data;
    {
        uitest::UiHost host(o);
        host.UI().Show(T::MainMenu, 0);
        host.UI().Screen<MainMenuScreen>()->settingsSoundButton->Press();
        host.UI().Screen<MainMenuScreen>()->settingsVibrationButton->Press();
    }
    uitest::UiHost host(o);
    EXPECT_FALSE(Halyard::Audio()->AudioEnabled());
    EXPECT_FALSE(sdk::Haptics::VibrationEnabled());
    // The main menu is never shown in this second host, so the dimmed look must already have been
    // applied during start-up.
    EXPECT_EQ(host.UI().Screen<MainMenuScreen>()->settingsSoundButton->GetComponent<eng::ui::Image>()->GetColor(), ToggleColor(false));
    EXPECT_EQ(host.UI().Screen<MainMenuScreen>()->settingsVibrationIcon->GetSprite(), host.UI().Screen<MainMenuScreen>()->vibrationOffSprite.Get());
}

TEST_F(Module, HideAllMenusLeavesTheHudAndHideAllUIElementsHidesEverything) {
    // Mixes two menus with two slots that HideAllMenus must leave alone, a top bar button and a
    // loading bar.
    for (T t : {T::MainMenu, T::Dialog, T::TopRestartButton, T::LoadingBar2}) ui.Show(t, 0);
    ui.HideAllMenus(0);
    EXPECT_FALSE(ui.IsVisible(T::MainMenu));
    EXPECT_FALSE(ui.IsVisible(T::Dialog));
    EXPECT_TRUE(ui.IsVisible(T::TopRestartButton));
    EXPECT_TRUE(ui.IsVisible(T::LoadingBar2));
    ui.HideAllUIElements(0);
    // Goes through every registered element, including those this case never showed.
    for (const UIElement& e : ui.Elements()) EXPECT_FALSE(e.IsVisible()) << static_cast<int>(e.Type());
}

TEST_F(Module, ThePlayButtonTakesARealTouchWhenTheGameAccepts) {
    ui.Show(T::MainMenu, 0);
    int asked = 0;
    // Counts the question and accepts it in one expression: the incremented count is always above
    // zero.
    ui.StartLevelButtonClicked += eng::Callback<bool()>::Lambda([&] { return ++asked > 0; });
    // Lets the newly shown menu settle for two frames before a point on it is tapped.
    host.Frames(2);
    // Unlike Press, a tap goes through the input system at a screen position, so it also shows
    // that nothing lies over the button and catches the touch.
    host.Tap(uitest::UiHost::CentreOf(*ui.Screen<MainMenuScreen>()->startLevelButton));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(ui.Screen<MainMenuScreen>()->startLevelButton->Interactable());
    host.Tap(uitest::UiHost::CentreOf(*ui.Screen<MainMenuScreen>()->startLevelButton));
    EXPECT_EQ(asked, 1) << "a second tap on the locked button asks nothing";
}

TEST(UIModuleShop, WithAShopSceneTheShopButtonRemembersWhereItCameFromAndFadesThere) {
    std::ifstream in(std::string(SF_ASSETS_DIR) + "/data/ShopConfiguration.json");
    nlohmann::json config = nlohmann::json::parse(in);
    // Changes a single field of the shipped configuration, and the value must name a scene from
    // the host's build list.
    config["fields"]["m_shopScene"] = "First";
    uitest::UiHost::Options o;
    o.dataAssets["ShopConfiguration"] = config.dump();
    uitest::UiHost host(o);
    UIModule& ui = host.UI();
    // Moves off scene 0 first, so that the remembered index of 1 cannot be mistaken for the
    // start-up scene.
    ui.FadeToScene(1);
    host.Seconds(0.6f);
    ASSERT_EQ(eng::Scenes::Active()->Name(), "Second");
    ui.Show(T::MainMenu, 0);
    ui.Screen<MainMenuScreen>()->shopButton->Press();
    // The index is stored and the menu hidden during the press itself, before any frame runs. The
    // scene changes only once the fade has finished, so that is checked 0.6 s later.
    EXPECT_EQ(ui.ShopPrecedingSceneIndex(), 1);
    EXPECT_FALSE(ui.IsVisible(T::MainMenu));
    host.Seconds(0.6f);
    EXPECT_EQ(eng::Scenes::Active()->Name(), "First");
}
