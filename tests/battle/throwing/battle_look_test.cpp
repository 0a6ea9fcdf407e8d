// What the player sees of the battle on the real scene: the camera framed for the screen,
// the health bars by side, the fallen shield breaking up, the aim and its dots, the
// cooldown ring over the catapult, a player's capsule in its side's colours.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/arena_framing.h"
#include "battle/force_shield.h"
#include "battle/game_flow.h"
#include "battle/game_manager.h"
#include "battle/player_outfit.h"
#include "battle/runtime.h"
#include "battle/screen_follow.h"
#include "battle/shield_breakup.h"
#include "battle/throwing/arc_dots.h"
#include "battle/throwing/player_shoot.h"
#include "battle/throwing/projectile.h"
#include "battle/throwing/projectile_throw.h"
#include "battle/throwing/weapon.h"
#include "battle/ui_manager.h"
#include "framework/host/halyard.h"
#include "framework/shop/customization_item.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/image.h"
#include "tests/support/battle_scene.h"

using eng::Vector2;
using eng::Vector3;

namespace {

// The screens the game is looked at on, as the app's device profiles give them (the
// phone's safe area below its notch, above its home bar), and how much of its width the
// arena fills at least on each.
struct ScreenShape { const char* name; int w, h; eng::Rect safe; float minFill; };
const ScreenShape kScreens[] = {
    {"phone", 1080, 2400, {0, 66, 1080, 2234}, 0.95f},
    {"phone-small", 720, 1280, {0, 0, 720, 1280}, 0.8f},
    {"tablet", 1536, 2048, {0, 0, 1536, 2048}, 0.85f},
};

// Puts the game on screen `d` and frames the arena for it, the UI laid out to match.
void ShowOn(const ScreenShape& d, ArenaFraming& framing) {
    eng::Screen::Set(d.w, d.h, 420, d.safe);
    framing.Frame();
    eng::ui::UiSystem::RefreshLayout();
}

class BattleLook : public sftest::BattleScene {
protected:
    ForceShield* PlayerShield() { return Game()->PlayerShieldComponent(); }
    ForceShield* EnemyShield() { return Game()->EnemyShieldComponent(); }
    eng::Camera* Camera() { return eng::Camera::Main(); }
    // The filled image of a side's health bar.
    eng::ui::Image* FindBar(const char* side) {
        eng::SceneObject* o = Find(side);
        return o ? FillOf(*o) : nullptr;
    }
    static eng::ui::Image* FillOf(eng::SceneObject& side) {
        for (int i = 0; i < side.GetTransform().ChildCount(); ++i) {
            eng::Transform* track = side.GetTransform().GetChild(i);
            for (int k = 0; k < track->ChildCount(); ++k)
                if (auto* img = track->GetChild(k)->Owner().GetComponent<eng::ui::Image>(); img && track->GetChild(k)->Owner().Name() == "Fill")
                    return img;
        }
        return nullptr;
    }
    eng::Rect ScreenRectOf(eng::ui::Image& img) {
        eng::ui::UiSystem::RefreshLayout();
        return img.GetComponent<eng::ui::UiRect>()->ScreenRect();
    }
};

// The tolerance of 0.02 is about 5 steps of 255 per channel, which leaves room for rounding in
// drawn pixels. Alpha is ignored. Red is 59/255 = 0.23 here and 239/255 = 0.94 in IsEnemyRed, so
// no colour can pass both.
bool IsPlayerBlue(eng::Color c) { return std::fabs(c.r - 0x3B / 255.0f) < 0.02f && std::fabs(c.g - 0x82 / 255.0f) < 0.02f && std::fabs(c.b - 0xF6 / 255.0f) < 0.02f; }
bool IsEnemyRed(eng::Color c) { return std::fabs(c.r - 0xEF / 255.0f) < 0.02f && std::fabs(c.g - 0x44 / 255.0f) < 0.02f && std::fabs(c.b - 0x44 / 255.0f) < 0.02f; }

}  // namespace

TEST_F(BattleLook, EachHealthBarStandsOnItsSidesHalfInItsSidesColourAndFollowsItsSidesShield) {
    ASSERT_TRUE(booted);
    eng::ui::Image* left = FindBar("PlayerShieldHealth");
    eng::ui::Image* right = FindBar("AIShieldHealth");
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(IsPlayerBlue(left->GetColor()));
    EXPECT_TRUE(IsEnemyRed(right->GetColor()));
    const float w = static_cast<float>(eng::Screen::Width());
    EXPECT_LT(ScreenRectOf(*left).XMax(), w * 0.5f);
    EXPECT_GT(ScreenRectOf(*right).x, w * 0.5f);
    // Each bar is full at its own shield's starting health, whatever the other's.
    const float playerFull = PlayerShield()->_health, enemyFull = EnemyShield()->_health;
    struct Case { float player, enemy; } cases[] = {{1, 0.3f}, {0.2f, 1}, {0.5f, 0}};
    for (const Case& c : cases) {
        PlayerShield()->_health = c.player * playerFull;
        EnemyShield()->_health = c.enemy * enemyFull;
        e.Frames(1);
        EXPECT_NEAR(left->FillAmount(), c.player, 1e-4f) << c.player;
        EXPECT_NEAR(right->FillAmount(), c.enemy, 1e-4f) << c.enemy;
    }
}

TEST_F(BattleLook, TheCameraFillsEachScreenWithTheArenaBetweenTheHealthBarsAndTheBottomEdge) {
    ASSERT_TRUE(booted);
    auto* framing = Camera()->GetComponent<ArenaFraming>();
    ASSERT_NE(framing, nullptr);
    const char* walls[] = {"Ground", "Wall Left", "Wall Right", "Wall Near", "Wall Far"};
    for (const ScreenShape& d : kScreens) {
        SCOPED_TRACE(d.name);
        ShowOn(d, *framing);
        const float top = Find("HealthBars")->GetComponent<eng::ui::UiRect>()->ScreenRect().y;
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const char* name : walls) {
            const eng::Bounds b = Find(name)->GetComponent<eng::MeshDrawer>()->WorldBounds();
            for (int i = 0; i < 8; ++i) {
                const Vector3 p(i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y, i & 4 ? b.Max().z : b.Min().z);
                const Vector3 s = Camera()->WorldToScreenPoint(p);
                minX = std::min(minX, s.x), maxX = std::max(maxX, s.x), minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
            }
        }
        EXPECT_GE(minX, -1.0f);
        EXPECT_LE(maxX, d.w + 1.0f);
        EXPECT_NEAR(minY, 0.0f, d.h * 0.01f) << "the near wall on the bottom edge";
        EXPECT_LE(maxY, top + 1.0f) << "the far end under the health bars";
        // As large as the screen allows: as wide as it (less the margins), or as tall as the
        // room, where the far end touches the bars or the tops of the throws the screen's top.
        float highest = -1e9f;
        for (const Vector3& p : framing->_keepPointsInView) highest = std::max(highest, Camera()->WorldToScreenPoint(p).y);
        const float safeTop = d.safe.YMax();
        EXPECT_LE(highest, safeTop + 1.0f) << "the throws' tops on the screen";
        const bool wide = (maxX - minX) / static_cast<float>(d.w) >= 0.95f;
        const bool tall = maxY > top - d.h * 0.03f || highest > safeTop - d.h * 0.03f;
        EXPECT_TRUE(wide || tall) << "fill " << (maxX - minX) / static_cast<float>(d.w) << ", top " << highest << " under " << safeTop;
        EXPECT_GE((maxX - minX) / static_cast<float>(d.w), d.minFill) << "and never a narrow strip";
        // The catapults stand inside the frame too.
        for (const char* name : {"PlayerCatapult", "AICatapult"}) {
            const Vector3 s = Camera()->WorldToScreenPoint(Find(name)->GetTransform().Position());
            EXPECT_GT(s.y, 0.0f) << name;
            EXPECT_LT(s.y, top) << name;
        }
    }
}

// The tops of the throws, the longest ones either side makes included, stay on every
// screen: on the wide tablet, where the camera looks flatter, too. A top may pass behind
// the health bars, whose backing keeps them readable over it.
TEST_F(BattleLook, TheTopOfEveryThrowOfEitherSideStaysOnEveryScreenAndTheBarsKeepTheirBacking) {
    ASSERT_TRUE(booted);
    auto* framing = Camera()->GetComponent<ArenaFraming>();
    auto* player = Find<ProjectileThrow>("PlayerShootManager");
    auto* ai = Find<AIProjectileThrow>("AIShootManager");
    ASSERT_TRUE(framing && player && ai);
    struct Throw { BallisticThrow* from; Vector3 at; } throws[] = {
        {player, {6.3f, 0, 17.3f}}, {player, {-6.3f, 0, 17.3f}}, {player, {0, 0, 17.3f}}, {player, {0, 0, 5}},
        {ai, {6.3f, 0, -17.3f}}, {ai, {-6.3f, 0, -17.3f}}, {ai, {0, 0, -17.3f}},
    };
    // The bars' backing: a dark pill under both, which a capsule passing behind cannot wash out.
    const eng::Transform* backing = Find("HealthBars")->GetTransform().Find("Backing");
    ASSERT_NE(backing, nullptr);
    const auto* backingImage = backing->Owner().GetComponent<eng::ui::Image>();
    ASSERT_NE(backingImage, nullptr);
    EXPECT_GE(backingImage->GetColor().a, 0.5f);
    EXPECT_LT(backingImage->GetColor().r + backingImage->GetColor().g + backingImage->GetColor().b, 0.6f) << "dark, under the bright bars";
    for (const ScreenShape& d : kScreens) {
        SCOPED_TRACE(d.name);
        ShowOn(d, *framing);
        const float top = Find("HealthBars")->GetComponent<eng::ui::UiRect>()->ScreenRect().y;
        const eng::Rect back = eng::ui::RectOf(backing->Owner())->ScreenRect();
        for (const char* bar : {"PlayerShieldHealth", "AIShieldHealth"}) {
            const eng::Rect r = Find(bar)->GetComponent<eng::ui::UiRect>()->ScreenRect();
            const float mid = r.y + r.height * 0.5f;
            EXPECT_TRUE(r.x >= back.x && r.XMax() <= back.XMax() && mid > back.y && mid < back.YMax()) << bar << " on the backing";
        }
        for (const Throw& t : throws) {
            t.from->CheckVector(t.at);
            ASSERT_GT(t.from->ArcSamples().size(), 10u);
            Vector3 apex = t.from->ArcSamples().front();
            for (const Vector3& p : t.from->ArcSamples()) apex = p.y > apex.y ? p : apex;
            const float y = Camera()->WorldToScreenPoint(apex + Vector3(0, 0.5f, 0)).y;  // a capsule's top
            EXPECT_LE(y, d.safe.YMax() + 1.0f) << "a throw to " << eng::ToString(t.at) << " tops out at " << y << ", the screen ends at "
                                               << d.safe.YMax() << " (the bars at " << top << ")";
        }
    }
    player->Line()->SetEnabled(false);
    ai->Line()->SetEnabled(false);
}

TEST_F(BattleLook, AFallenShieldBreaksIntoTilesThatFlyApartAndSinkAwayWhileItsRulesStay) {
    ASSERT_TRUE(booted);
    ForceShield* shield = EnemyShield();
    auto* breakup = shield->GetComponent<ShieldBreakup>();
    ASSERT_NE(breakup, nullptr);
    const auto& pieces = breakup->Pieces();
    ASSERT_EQ(pieces.size(), 24u);
    for (const auto& p : pieces) EXPECT_FALSE(p->ActiveSelf());
    const eng::Bounds box = shield->GetComponent<eng::MeshDrawer>()->WorldBounds();

    shield->TakeDamage(shield->Health());
    e.Frames(1);
    ASSERT_TRUE(breakup->Broken());
    EXPECT_FALSE(shield->GetComponent<eng::MeshDrawer>()->Enabled()) << "the whole shield is gone from view";
    ASSERT_TRUE(Game()->ringAIParticle);
    EXPECT_FALSE(Game()->ringAIParticle->ActiveSelf()) << "its ring goes out with it";
    EXPECT_TRUE(breakup->_burst->IsPlaying());
    // Cracked: every tile where the standing shield was.
    for (const auto& p : pieces) {
        ASSERT_TRUE(p->ActiveSelf());
        EXPECT_TRUE(box.Contains(p->GetTransform().Position()));
    }
    Seconds(0.6f);
    int outside = 0;
    for (const auto& p : pieces) outside += !box.Contains(p->GetTransform().Position());
    EXPECT_GT(outside, 20) << "burst apart";
    Seconds(breakup->_lifeTime);
    for (const auto& p : pieces) EXPECT_FALSE(p->ActiveSelf()) << "sunk away";
    // Only the look: the fallen shield still stands in the scene with its collider.
    EXPECT_TRUE(shield->Owner().ActiveSelf());
    EXPECT_TRUE(shield->GetComponent<eng::MeshCollider>()->Enabled());
    EXPECT_TRUE(shield->IsDestroyed());
    EXPECT_FALSE(PlayerShield()->GetComponent<ShieldBreakup>()->Broken());
}

TEST_F(BattleLook, AnAimOffTheFloorGoesToTheNearestPointOnItAndTheDotsFollowTheArc) {
    ASSERT_TRUE(booted);
    auto* thrower = Find<ProjectileThrow>("PlayerShootManager");
    auto* dots = Find<ArcDots>("PlayerShootManager");
    ASSERT_TRUE(thrower && dots);
    struct Case { Vector3 wanted, aimed; } cases[] = {
        {{2, 0, 6}, {2, 0, 6}},          // on the floor: as wanted
        {{0, 0, 60}, {0, 0, 17.3f}},     // far past the far wall
        {{-30, 0, 3}, {-6.3f, 0, 3}},    // off to the side
        {{9, 5, 30}, {6.3f, 0, 17.3f}},  // a corner, in the air
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(eng::ToString(c.wanted));
        thrower->CheckVector(c.wanted);
        ASSERT_GT(thrower->SpeedOfLastAim(), 0.0f);
        eng::LineDrawer* line = thrower->Line();
        ASSERT_GE(line->positionCount(), 2);
        const Vector3 landing = line->GetPosition(0);
        EXPECT_NEAR(landing.x, c.aimed.x, 0.3f);
        EXPECT_NEAR(landing.z, c.aimed.z, 0.3f);
        e.Frames(1);
        ASSERT_GT(dots->VisibleDots(), 10);
        for (int i = 0; i < dots->VisibleDots(); ++i) {
            const Vector3 p = dots->Dots()[static_cast<std::size_t>(i)]->GetTransform().Position();
            EXPECT_GE(p.y, -0.01f);
            EXPECT_LE(std::fabs(p.x), std::fabs(landing.x) + 0.01f);
        }
    }
    thrower->Line()->SetEnabled(false);
    e.Frames(1);
    EXPECT_EQ(dots->VisibleDots(), 0) << "no arc, no dots";
}

TEST_F(BattleLook, DraggingIntoTheSkyStillAimsAndTheLandingRingLiesFlatOnTheFloor) {
    ASSERT_TRUE(booted);
    // From the catapult up past the top of the screen.
    const Vector3 c = Camera()->WorldToScreenPoint(Find("PlayerCatapult")->GetTransform().Position());
    // The drag starts 300 pixels above the catapult and ends 5 pixels below the top of the screen,
    // where the finger points above the arena.
    const Vector2 from(c.x, c.y + 300), to(c.x + 100, static_cast<float>(eng::Screen::Height()) - 5);
    // The script is keyed to frame numbers, so it starts on the next frame. The touch goes down on
    // f and moves on f + 1 to f + 8, which the ten frames run below cover. No release is scripted,
    // so the aim is still held when it is checked.
    const std::uint64_t f = e->FrameCount() + 1;
    eng::Input::Script().TouchDown(0, from, eng::ScriptTime::AtFrame(f));
    // Equal steps along the drag: i = 4 is halfway, and i = 8 is exactly `to`.
    for (int i = 1; i <= 8; ++i) eng::Input::Script().TouchMove(0, from + (to - from) * (static_cast<float>(i) / 8.0f), eng::ScriptTime::AtFrame(f + static_cast<std::uint64_t>(i)));
    e.Frames(10);
    auto* thrower = Find<ProjectileThrow>("PlayerShootManager");
    ASSERT_GE(thrower->Line()->positionCount(), 2);
    const Vector3 landing = thrower->Line()->GetPosition(0);
    // The floor's far limit for aims is about z = 17.3, so a landing beyond 15 means the aim was
    // held at the far end instead of being lost.
    EXPECT_GT(landing.z, 15.0f) << "the far end of the floor";
    eng::SceneObject* ring = &Find("AimCircle")->GetTransform().GetChild(0)->Owner();
    ASSERT_TRUE(Find("Aimer")->ActiveSelf());
    // An up vector with y above 0.999 allows a tilt of less than 3 degrees.
    EXPECT_GT(ring->GetTransform().Up().y, 0.999f) << "flat";
    EXPECT_NEAR(ring->GetTransform().Position().x, landing.x, 1e-3f);
    EXPECT_GT(ring->GetTransform().Position().y, landing.y) << "just above the floor, all of it";
    EXPECT_LT(ring->GetTransform().Position().y, landing.y + 0.1f);
}

TEST_F(BattleLook, TheCooldownRingSitsOverTheCatapultInsideTheScreen) {
    ASSERT_TRUE(booted);
    eng::SceneObject* ring = Find("Cooldown");
    ASSERT_NE(ring, nullptr);
    auto* follow = ring->GetComponent<ScreenFollow>();
    ASSERT_NE(follow, nullptr);
    e.Frames(1);
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect r = ring->GetComponent<eng::ui::UiRect>()->ScreenRect();
    const Vector3 at = Camera()->WorldToScreenPoint(follow->_target->GetTransform().Position() + follow->_worldOffset);
    EXPECT_NEAR(r.x + r.width * 0.5f, at.x, 1.0f);
    EXPECT_NEAR(r.y + r.height * 0.5f, at.y, 1.0f);
    EXPECT_GE(r.x, 0.0f);
    EXPECT_GE(r.y, 0.0f);
    EXPECT_LE(r.XMax(), static_cast<float>(eng::Screen::Width()));
}

TEST_F(BattleLook, EveryPickUpTheArenaPlacesLiesOnAGlowOnTheFloor) {
    ASSERT_TRUE(booted);
    DeployWeapons* deploy = DeployWeapons::Instance();
    ASSERT_NE(deploy, nullptr);
    ASSERT_FALSE(deploy->weaponList.empty());
    for (const auto& blueprint : deploy->weaponList) {
        ASSERT_TRUE(blueprint);
        SCOPED_TRACE(blueprint->Name());
        eng::SceneObject* w = eng::Instantiate(*blueprint, Vector3(0, 1.5f, 0), blueprint->GetTransform().Rotation());
        bool glow = false;
        for (int i = 0; i < w->GetTransform().ChildCount(); ++i)
            if (auto* r = w->GetTransform().GetChild(i)->Owner().GetComponent<eng::MeshDrawer>()) {
                const eng::Bounds b = r->WorldBounds();
                glow = glow || (b.Max().y < 0.1f && b.Size().x > 1.5f && b.Size().z > 1.5f);
            }
        EXPECT_TRUE(glow);
        eng::Destroy(w);
    }
}

namespace {

// The real scene drawn offscreen at a small phone size (skipped where no EGL device exists).
class BattlePixels : public ::testing::Test {
protected:
    static constexpr int kW = 270, kH = 600;
    void SetUp() override {
        eng::EngineConfig config;
        config.dataDir = sftest::TempDir("pixels");
        config.assetsDir = sftest::SourceAssets();
        config.headless = false;  // the frame's render step runs: the HUD is drawn
        config.screenWidth = kW;
        config.screenHeight = kH;
        engine = std::make_unique<eng::Engine>(config);
        eng::Screen::Set(kW, kH, 420, eng::Rect{0, 0, kW, kH});
        GameRuntime runtime;
        runtime.mode = RunMode::Offscreen;
        runtime.width = kW;
        runtime.height = kH;
        if (!InstallGame(*engine, runtime) || !eng::Renderer::Current()) GTEST_SKIP() << "no EGL device for offscreen rendering";
        GameFlow::SetMainMenuOnNextLoad(false);  // the battle's HUD, not the main menu over it
        ASSERT_TRUE(engine->Boot());
        engine->RunFrames(2, 1.0f / 60.0f);
    }
    void TearDown() override {
        engine.reset();
        eng::Input::Reset();
        eng::Screen::Set(1080, 2400, 420, eng::Rect{0, 0, 1080, 2400});
    }

    void Draw() {
        eng::Renderer* r = eng::Renderer::Current();
        r->RenderFrame();
        ASSERT_TRUE(r->ReadPixels(pixels));
        if (const char* dir = std::getenv("SF_RENDER_FRAMES"))
            r->SavePng(std::string(dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }
    eng::Color Pixel(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4;
        return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1};
    }
    // The share of a bar's track, from its outer end, drawn in the colour.
    template <class Test>
    float FilledShare(const eng::Rect& track, bool fromLeft, Test&& is) const {
        const int y = static_cast<int>(track.y + track.height * 0.5f);
        const int x0 = static_cast<int>(std::ceil(track.x)), x1 = static_cast<int>(track.XMax()) - 1;
        int run = 0;
        for (int k = 0; k <= x1 - x0; ++k) {
            if (!is(Pixel(fromLeft ? x0 + k : x1 - k, y))) break;
            ++run;
        }
        return static_cast<float>(run) / static_cast<float>(x1 - x0 + 1);
    }
    eng::Rect TrackOf(const char* side) {
        eng::ui::UiSystem::RefreshLayout();
        eng::SceneObject* o = engine->FindByName(side);
        return o->GetTransform().GetChild(0)->Owner().GetComponent<eng::ui::UiRect>()->ScreenRect();
    }

    std::unique_ptr<eng::Engine> engine;
    std::vector<std::uint8_t> pixels;
};

}  // namespace

TEST_F(BattlePixels, EachHealthBarIsDrawnInTheColourOfTheSideWhoseShieldItFollows) {
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    const eng::Rect left = TrackOf("PlayerShieldHealth"), right = TrackOf("AIShieldHealth");
    ASSERT_LT(left.XMax(), kW * 0.5f);
    ASSERT_GT(right.x, kW * 0.5f);
    const float playerFull = gm->PlayerShieldComponent()->_health, enemyFull = gm->EnemyShieldComponent()->_health;
    struct Case { float player, enemy; } cases[] = {{1, 0.3f}, {0.2f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.player << " / " << c.enemy);
        gm->PlayerShieldComponent()->_health = c.player * playerFull;
        gm->EnemyShieldComponent()->_health = c.enemy * enemyFull;
        engine->RunFrames(1, 1.0f / 60.0f);
        Draw();
        // The blue bar on the left holds the player's share, the red one on the right the AI's;
        // neither shows the other side's colour.
        EXPECT_NEAR(FilledShare(left, true, IsPlayerBlue), c.player, 0.03f);
        EXPECT_NEAR(FilledShare(right, false, IsEnemyRed), c.enemy, 0.03f);
        EXPECT_EQ(FilledShare(left, true, IsEnemyRed), 0.0f);
        EXPECT_EQ(FilledShare(right, false, IsPlayerBlue), 0.0f);
    }
}

// From the battle camera a player's capsule reads as the player's whatever colour it wears:
// its band and cap show more of the side's blue than the capsule shows of its own red;
// the AI's capsule, for contrast, reads red.
TEST_F(BattlePixels, ARedCapsuleOfThePlayerShowsMoreOfThePlayersBlueThanRedFromTheBattleCamera) {
    auto* shop = Halyard::Shop();
    ASSERT_NE(shop, nullptr);
    CustomizationItem* red = eng::Resources::Load<CustomizationItem>("Shop_Capsule_Red").Get();
    ASSERT_NE(red, nullptr);
    shop->UnlockCustomizationItem(red, false);
    shop->EquipCustomizationItem(red, false);
    eng::Camera* cam = eng::Camera::Main();
    ASSERT_NE(cam, nullptr);
    auto bluish = [](eng::Color c) { return c.b > c.r + 0.15f && c.b > c.g; };
    auto reddish = [](eng::Color c) { return c.r > c.b + 0.15f && c.r > c.g + 0.1f; };
    struct Case { const char* blueprint; bool player; } cases[] = {{"PlayerCapsule", true}, {"AICapsule", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blueprint);
        // Lying at rest on the floor of the AI's half, upright as it lands.
        eng::SceneObject* capsule = eng::Instantiate(*eng::Resources::LoadBlueprint(c.blueprint), Vector3(1.5f, 0.6f, 6), eng::Quaternion(1, 0, 0, 0));
        if (auto* rb = capsule->GetComponent<eng::Rigidbody>()) rb->SetIsKinematic(true);
        if (auto* sc = capsule->GetComponent<SoldierCapsule>()) sc->SetEnabled(false);  // stays closed
        if (c.player) PlayerOutfit::DressCapsule(*capsule);
        engine->RunFrames(1, 1.0f / 60.0f);
        Draw();
        const Vector3 s = cam->WorldToScreenPoint(capsule->GetTransform().Position());
        int blue = 0, redCount = 0;
        for (int y = static_cast<int>(s.y) - 14; y <= static_cast<int>(s.y) + 14; ++y)
            for (int x = static_cast<int>(s.x) - 10; x <= static_cast<int>(s.x) + 10; ++x) {
                const eng::Color p = Pixel(std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1));
                blue += bluish(p), redCount += reddish(p);
            }
        EXPECT_GT(blue + redCount, 40) << "the capsule is in view";
        if (c.player) EXPECT_GT(blue, redCount) << blue << " blue, " << redCount << " red";
        else EXPECT_GT(redCount, blue) << blue << " blue, " << redCount << " red";
        capsule->SetActive(false);
        eng::Destroy(capsule);
    }
}

namespace {

// The arena under the main menu, as at start-up.
class MainMenuLook : public sftest::BattleScene {
protected:
    MainMenuLook() : BattleScene(1, -1, true) {}
    // Where a renderer's box (and its children's) falls on the screen.
    static eng::Rect OnScreen(const eng::SceneObject& o, const eng::Camera& cam) {
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        auto add = [&](auto& self, const eng::SceneObject& s) -> void {
            if (auto* r = s.GetComponent<eng::MeshDrawer>(); r && r->Enabled()) {
                const eng::Bounds b = r->WorldBounds();
                for (int i = 0; i < 8; ++i) {
                    const Vector3 p(i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y, i & 4 ? b.Max().z : b.Min().z);
                    const Vector3 q = cam.WorldToScreenPoint(p);
                    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
                }
            }
            for (const auto& c : s.Children()) self(self, *c);
        };
        add(add, o);
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace

// PLAY, SHOP and GALLERY (with their captions) stand clear of the shields and catapults
// on every screen shape, the tablet's and the small phone's too, and PLAY keeps its size.
TEST_F(MainMenuLook, PlayShopAndGalleryStandClearOfTheShieldsAndCatapultsOnEveryScreen) {
    ASSERT_TRUE(booted);
    HalyardNamespace::UIModule* ui = Halyard::UI();
    ASSERT_TRUE(ui && ui->IsVisible(UIElementType::MainMenu));
    eng::Camera* cam = eng::Camera::Main();
    auto* framing = cam->GetComponent<ArenaFraming>();
    const auto* menu = ui->Screen<HalyardNamespace::MainMenuScreen>();
    ASSERT_NE(menu, nullptr);
    std::vector<const eng::SceneObject*> buttons = {&menu->startLevelButton->Owner(), &menu->shopButton->Owner(), &menu->galleryButton->Owner()};
    for (const char* caption : {"ShopLabel", "GalleryLabel"})
        if (eng::SceneObject* o = Find(caption)) buttons.push_back(o);
    ASSERT_EQ(buttons.size(), 5u);
    const std::vector<const eng::SceneObject*> objects = {&Game()->PlayerShieldComponent()->Owner(), &Game()->EnemyShieldComponent()->Owner(),
                                                          Find("PlayerCatapult"), Find("AICatapult")};
    for (const ScreenShape& d : kScreens) {
        SCOPED_TRACE(d.name);
        ShowOn(d, *framing);
        for (const eng::SceneObject* o : objects) {
            ASSERT_NE(o, nullptr);
            const eng::Rect r = OnScreen(*o, *cam);
            for (const eng::SceneObject* b : buttons) {
                const eng::Rect br = b->GetComponent<eng::ui::UiRect>()->ScreenRect();
                const bool overlap = br.x < r.XMax() && r.x < br.XMax() && br.y < r.YMax() && r.y < br.YMax();
                EXPECT_FALSE(overlap) << b->Name() << " over " << o->Name() << " (" << br.y << ".." << br.YMax() << " against " << r.y << ".."
                                      << r.YMax() << ")";
            }
        }
        // The UI grows with a wide screen too: PLAY keeps its share of the width, not a
        // thin column's (a canvas scaled by the height alone left it a third of a tablet).
        const eng::Rect play = buttons[0]->GetComponent<eng::ui::UiRect>()->ScreenRect();
        EXPECT_GT(play.width / static_cast<float>(d.w), 0.4f) << "PLAY's share of the width";
        EXPECT_GE(play.height, 120.0f * static_cast<float>(d.h) / 2400.0f) << "a big button";
        for (const eng::SceneObject* b : buttons) {
            const eng::Rect br = b->GetComponent<eng::ui::UiRect>()->ScreenRect();
            EXPECT_TRUE(br.x >= d.safe.x && br.XMax() <= d.safe.XMax() && br.y >= d.safe.y && br.YMax() <= d.safe.YMax()) << b->Name();
        }
    }
}
