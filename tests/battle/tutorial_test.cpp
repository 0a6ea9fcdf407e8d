// The first battle's lessons on the real Battle scene: the hand shows the drag until the
// player throws into the AI's half, then the rings line stands over the first weapon until
// a capsule of the player's takes one; each is kept learnt in the preferences and never
// shows again. A player who does as the hand shows wins the first level, and the lessons
// leave a battle exactly as it plays without them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "battle/autoplay/autoplay.h"
#include "battle/battle_tutorials.h"
#include "battle/force_shield.h"
#include "battle/throwing/player_shoot.h"
#include "battle/throwing/weapon.h"
#include "framework/host/halyard.h"
#include "framework/ui/ui_module.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "tests/support/battle_engines.h"
#include "tests/support/battle_scene.h"

using eng::Vector2;
using eng::Vector3;
using HalyardNamespace::TutorialsScreen;
using T = UIElementType;

namespace {

class Tutorials : public sftest::BattleScene {
protected:
    HalyardNamespace::UIModule& Ui() { return *Halyard::UI(); }
    TutorialsScreen& Screen() { return *Ui().Screen<TutorialsScreen>(); }
    BattleTutorials& Lessons() { return *Find<BattleTutorials>("GameFlow"); }
    PlayerShoot& Shooter() { return *Find<PlayerShoot>("PlayerCatapult"); }
    // The preferences as written to the data folder.
    std::string PrefsFile() const {
        std::ifstream f(e.dataDir / "prefs.json");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // A drag released where a throw lands on `spot` (the launcher aims 5 px right and 50 px
    // up of the release), then time for the throw to leave.
    void ThrowAt(const Vector3& spot) {
        ASSERT_TRUE(RunUntil([&] { return Shooter().timer <= 0; }, 10));
        const Vector3 s = eng::Camera::Main()->WorldToScreenPoint(spot);
        const Vector2 to(s.x - 5, s.y - 50);
        eng::Input::Script().Drag(0, to - Vector2(0, 300), to, e->FrameCount() + 1, 8);
        Seconds(0.4f);
    }
    // A weapon lying at `at`, as the arena places them.
    WeaponTrigger* LayWeapon(const Vector3& at) {
        eng::SceneObject* w = eng::Instantiate(*eng::Resources::LoadBlueprint("Weapon_Gun"), at, eng::Quaternion(1, 0, 0, 0));
        return w ? w->GetComponentInChildren<WeaponTrigger>(true) : nullptr;
    }
};

}  // namespace

TEST_F(Tutorials, TheHandShowsTheDragUntilAThrowGoesIntoTheAIsHalfAndNeverAgainAfter) {
    ASSERT_TRUE(booted);
    ASSERT_FALSE(BattleTutorials::SwipeLearnt());
    Seconds(0.3f);
    ASSERT_TRUE(Ui().IsVisible(T::SwipeTutorial)) << "the first battle opens with the hand";
    EXPECT_EQ(Screen().swipeCaptionText->Text(), BattleTutorials::kSwipeText);
    // The hand goes from the catapult to a spot in the AI's half.
    Vector2 from, to;
    ASSERT_TRUE(Lessons().SwipePath(from, to));
    EXPECT_EQ(Screen().SwipeFrom(), from);
    EXPECT_EQ(Screen().SwipeTo(), to);
    const Vector3 catapult = eng::Camera::Main()->WorldToScreenPoint(Shooter().GetTransform().Position());
    EXPECT_NEAR(from.x, catapult.x, 40.0f);
    EXPECT_GT(to.y, from.y + 400) << "up the screen, over the water";
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect caption = Screen().swipeCaption->ScreenRect();
    EXPECT_GT(caption.y, to.y) << "the caption stands over the ring, off the hand's way";

    struct Throw { const char* what; Vector3 at; bool learnt; } throws[] = {
        {"into the player's own half", {0, 0, -8}, false},
        {"into the AI's half", {1, 0, 8}, true},
    };
    for (const Throw& t : throws) {
        SCOPED_TRACE(t.what);
        ThrowAt(t.at);
        EXPECT_EQ(BattleTutorials::SwipeLearnt(), t.learnt);
        EXPECT_EQ(Ui().IsVisible(T::SwipeTutorial), !t.learnt);
    }
    EXPECT_NE(PrefsFile().find(BattleTutorials::kSwipeDoneKey), std::string::npos) << "kept in the preferences file";

    // The next battle, and the one after a restart of the game, show no hand.
    for (int battle = 0; battle < 2; ++battle) {
        if (battle == 1) {
            eng::Prefs::Close();
            eng::Prefs::Open(e.dataDir);
        }
        eng::Scenes::Load(0);
        Seconds(1.0f);
        EXPECT_FALSE(Ui().IsVisible(T::SwipeTutorial)) << battle;
    }
}

TEST_F(Tutorials, TheRingsLineStandsOverTheFirstWeaponUntilAPlayersCapsuleTakesOne) {
    ASSERT_TRUE(booted);
    StartBattle();
    Seconds(0.3f);
    // Not before the drag is learnt.
    WeaponTrigger* first = LayWeapon({2, 1.5f, 6});
    ASSERT_NE(first, nullptr);
    Seconds(0.5f);
    EXPECT_FALSE(Ui().IsVisible(T::TapToDoStuffTutorial));
    eng::Prefs::SetInt(BattleTutorials::kSwipeDoneKey, 1);
    Seconds(0.5f);
    ASSERT_TRUE(Ui().IsVisible(T::TapToDoStuffTutorial));
    EXPECT_EQ(Ui().TapToDoStuffTutorialLabel(), BattleTutorials::kRingsText);
    EXPECT_EQ(Lessons().PointedWeapon(), first);
    eng::ui::UiSystem::RefreshLayout();
    const Vector3 ring = eng::Camera::Main()->WorldToScreenPoint(first->GetTransform().Position());
    const eng::Rect pill = Screen().tapHint->ScreenRect();
    EXPECT_GT(pill.y, ring.y) << "over the ring";
    EXPECT_LT(pill.y - ring.y, 200.0f) << "close to it";
    EXPECT_GE(pill.x, 0.0f);
    EXPECT_LE(pill.XMax(), static_cast<float>(eng::Screen::Width()));

    // A capsule of the player's comes to rest on the ring and takes the weapon.
    eng::SceneObject* capsule = eng::Instantiate(*eng::Resources::LoadBlueprint("PlayerCapsule"), Vector3(2, 0.7f, 6), eng::Quaternion(1, 0, 0, 0));
    ASSERT_NE(capsule, nullptr);
    ASSERT_TRUE(RunUntil([] { return BattleTutorials::RingsLearnt(); }, 5)) << "the capsule took the weapon";
    Seconds(0.5f);
    EXPECT_FALSE(Ui().IsVisible(T::TapToDoStuffTutorial));
    EXPECT_NE(PrefsFile().find(BattleTutorials::kRingsDoneKey), std::string::npos);

    LayWeapon({-2, 1.5f, 4});
    Seconds(1.0f);
    EXPECT_FALSE(Ui().IsVisible(T::TapToDoStuffTutorial)) << "never again";
    EXPECT_EQ(Lessons().PointedWeapon(), nullptr);
}

TEST_F(Tutorials, TheLessonsKeepOffTheMenusAndTheEndOfABattle) {
    ASSERT_TRUE(booted);
    Seconds(0.3f);
    ASSERT_TRUE(Ui().IsVisible(T::SwipeTutorial));
    for (T menu : {T::MainMenu, T::ShopMenu, T::GalleryMenu, T::Dialog}) {
        SCOPED_TRACE(static_cast<int>(menu));
        Ui().Show(menu, 0);
        Seconds(0.5f);
        EXPECT_FALSE(Ui().IsVisible(T::SwipeTutorial)) << "under a menu";
        Ui().Hide(menu, 0);
        Seconds(0.5f);
        EXPECT_TRUE(Ui().IsVisible(T::SwipeTutorial));
    }
    Game()->EnemyShieldComponent()->TakeDamage(Game()->EnemyShieldComponent()->Health() + 1);
    Seconds(0.5f);
    EXPECT_FALSE(Ui().IsVisible(T::SwipeTutorial)) << "over the end card";
    EXPECT_FALSE(BattleTutorials::SwipeLearnt());
}

// A player who throws every capsule where the hand lifts wins the first level.
TEST_F(Tutorials, APlayerWhoDoesAsTheHandShowsWinsTheFirstLevel) {
    ASSERT_TRUE(booted);
    Seconds(0.3f);
    Vector2 from, to;
    ASSERT_TRUE(Lessons().SwipePath(from, to));
    int throws = 0;
    const bool over = RunUntil(
        [&] {
            if (Game()->isGameOver) return true;
            if (Shooter().timer <= 0 && eng::Input::Script().Empty()) {
                eng::Input::Script().Drag(0, from, to, e->FrameCount() + 1, 30);
                ++throws;
            }
            return false;
        },
        300);
    ASSERT_TRUE(over) << throws << " throws";
    ASSERT_TRUE(Game()->LoserTeam().has_value());
    EXPECT_EQ(*Game()->LoserTeam(), Team::Enemy) << "the AI's shield falls, after " << throws << " throws";
}

// Autoplay runs of one seed, with the lessons to learn and with them learnt, report the same.
TEST(TutorialsInAutoplay, TheLessonsLeaveABattleAsItPlaysWithoutThem) {
    auto run = [](bool learnt) {
        const auto data = sftest::TempDir(learnt ? "tutorials-learnt" : "tutorials-new");
        if (learnt)
            std::ofstream(data / "prefs.json") << "{\"" << BattleTutorials::kSwipeDoneKey << "\": 1, \"" << BattleTutorials::kRingsDoneKey
                                               << "\": 1}";
        AutoplayOptions o;
        o.seed = 7;
        o.battles = 2;
        o.progress = false;
        AutoplayReport report;
        EXPECT_EQ(RunAutoplayBattles(sftest::MakeHeadlessBattleEngine, data, o, &report), 0);
        return nlohmann::json::parse(report.Json())["per_battle"];
    };
    EXPECT_EQ(run(false), run(true));
}
