#include "battle/throwing/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "battle/area_placer.h"
#include "battle/force_shield.h"
#include "battle/game_manager.h"
#include "battle/level_end.h"
#include "battle/level_manager.h"
#include "battle/throwing/autoplay_shop.h"
#include "battle/throwing/player_shoot.h"
#include "battle/throwing/throwing_stats.h"
#include "battle/throwing/weapon.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

using eng::Vector2;
using eng::Vector3;

// ---- report ----

namespace {

const char* const kGunNames[6] = {"Minigun", "RocketLauncher", "FlameThrower", "Shuriken", "Pistol", "Spear"};
const char* const kWeaponNames[5] = {"Gun", "RocketLauncher", "Spear", "FlameThrower", "NinjaStar"};

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

std::string AutoplayReport::Table() const {
    std::string t;
    auto row = [&t](const std::string& k, const std::string& v) {
        t += "  " + k + std::string(k.size() < 24 ? 24 - k.size() : 1, ' ') + v + "\n";
    };
    t += "autoplay\n";
    row("battles", std::to_string(battles));
    row("player wins", std::to_string(playerWins));
    row("AI wins", std::to_string(aiWins));
    row("stuck battles", std::to_string(stuck));
    if (cutShort) row("battles cut short", std::to_string(cutShort));
    const bool anyEnded = playerWins + aiWins > 0;
    row("median battle length", anyEnded ? Fixed(medianSeconds, 1) + " s" : "none (no battle ended)");
    for (const auto& [gun, n] : soldiersByGun) row("soldiers " + gun, std::to_string(n));
    for (const auto& [kind, n] : weaponsTaken) row("weapons taken " + kind, std::to_string(n));
    row("speed", Fixed(speedup, 1) + "x real time");
    row("player throws", std::to_string(throws));
    row("end buttons missed", std::to_string(fallbackClicks));
    row("coins earned", std::to_string(coinsEarned));
    row("coin balance", std::to_string(coinsBalance));
    row("levels reached", std::to_string(levelsReached));
    row("items bought", std::to_string(itemsBought));
    return t;
}

namespace {
// Seconds to a tenth, as the table shows them.
double Tenths(double v) { return std::round(v * 10.0) / 10.0; }
}  // namespace

std::string AutoplayReport::Json() const {
    nlohmann::json j;
    j["seed"] = seed;
    j["device"] = device;
    j["battles"] = battles;
    j["player_wins"] = playerWins;
    j["ai_wins"] = aiWins;
    j["stuck"] = stuck;
    j["cut_short"] = cutShort;
    j["median_seconds"] = playerWins + aiWins > 0 ? nlohmann::json(Tenths(medianSeconds)) : nlohmann::json(nullptr);
    j["soldiers_by_gun"] = soldiersByGun;
    j["weapons_taken"] = weaponsTaken;
    j["speedup"] = Tenths(speedup);
    j["coins_earned"] = coinsEarned;
    j["coins_balance"] = coinsBalance;
    j["levels_reached"] = levelsReached;
    nlohmann::json rows = nlohmann::json::array();
    for (const Battle& b : perBattle)
        rows.push_back({{"winner", b.winner}, {"seconds", Tenths(b.seconds)}, {"player_throws", b.playerThrows},
                        {"ai_throws", b.aiThrows}, {"soldiers", b.soldiers}, {"level", b.level}, {"items_bought", b.itemsBought}});
    j["per_battle"] = std::move(rows);
    j["items_bought"] = itemsBought;
    return j.dump(2);
}

// ---- the scripted player ----

namespace {
constexpr int kFinger = 0;
}  // namespace

void TapUiObject(eng::Engine& engine, const eng::SceneObject& object) {
    auto* rt = object.GetComponent<eng::ui::RectTransform>();
    if (!rt) return;
    eng::ui::UiSystem::RefreshLayout();
    const eng::Rect r = rt->ScreenRect();
    const Vector2 c(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    const std::uint64_t frame = engine.FrameCount() + 1;
    eng::Input::Script().TouchDown(kFinger, c, eng::ScriptTime::AtFrame(frame));
    eng::Input::Script().TouchUp(kFinger, c, eng::ScriptTime::AtFrame(frame + 2));
}

namespace {

// Where a release at `screen` sends the capsule: the launcher aims through the release
// point moved 5 px right and 50 px up, at the depth of the ray's hit.
bool ThrowTargetOf(const eng::Camera& cam, Vector2 screen, Vector3& target) {
    eng::RaycastHit hit;
    if (!eng::Physics::Raycast(cam.ScreenPointToRay(Vector3(screen, 0)), hit, 1500.0f)) return false;
    target = cam.ScreenToWorldPoint(Vector3(screen.x + 5, screen.y + 50, hit.distance));
    return true;
}

// The release point that lands on `want`, found as a person learns it: aim, see where it
// lands, correct by the miss.
bool ReleasePointFor(const eng::Camera& cam, const Vector3& want, Vector2& release) {
    Vector3 s = cam.WorldToScreenPoint(want);
    if (s.z <= 0) return false;
    release = Vector2(s.x - 5, s.y - 50);
    for (int i = 0; i < 6; ++i) {
        Vector3 got;
        if (!ThrowTargetOf(cam, release, got)) return false;
        Vector3 a = cam.WorldToScreenPoint(want), b = cam.WorldToScreenPoint(got);
        Vector2 miss(a.x - b.x, a.y - b.y);
        release += miss;
        if (glm::length(miss) < 2.0f) break;
    }
    const float w = static_cast<float>(eng::Screen::Width()), h = static_cast<float>(eng::Screen::Height());
    release.x = std::clamp(release.x, 1.0f, w - 1);
    release.y = std::clamp(release.y, 1.0f, h - 1);
    return true;
}

class ScriptedPlayer {
public:
    explicit ScriptedPlayer(std::uint32_t seed) : rng_(seed) {}

    // Called before every frame; schedules touches for the coming frames.
    void Step(eng::Engine& engine, AutoplayReport& report) {
        const std::uint64_t frame = engine.FrameCount() + 1;  // the frame whose poll takes new events
        if (frame < busyUntil_) return;
        // The main menu over the arena: press play.
        if (HalyardNamespace::UIModule* ui = Halyard::UI(); ui && ui->IsVisible(UIElementType::MainMenu)) {
            eng::ui::Button* play = ui->startLevelButton.Get();
            if (play && play->Interactable()) {
                TapUiObject(engine, play->Owner());
                busyUntil_ = frame + 30;
            }
            return;
        }
        PlayerShoot* shooter = FindShooter(engine);
        eng::Camera* cam = eng::Camera::Main();
        GameManager* gm = GameManager::Instance();
        if (!shooter || !cam || !gm || gm->isGameOver) return;
        if (shooter->timer > 0) {
            readyFor_ = 0;
            return;
        }
        // A person takes a moment to see the catapult is ready.
        if (readyFor_++ < reaction_) return;
        Vector3 target = ChooseTarget(engine);
        Vector2 release;
        if (!ReleasePointFor(*cam, target, release)) return;
        std::uniform_real_distribution<float> off(-80.0f, 80.0f);
        Vector2 from = release + Vector2(off(rng_), -160.0f + off(rng_) * 0.5f);
        const int steps = 6 + static_cast<int>(rng_() % 6);
        eng::Input::Script().Drag(kFinger, from, release, frame, steps);
        busyUntil_ = frame + static_cast<std::uint64_t>(steps) + 3;
        readyFor_ = 0;
        reaction_ = 8 + static_cast<int>(rng_() % 20);
        ++report.throws;
    }

    void NewBattle() {
        busyUntil_ = 0;
        readyFor_ = 0;
    }

private:
    static PlayerShoot* FindShooter(eng::Engine& engine) {
        eng::SceneObject* o = engine.FindByName("PlayerCatapult");
        return o ? o->GetComponent<PlayerShoot>() : nullptr;
    }

    // A weapon lying on the AI's side first (a squad there attacks), then the AI's side:
    // one of its soldiers there (the falling capsule crushes it), else in front of its shield.
    Vector3 ChooseTarget(eng::Engine& engine) {
        tagged_.clear();
        engine.FindWithTag(TagControl::Weapon, tagged_);
        for (eng::SceneObject* o : tagged_) {
            Weapon* w = o->GetComponent<Weapon>();
            // One that will still lie there when the capsule has come to rest.
            if (w && w->weaponTimer > 3.0f && !o->IsDestroying() && o->GetTransform().Position().z > 1.0f)
                return o->GetTransform().Position();
        }
        tagged_.clear();
        engine.FindWithTag(TagControl::Enemy, tagged_);
        std::erase_if(tagged_, [](eng::SceneObject* o) { return o->GetTransform().Position().z < 1.0f; });
        if (!tagged_.empty()) return tagged_[rng_() % tagged_.size()]->GetTransform().Position();
        std::uniform_real_distribution<float> x(-4.0f, 4.0f), z(3.0f, 8.0f);
        return Vector3(x(rng_), 0.0f, z(rng_));
    }

    std::mt19937 rng_;
    std::uint64_t busyUntil_ = 0;
    int readyFor_ = 0;
    int reaction_ = 12;
    std::vector<eng::SceneObject*> tagged_;
};

// The button to press on this battle's level-end screen, once it takes presses: the bonus
// reward's "no thanks" (the level-complete screen follows), the framework's next-level
// button after a win (restart when staying on the level), its restart (or, in the skip
// variant, skip) button after a loss; the battle's own Continue / Retry when the UI has no
// such screen.
eng::SceneObject* EndButton(bool won, bool stay, LevelManager& lm) {
    using HalyardNamespace::UIModule;
    UIModule* ui = Halyard::UI();
    auto pressable = [](eng::ui::Button* b) { return b && b->Interactable() && b->Owner().ActiveInHierarchy(); };
    if (ui && won && ui->IsVisible(UIElementType::BonusLevelRewardMenu)) {
        for (eng::ui::Button* b : {ui->bonusLevelRewardV1ContinueButton.Get(), ui->bonusLevelRewardV2ContinueButton.Get()})
            if (pressable(b)) return &b->Owner();
        return nullptr;
    }
    if (ui && ui->IsVisible(won ? UIElementType::LevelCompletedMenu : UIElementType::LevelFailedMenu)) {
        eng::ui::Button* b = won ? (stay ? ui->levelCompletedRestartButton.Get() : ui->levelCompletedNextLevelButton.Get())
                                 : ui->levelFailedRestartButton.Get();
        if (!won && (!b || !b->Owner().ActiveInHierarchy())) b = ui->levelFailedContinueButton.Get();
        return pressable(b) ? &b->Owner() : nullptr;
    }
    eng::SceneObject* handOver = won ? lm.continueGame.Get() : lm.retryButton.Get();
    if (!handOver) return nullptr;
    if (auto* screen = handOver->GetComponent<LevelEndScreen>()) handOver = screen->fallback.Get();
    return handOver && handOver->ActiveInHierarchy() ? handOver : nullptr;
}

// Shields and rosters, for balancing.
void Trace(const GameManager& gm, double elapsed) {
    auto health = [](ForceShield* s) { return s ? s->Health() : -1.0f; };
    auto counts = [](AreaPlacer* a, std::string& out) {
        if (!a) return;
        for (Team t : {Team::Alliance, Team::Enemy}) {
            auto it = a->_targets.find(t);
            out += ' ';
            out += std::to_string(it == a->_targets.end() ? 0 : it->second.size());
        }
    };
    std::string areas;
    counts(gm._playerSideArea.Get(), areas);
    areas += " |";
    counts(gm._enemySideArea.Get(), areas);
    std::printf("  t=%.0f shields %.0f / %.0f, soldiers (player area A E | AI area A E)%s\n", elapsed,
                health(gm.PlayerShieldComponent()), health(gm.EnemyShieldComponent()), areas.c_str());
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int RunAutoplay(eng::Engine& engine, const AutoplayOptions& options, AutoplayReport* out) {
    AutoplayReport report;
    report.seed = options.engineSeed;
    report.device = options.device;
    ThrowingStats::Reset();
    auto soldiersSoFar = [] {
        int n = 0;
        for (int k : ThrowingStats::soldiersByGun) n += k;
        return n;
    };
    const std::int64_t earnedBefore = LevelEndStats::coinsEarned;
    ScriptedPlayer player(options.seed);
    AutoplayShopper shopper(options.seed + 1);
    const float dt = options.frameTime;
    const auto wallStart = std::chrono::steady_clock::now();
    const double simStart = eng::Time::Now();
    std::vector<double> finished;

    auto frame = [&] {
        player.Step(engine, report);
        engine.Tick(dt);
        if (options.afterFrame) options.afterFrame();
    };
    auto idleFrame = [&] {  // a frame in which the player only looks (menus)
        engine.Tick(dt);
        if (options.afterFrame) options.afterFrame();
    };
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds && !engine.QuitRequested(); t += dt) frame();
    };

    for (int b = 0; b < options.battles && !engine.QuitRequested(); ++b) {
        // Wait for the battle scene (the first boot, or the reload after the last battle).
        double waited = 0;
        while (!GameManager::Instance() && waited < 10) {
            frame();
            waited += dt;
        }
        GameManager* gm = GameManager::Instance();
        if (!gm) {
            eng::Log::Error("autoplay: the scene holds no battle");
            return 1;
        }
        const eng::ObjectId battleId = gm->Id();
        // Before the first throw, the shop now and then (the first battle starts at once).
        const int bought = b > 0 && shopper.Due() ? shopper.Visit(engine, idleFrame, dt) : 0;
        report.itemsBought += bought;
        player.NewBattle();
        const int throwsBefore[2] = {ThrowingStats::throws[0], ThrowingStats::throws[1]};
        const int soldiersBefore = soldiersSoFar();
        const LevelManager* levelManager = LevelManager::Instance();
        const int battleLevel = levelManager ? levelManager->CurrentLevel() + 1 : 0;
        report.levelsReached = std::max(report.levelsReached, battleLevel);

        // From the first throw to a fallen shield, or to the limit.
        double started = -1, elapsed = 0, sinceLoad = 0;
        bool stuck = false;
        while (!engine.QuitRequested()) {
            frame();
            gm = GameManager::Instance();
            if (!gm || gm->Id() != battleId) break;  // reloaded under us
            sinceLoad += dt;
            if (gm->gameStarted && started < 0) started = eng::Time::Now();
            if (started >= 0) elapsed = eng::Time::Now() - started;
            if (gm->isGameOver) break;
            if (options.traceEvery > 0 && started >= 0 && std::fmod(elapsed, options.traceEvery) < dt) Trace(*gm, elapsed);
            if (elapsed > options.maxBattleSeconds || (started < 0 && sinceLoad > options.maxBattleSeconds)) {
                stuck = true;
                break;
            }
        }
        ++report.battles;
        std::string outcome;
        AutoplayReport::Battle row;
        bool won = false;
        if (stuck) {
            ++report.stuck;
            outcome = row.winner = "stuck";
        } else if (gm && gm->isGameOver) {
            won = gm->LoserTeam() == Team::Enemy;
            won ? ++report.playerWins : ++report.aiWins;
            outcome = won ? "player won" : "AI won";
            row.winner = won ? "player" : "ai";
            finished.push_back(elapsed);
        } else {
            // The run ended (--seconds, --frames) before a shield fell: no length to count.
            ++report.cutShort;
            outcome = row.winner = "cut short";
        }
        row.seconds = elapsed;
        row.playerThrows = ThrowingStats::throws[0] - throwsBefore[0];
        row.aiThrows = ThrowingStats::throws[1] - throwsBefore[1];
        row.soldiers = soldiersSoFar() - soldiersBefore;
        row.level = battleLevel;
        row.itemsBought = bought;
        report.perBattle.push_back(row);
        report.battleSeconds.push_back(elapsed);
        report.results += stuck ? 'S' : (won ? 'P' : (row.winner == "ai" ? 'A' : 'C'));
        if (options.progress) {
            std::printf("battle %d/%d: %s after %.1f s\n", b + 1, options.battles, outcome.c_str(), elapsed);
            std::fflush(stdout);
        }
        if (b + 1 >= options.battles) {
            // The run's last frame is the last battle's end: its level-end card popped in
            // whole and the reward counted, not the first frame of the card's fade.
            if (gm && gm->isGameOver) {
                run(2.5);
                report.perBattle.back().soldiers = soldiersSoFar() - soldiersBefore;
            }
            break;
        }

        // Look at the result for a moment, then press Continue (a win) or Retry.
        run(1.5);
        LevelManager* lm = LevelManager::Instance();
        if (lm && !stuck) {
            // A screen's button takes presses once its card has popped in (and the
            // next-unlock bar has filled); a bonus screen leads to the level-complete one.
            double lastTap = -1;
            for (double t = 0; t < 14.0 && !engine.QuitRequested(); t += dt) {
                if (!GameManager::Instance() || GameManager::Instance()->Id() != battleId) break;
                if (lastTap < 0 || t - lastTap > 0.6)
                    if (LevelManager* now = LevelManager::Instance())
                        if (eng::SceneObject* button = EndButton(won, options.stayOnLevel, *now)) {
                            TapUiObject(engine, *button);
                            lastTap = t;
                        }
                frame();
            }
        }
        gm = GameManager::Instance();
        if (gm && gm->Id() == battleId) {
            // The button did not take the tap (or the battle hung): reload as Retry would.
            ++report.fallbackClicks;
            if ((lm = LevelManager::Instance())) won && !stuck ? lm->ContinueGame() : lm->RetryGame();
            else eng::Scenes::Load(0);
            frame();
        }
        // Capsules still opening while the level-end screen shows belong to this battle.
        report.perBattle.back().soldiers = soldiersSoFar() - soldiersBefore;
        eng::Input::Script().Clear();
    }

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    report.medianSeconds = Median(finished);
    report.speedup = wall > 0 ? (eng::Time::Now() - simStart) / wall : 0;
    report.coinsEarned = LevelEndStats::coinsEarned - earnedBefore;
    if (HalyardNamespace::ShopModule* shop = Halyard::Shop()) report.coinsBalance = shop->Coins();
    for (int i = 0; i < 6; ++i)
        if (ThrowingStats::soldiersByGun[i] || i != 5) report.soldiersByGun[kGunNames[i]] = ThrowingStats::soldiersByGun[i];
    for (int i = 0; i < 5; ++i) report.weaponsTaken[kWeaponNames[i]] = ThrowingStats::weaponsTaken[i];

    if (options.progress) std::printf("%s", report.Table().c_str());
    int rc = 0;
    if (!options.reportFile.empty()) {
        std::ofstream f(options.reportFile, std::ios::trunc);
        f << report.Json() << "\n";
        f.close();
        if (!f) {
            eng::Log::Error("autoplay: could not write " + options.reportFile);
            rc = 1;
        }
    }
    if (out) *out = std::move(report);
    return rc;
}
