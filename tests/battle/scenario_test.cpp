/*
 * Plays battles from the first shot to the end screen and reads the result from the singletons,
 * analytics events, stored prefs and log. StartGame reports the level; a soldier that kills goes
 * back to the pool with its victim, and survivors turn on the area's shield. A shield reaching
 * zero sets isGameOver and the losing team, which decides the event, the button and the end
 * effects. Continue and retry build a new scene, so Instance() must be fetched again after them,
 * while the prefs carry over.
 */
#include <gtest/gtest.h>

#include "battle/hazards.h"
#include "framework/host/halyard.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/navigation/navigation.h"
#include "tests/support/battle_world.h"

using sftest::BattleOptions;
using sftest::BattleWorld;

namespace {
// The event must have a level: the lookup is dereferenced without a check, and std::get throws if
// the value isn't a 32-bit integer.
[[maybe_unused]] int LevelOf(const sdk::MemorySink::Event& e) { return std::get<std::int32_t>(*e.Find("level")); }
// Uses find, not operator[], so that counting doesn't create an empty list in the area. A team
// without a list counts as 0.
std::size_t Registered(AreaPlacer& area, Team team) {
    auto it = area._targets.find(team);
    return it == area._targets.end() ? 0 : it->second.size();
}
}  // namespace

TEST(BattleScenario, TheBattleSceneBootsWithItsSingletonsPoolsAndAHost) {
    BattleWorld w;
    ASSERT_NE(GameManager::Instance(), nullptr);
    ASSERT_NE(LevelManager::Instance(), nullptr);
    ASSERT_NE(UIManager::Instance(), nullptr);
    ASSERT_NE(PoolManager::Instance(), nullptr);
    ASSERT_NE(Halyard::Analytics(), nullptr);
    PoolManager* pm = PoolManager::Instance();
    // One ready soldier is enough to start with, because the pool makes more when popped empty.
    EXPECT_EQ(pm->Soldiers().Count(), 1);
    EXPECT_EQ(pm->Bullets().Count(), 5);
    EXPECT_EQ(pm->DeadParticules().Count(), 5);
    EXPECT_FALSE(GameManager::Instance()->gameStarted);
    EXPECT_FALSE(GameManager::Instance()->isGameOver);
    EXPECT_FALSE(GameManager::Instance()->LoserTeam().has_value());
    ASSERT_NE(w.PlayerArea(), nullptr);
    ASSERT_NE(w.EnemyShield(), nullptr);
}

TEST(BattleScenario, OneKillTradesTheKillerForItsVictim) {
    BattleWorld w;
    AreaPlacer& area = *w.EnemyArea();
    Soldier* a = w.Spawn(area, Team::Alliance, w.Config(GunType::Pistol), {0, 0.6f, 8});
    Soldier* e = w.Spawn(area, Team::Enemy, w.Config(GunType::Pistol), {0.5f, 0.6f, 12});
    ASSERT_TRUE(a && e);
    eng::Ref<Soldier> ra(a), re(e);
    // Frame limits are written as 60 times seconds, so this fight gets 20 s.
    ASSERT_TRUE(w.RunUntil([&] { return !ra->Owner().ActiveSelf() || !re->Owner().ActiveSelf(); }, 60 * 20));
    // The one shot that killed also took its shooter: both are back in the pool at once.
    EXPECT_FALSE(ra->Owner().ActiveSelf());
    EXPECT_FALSE(re->Owner().ActiveSelf());
    // Comparing the two conditions for inequality means exactly one soldier still has health: it
    // was taken away for its kill, not shot.
    EXPECT_NE(ra->CurrentHealth() > 0, re->CurrentHealth() > 0) << "exactly one of them was shot dead";
    EXPECT_EQ(Registered(area, Team::Alliance), 0u);
    EXPECT_EQ(Registered(area, Team::Enemy), 0u);
    // The pool began with one soldier and made the second on demand; both have come back.
    EXPECT_EQ(PoolManager::Instance()->Soldiers().Count(), 2);
}


namespace {
eng::Animator* AnimatorOf(Soldier& s) { return s.GetComponent<eng::Animator>(); }

// Two player soldiers against one AI soldier in the AI's area, and one AI soldier in the
// player's area that will be left on the losing side.
struct WinningBattle : ::testing::Test {
    // The stored level is what the analytics events must report, and what ContinueGame counts up
    // from.
    BattleWorld w{BattleOptions{.storedLevel = 3}};
    eng::Ref<Soldier> a1, a2, e1, straggler;
    // Declared after the world, so it starts capturing once the world is built and is destroyed
    // before it.
    eng::LogCapture log;

    void SetUp() override {
        AreaPlacer& enemyArea = *w.EnemyArea();
        w.EnemyShield()->_health = 6;  // three pistol hits of 2: the last leaves exactly 0
        a1 = eng::Ref<Soldier>(w.Spawn(enemyArea, Team::Alliance, w.Config(GunType::Pistol), {-1, 0.6f, 8}));
        a2 = eng::Ref<Soldier>(w.Spawn(enemyArea, Team::Alliance, w.Config(GunType::Pistol), {1, 0.6f, 8}));
        e1 = eng::Ref<Soldier>(w.Spawn(enemyArea, Team::Enemy, w.Config(GunType::Pistol), {0, 0.6f, 12}));
        straggler = eng::Ref<Soldier>(w.Spawn(*w.PlayerArea(), Team::Enemy, w.Config(GunType::Pistol), {8, 0.6f, -5}));
        // Runs last, with all four soldiers in place. As it is part of SetUp, each test begins
        // with one level_started event already recorded.
        LevelManager::Instance()->StartGame();
    }
    // Returns the first of the two that is still active, or null if neither is. While both are
    // alive that is simply a1, so the answer means something just after the AI soldier has fallen.
    Soldier* Survivor() const {
        if (a1 && a1->Owner().ActiveSelf()) return a1.Get();
        if (a2 && a2->Owner().ActiveSelf()) return a2.Get();
        return nullptr;
    }
};
}  // namespace

TEST_F(WinningBattle, StartingTheGameReportsTheStoredLevelAndClosesTheStartPanel) {
    ASSERT_EQ(w.Events("level_started").size(), 1u);
    EXPECT_EQ(LevelOf(w.Events("level_started")[0]), 3);
    EXPECT_TRUE(GameManager::Instance()->gameStarted);
    eng::ui::CanvasGroup* panel = LevelManager::Instance()->StartPanel();
    ASSERT_NE(panel, nullptr);
    w.Frames(33);  // 0.55 s: the fade is over, the panel still there
    EXPECT_FLOAT_EQ(panel->Alpha(), 0.0f);
    EXPECT_TRUE(panel->Owner().ActiveSelf());
    // 33 + 12 = 45 frames, or 0.75 s since the start: the panel is switched off at 0.7 s, later
    // than its fade ends.
    w.Frames(12);  // past 0.7 s
    EXPECT_FALSE(panel->Owner().ActiveSelf());
}

TEST_F(WinningBattle, SurvivorsTakeTheShieldWhichFallsAtZeroAndEndsTheBattleOnce) {
    // The AI soldier dies, and its killer with it.
    ASSERT_TRUE(w.RunUntil([&] { return !e1->Owner().ActiveSelf(); }, 60 * 20));
    Soldier* survivor = Survivor();
    ASSERT_NE(survivor, nullptr) << "one player soldier is left";
    // With a survivor found above, this leaves exactly one of the two active.
    EXPECT_FALSE(a1->Owner().ActiveSelf() && a2->Owner().ActiveSelf()) << "the killer went with its victim";
    // With no AI soldier left in the area, the roster hands out the area's shield.
    w.Frames(1);
    EXPECT_EQ(survivor->Target(), static_cast<ITarget*>(w.EnemyShield()));
    ASSERT_TRUE(w.RunUntil([&] { return GameManager::Instance()->isGameOver; }, 60 * 30));
    // Compared with exactly 0: the health of 6 set in SetUp is used up by three hits of 2, so the
    // shield has to fall on reaching zero, not just below it.
    EXPECT_FLOAT_EQ(w.EnemyShield()->_health, 0.0f);
    EXPECT_FALSE(w.EnemyShield()->CanTargeted());
    EXPECT_EQ(GameManager::Instance()->LoserTeam(), std::optional<Team>(Team::Enemy));
    EXPECT_EQ(survivor->Target(), nullptr) << "the fall released the soldier aiming at it";

    // Once only, however long the battle runs on.
    w.Frames(120);
    // The log line and the event are counted after two more seconds of battle, so a fall handled
    // again on a later frame would show up as a second one.
    EXPECT_EQ(log.Count("Losed Team : Enemy"), 1);
    ASSERT_EQ(w.Events("level_completed").size(), 1u);
    EXPECT_EQ(LevelOf(w.Events("level_completed")[0]), 3);
    EXPECT_TRUE(w.Events("level_failed").empty());
    EXPECT_TRUE(LevelManager::Instance()->continueGame->ActiveSelf());
    EXPECT_FALSE(LevelManager::Instance()->retryButton->ActiveSelf());
}

TEST_F(WinningBattle, AfterTheWinTheLosersBleedOutAndTheWinnersCelebrate) {
    // A single limit of 60 s covers both the fight and the attack on the shield.
    ASSERT_TRUE(w.RunUntil([&] { return GameManager::Instance()->isGameOver; }, 60 * 60));
    Soldier* survivor = Survivor();
    ASSERT_NE(survivor, nullptr);
    w.Frames(3);
    EXPECT_FALSE(straggler->Owner().ActiveSelf()) << "10 health a frame: gone within a few frames";
    EXPECT_EQ(Registered(*w.PlayerArea(), Team::Enemy), 0u);
    EXPECT_TRUE(survivor->GetAnimController()->WinValue());
    EXPECT_TRUE(AnimatorOf(*survivor)->GetCurrentStateInfo(0).IsName("Victory"));
    ASSERT_NE(survivor->CurrentGunController(), nullptr);
    EXPECT_FALSE(survivor->GunControllers()[static_cast<std::size_t>(GunType::Pistol)] == nullptr);
    // The gun controller is reached through a type that isn't itself a component, so a dynamic
    // cast is needed to get at its object; it gives null if the controller isn't a component.
    auto* gun = dynamic_cast<eng::Component*>(survivor->CurrentGunController());
    ASSERT_NE(gun, nullptr);
    EXPECT_FALSE(gun->Owner().ActiveSelf()) << "the gun is put away";

    // The winner's side: dissolved shield material, ring hidden, side object shown, handle moved.
    GameManager* gm = GameManager::Instance();
    // Together with the 3 frames above, about 0.7 s after the end, so the timed effects have
    // reached their final values and can be compared directly.
    w.Frames(40);
    // It is the winner's shield that dissolves: the player's material ends at endOfDissolve, while
    // the fallen enemy shield's material keeps alphaSet.
    EXPECT_FLOAT_EQ(gm->playerShieldMat->GetFloat("Alpha"), gm->endOfDissolve);
    EXPECT_FLOAT_EQ(gm->enemyShieldMat->GetFloat("Alpha"), gm->alphaSet);
    EXPECT_FALSE(gm->ringPlayerParticle->ActiveSelf());
    EXPECT_TRUE(gm->ringAIParticle->ActiveSelf());
    EXPECT_TRUE(gm->playerSideSoldier->ActiveSelf());
    EXPECT_FALSE(gm->enemySideSoldier->ActiveSelf());
    EXPECT_FLOAT_EQ(gm->allianceSideBombHandle->GetTransform().LocalPosition().y, 1.0f);
}

TEST_F(WinningBattle, ContinueStoresTheNextLevelAndRetryKeepsIt) {
    ASSERT_TRUE(w.RunUntil([&] { return GameManager::Instance()->isGameOver; }, 60 * 60));
    LevelManager* before = LevelManager::Instance();
    ASSERT_NE(eng::TypeRegistry::FindMethod(*before, "ContinueGame"), nullptr);
    ASSERT_NE(eng::TypeRegistry::FindMethod(*before, "RetryGame"), nullptr);
    before->ContinueGame();
    // Level 3 becomes 4 in the prefs during the call itself. The new scene's LevelManager reads it
    // from there, so storing it later would start the old level again.
    EXPECT_EQ(eng::Prefs::GetInt("Level_No"), 4) << "stored before the new scene exists";
    w.Frames(1);
    LevelManager* after = LevelManager::Instance();
    ASSERT_NE(after, nullptr);
    // The old pointer is used just for its address here; its scene has been replaced, so it must
    // not be dereferenced any more.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->CurrentLevel(), 4);
    EXPECT_FALSE(GameManager::Instance()->isGameOver);
    EXPECT_FALSE(GameManager::Instance()->LoserTeam().has_value());
    // Gives the new scene another frame before looking at the material, which both battles share
    // and the first one left dissolved.
    w.Frames(1);
    EXPECT_FLOAT_EQ(GameManager::Instance()->playerShieldMat->GetFloat("Alpha"), GameManager::Instance()->alphaSet)
        << "a new battle resets the shared shield material";

    after->RetryGame();
    w.Frames(2);
    // Fetched again instead of using after, which belonged to the scene that RetryGame replaced.
    EXPECT_EQ(LevelManager::Instance()->CurrentLevel(), 4);
    EXPECT_EQ(eng::Prefs::GetInt("Level_No"), 4);
    LevelManager::Instance()->StartGame();
    // The first battle's event with level 3 is still recorded, so the newest is taken from the
    // back.
    EXPECT_EQ(LevelOf(w.Events("level_started").back()), 4);
    EXPECT_EQ(log.Count(eng::LogLevel::Error), 0) << "tweens left over from the old scene ended quietly";
}

TEST(BattleScenario, ALostBattleReportsTheFailureAndAFallOfTheOtherShieldRunsItsBranchToo) {
    BattleWorld w;  // fresh install: level 0
    // Two pistol hits of 2. No player soldiers stand in this area, so the AI soldier goes for the
    // shield straight away.
    w.PlayerShield()->_health = 4;
    eng::Ref<Soldier> e(w.Spawn(*w.PlayerArea(), Team::Enemy, w.Config(GunType::Pistol), {2, 0.6f, -12}));
    LevelManager::Instance()->StartGame();
    ASSERT_TRUE(w.RunUntil([&] { return GameManager::Instance()->isGameOver; }, 60 * 30));
    GameManager* gm = GameManager::Instance();
    EXPECT_EQ(gm->LoserTeam(), std::optional<Team>(Team::Alliance));
    ASSERT_EQ(w.Events("level_failed").size(), 1u);
    EXPECT_EQ(LevelOf(w.Events("level_failed")[0]), 0);
    EXPECT_EQ(LevelOf(w.Events("level_started")[0]), 0);
    EXPECT_TRUE(LevelManager::Instance()->retryButton->ActiveSelf());
    EXPECT_FALSE(LevelManager::Instance()->continueGame->ActiveSelf());
    w.Frames(40);
    EXPECT_TRUE(gm->enemySideSoldier->ActiveSelf());
    EXPECT_FALSE(gm->ringAIParticle->ActiveSelf());
    // Each side has its own handle and its own height: 2.15 here, against 1.0 for the player's
    // side after a win.
    EXPECT_FLOAT_EQ(gm->enemySideBombHandle->GetTransform().LocalPosition().y, 2.15f);
    EXPECT_TRUE(e->GetAnimController()->WinValue()) << "the AI soldier won";

    // The other shield falling later runs its own branch: both end objects show.
    EXPECT_FALSE(w.EnemyShield()->TakeDamage(1000));
    // The later fall overwrites the losing team, and its branch doesn't undo the first one's: both
    // buttons end up active.
    EXPECT_EQ(gm->LoserTeam(), std::optional<Team>(Team::Enemy));
    EXPECT_EQ(w.Events("level_completed").size(), 1u);
    EXPECT_TRUE(LevelManager::Instance()->continueGame->ActiveSelf());
    EXPECT_TRUE(LevelManager::Instance()->retryButton->ActiveSelf());
}

TEST(BattleScenario, ASoldierDestroyedOutrightReadsAsGoneAndIsDroppedEverywhere) {
    BattleWorld w;
    AreaPlacer& area = *w.EnemyArea();
    SoldierTypeConfig* pistol = w.Config(GunType::Pistol);
    // A killer volume lies on the AI soldier's way to its opponent, off the path to the shield.
    eng::SceneObject* killer = w.Engine().CreateObject("Killer");
    // Keeps the volume out of raycasts; as a trigger it doesn't block movement either, so the
    // soldier can walk into it.
    killer->SetLayer(eng::kIgnoreRaycastLayer);
    killer->GetTransform().SetPosition({5.5f, 2, 17.5f});
    auto* box = killer->AddComponent<eng::BoxCollider>();
    // Centred at (5.5, 2, 17.5), the box spans x 4 to 7 and z 16 to 19. The straight line from the
    // AI soldier at (6, 20) to its opponent at (0, 4) enters at x 5.6 and leaves at x 4.5, well
    // inside. Moving either soldier or the box can break this.
    box->SetSize({3, 4, 3});
    box->SetIsTrigger(true);
    killer->AddComponent<ProjectileKiller>();

    eng::Ref<Soldier> a(w.Spawn(area, Team::Alliance, pistol, {0, 0.6f, 4}));
    eng::Ref<Soldier> e(w.Spawn(area, Team::Enemy, pistol, {6, 0.6f, 20}));
    w.Frames(1);
    ASSERT_EQ(a->Target(), static_cast<ITarget*>(e.Get()));
    ASSERT_EQ(e->Target(), static_cast<ITarget*>(a.Get()));
    // Read while both soldiers aim at each other, so the later check can expect exactly one
    // subscriber fewer.
    const std::size_t huntersOfA = a->UnBindHandler().Count();  // its roster and the AI soldier
    // A Ref compares equal to null once its object is destroyed. A pooled soldier would merely be
    // inactive, so this tells the two apart.
    ASSERT_TRUE(w.RunUntil([&] { return e == nullptr; }, 60 * 5)) << "destroyed, not pooled";

    w.Frames(2);
    EXPECT_EQ(Registered(area, Team::Enemy), 0u) << "the roster dropped the gone entry";
    EXPECT_EQ(a->Target(), static_cast<ITarget*>(w.EnemyShield())) << "the roster handed out the next target";
    EXPECT_EQ(a->UnBindHandler().Count(), huntersOfA - 1) << "the gone soldier left the list of its own target";
    // A destroyed soldier must not end up among the pool's entries, where it would read as none.
    for (const auto& entry : PoolManager::Instance()->Soldiers().Get()->Entries()) EXPECT_NE(entry, nullptr);
    // The battle goes on to its end without touching the gone soldier.
    w.EnemyShield()->_health = 4;
    // The shield's health was cut to 4, two pistol hits, so the remaining soldier can finish well
    // within the 30 s.
    EXPECT_TRUE(w.RunUntil([&] { return GameManager::Instance()->isGameOver; }, 60 * 30));
}
