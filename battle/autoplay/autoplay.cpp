#include "battle/autoplay/autoplay.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "battle/area_placer.h"
#include "battle/force_shield.h"
#include "battle/game_flow.h"
#include "battle/game_manager.h"
#include "battle/level_end.h"
#include "battle/level_manager.h"
#include "battle/replay.h"
#include "battle/runtime.h"
#include "battle/autoplay/autoplay_shop.h"
#include "battle/throwing/player_shoot.h"
#include "battle/game_session.h"
#include "battle/throwing/weapon.h"
#include "framework/gallery/gallery_save_data.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_module.h"
#include "framework/shop/shop_save_data.h"
#include "framework/ui/ui_module.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

using eng::Vector2;
using eng::Vector3;

// ---- the scripted player ----

namespace {
constexpr int kFinger = 0;
constexpr std::string_view kShooterName = "PlayerCatapult";
}  // namespace

void TapUiObject(eng::Engine& engine, const eng::SceneObject& object) {
    auto* rt = object.GetComponent<eng::ui::UiRect>();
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
    void Step(eng::Engine& engine, int& releases) {
        const std::uint64_t frame = engine.FrameCount() + 1;  // the frame whose poll takes new events
        if (frame < busyUntil_) return;
        // The main menu over the arena: press play.
        if (HalyardNamespace::UIModule* ui = Halyard::UI(); ui && ui->IsVisible(UIElementType::MainMenu)) {
            eng::ui::Button* play = ui->Screen<HalyardNamespace::MainMenuScreen>()->startLevelButton.Get();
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
        // Drawn one by one: the order a call's arguments are worked out in is the compiler's.
        const float up = off(rng_), across = off(rng_);
        Vector2 from = release + Vector2(across, -160.0f + up * 0.5f);
        const int steps = 6 + static_cast<int>(rng_() % 6);
        eng::Input::Script().Drag(kFinger, from, release, frame, steps);
        busyUntil_ = frame + static_cast<std::uint64_t>(steps) + 3;
        readyFor_ = 0;
        reaction_ = 8 + static_cast<int>(rng_() % 20);
        ++releases;
    }

private:
    // The active "PlayerCatapult"'s launcher, as a search by name finds it; the one found
    // is held while it stays so (a search of every object each frame cost more than the
    // rest of the player's step).
    PlayerShoot* FindShooter(eng::Engine& engine) {
        if (PlayerShoot* held = shooter_.Get(); held && held->Owner().ActiveInTree() && held->Owner().Name() == kShooterName) return held;
        eng::SceneObject* o = engine.FindByName(kShooterName);
        PlayerShoot* found = o ? o->GetComponent<PlayerShoot>() : nullptr;
        shooter_ = eng::Ref<PlayerShoot>(found);
        return found;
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
        const float depth = z(rng_), side = x(rng_);
        return Vector3(side, 0.0f, depth);
    }

    std::mt19937 rng_;
    std::uint64_t busyUntil_ = 0;
    int readyFor_ = 0;
    int reaction_ = 12;
    std::vector<eng::SceneObject*> tagged_;
    eng::Ref<PlayerShoot> shooter_;
};

// The button to press on this battle's level-end screen, once it takes presses: the bonus
// reward's "no thanks" (the level-complete screen follows), the framework's next-level
// button after a win (restart when staying on the level), its restart (or, in the skip
// variant, skip) button after a loss; the battle's own Continue / Retry when the UI has no
// such screen.
eng::SceneObject* EndButton(bool won, bool stay, LevelManager& lm) {
    using HalyardNamespace::UIModule;
    UIModule* ui = Halyard::UI();
    auto pressable = [](eng::ui::Button* b) { return b && b->Interactable() && b->Owner().ActiveInTree(); };
    if (ui && won && ui->IsVisible(UIElementType::BonusLevelRewardMenu)) {
        for (eng::ui::Button* b : {ui->Screen<HalyardNamespace::BonusRewardScreen>()->bonusLevelRewardV1ContinueButton.Get(), ui->Screen<HalyardNamespace::BonusRewardScreen>()->bonusLevelRewardV2ContinueButton.Get()})
            if (pressable(b)) return &b->Owner();
        return nullptr;
    }
    if (ui && ui->IsVisible(won ? UIElementType::LevelCompletedMenu : UIElementType::LevelFailedMenu)) {
        eng::ui::Button* b = won ? (stay ? ui->Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedRestartButton.Get() : ui->Screen<HalyardNamespace::LevelCompletedScreen>()->levelCompletedNextLevelButton.Get())
                                 : ui->Screen<HalyardNamespace::LevelFailedScreen>()->levelFailedRestartButton.Get();
        if (!won && (!b || !b->Owner().ActiveInTree())) b = ui->Screen<HalyardNamespace::LevelFailedScreen>()->levelFailedContinueButton.Get();
        return pressable(b) ? &b->Owner() : nullptr;
    }
    eng::SceneObject* handOver = won ? lm.continueGame.Get() : lm.retryButton.Get();
    if (!handOver) return nullptr;
    if (auto* screen = handOver->GetComponent<LevelEndScreen>()) handOver = screen->fallback.Get();
    return handOver && handOver->ActiveInTree() ? handOver : nullptr;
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

// The balance counters at one moment; a battle's figures are the difference.
struct Counters {
    int soldiersByGun[arsenal::kGuns] = {};
    int weaponsTaken[arsenal::kWeapons] = {};
    int throws[2] = {};
    std::int64_t coins = 0;

    static Counters Now() {
        Counters c;
        const GameSession& session = GameSession::Current();
        std::copy(std::begin(session.throwing.soldiersByGun), std::end(session.throwing.soldiersByGun), c.soldiersByGun);
        std::copy(std::begin(session.throwing.weaponsTaken), std::end(session.throwing.weaponsTaken), c.weaponsTaken);
        std::copy(std::begin(session.throwing.throws), std::end(session.throwing.throws), c.throws);
        c.coins = session.levelEndCoins;
        return c;
    }
    // Soldiers, weapons, coins and the shop's balance since `before`, into `row`.
    static void Since(const Counters& before, AutoplayReport::Battle& row) {
        const Counters now = Now();
        row.soldiers = 0;
        row.soldiersByGun.clear();
        row.weaponsTaken.clear();
        for (const ArmsRow& arms : kArsenal) {
            const auto g = static_cast<std::size_t>(arms.gun);
            if (int n = now.soldiersByGun[g] - before.soldiersByGun[g]) row.soldiersByGun[std::string(arms.gunName)] = n, row.soldiers += n;
            if (!arms.weapon) continue;
            const auto w = static_cast<std::size_t>(*arms.weapon);
            if (int n = now.weaponsTaken[w] - before.weaponsTaken[w]) row.weaponsTaken[std::string(arms.weaponName)] = n;
        }
        row.playerThrows = now.throws[0] - before.throws[0];
        row.aiThrows = now.throws[1] - before.throws[1];
        row.coinsEarned = now.coins - before.coins;
        if (HalyardNamespace::ShopModule* shop = Halyard::Shop()) row.coinsBalance = shop->Coins();
    }
};

// After the fallen shield: stop there, go through the level-end screen until its button
// is taken (the battle's own engine ends there), or on into the next battle's scene.
enum class AfterBattle { Stop, Leave, NextBattle };

// Plays battle `index` on `engine`, from its battle scene (waiting for it to load) to what
// `after` says, a shop visit first when `mayShop` and the shopper wants one. Fills `row`;
// false when the scene never became a battle.
bool PlayBattle(eng::Engine& engine, const AutoplayOptions& o, int index, bool mayShop, AfterBattle after, AutoplayReport::Battle& row) {
    row = AutoplayReport::Battle();
    row.index = index;
    const std::uint64_t framesBefore = engine.FrameCount();
    const AutoplaySeeds seeds = SeedsOfBattle(o.seed, index);
    ScriptedPlayer player(seeds.player);
    AutoplayShopper shopper(seeds.shopper);
    const float dt = o.frameTime;
    auto idleFrame = [&] {  // a frame in which the player only looks (menus)
        engine.Tick(dt);
        if (o.afterFrame) o.afterFrame();
    };
    auto frame = [&] {
        player.Step(engine, row.releases);
        idleFrame();
    };
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds && !engine.QuitRequested(); t += dt) frame();
    };
    const Counters before = Counters::Now();
    auto finish = [&] {
        Counters::Since(before, row);
        row.frames = static_cast<long>(engine.FrameCount() - framesBefore);
    };

    // The host hands the shop its configuration on the engine's first frame.
    if (engine.FrameCount() == 0) idleFrame();
    // Wait for the battle scene (the boot, or the reload after the last battle).
    for (double waited = 0; !GameManager::Instance() && waited < 10; waited += dt) frame();
    GameManager* gm = GameManager::Instance();
    if (!gm) {
        eng::Log::Error("autoplay: the scene holds no battle");
        return false;
    }
    const eng::ObjectId battleId = gm->Id();
    auto left = [&] {
        GameManager* now = GameManager::Instance();
        return !now || now->Id() != battleId;
    };
    // Before the first throw, the shop now and then.
    if (mayShop && shopper.Due()) row.itemsBought = shopper.Visit(engine, idleFrame, dt);
    const LevelManager* levelManager = LevelManager::Instance();
    row.level = levelManager ? levelManager->CurrentLevel() + 1 : 0;

    // From the first throw to a fallen shield, or to the limit.
    double started = -1, elapsed = 0, sinceLoad = 0;
    bool stuck = false;
    while (!engine.QuitRequested()) {
        frame();
        if (left()) break;  // reloaded under us
        gm = GameManager::Instance();
        sinceLoad += dt;
        if (gm->gameStarted && started < 0) started = eng::Time::Now();
        if (started >= 0) elapsed = eng::Time::Now() - started;
        if (gm->isGameOver) break;
        if (o.traceEvery > 0 && started >= 0 && std::fmod(elapsed, o.traceEvery) < dt) Trace(*gm, elapsed);
        if (elapsed > o.maxBattleSeconds || (started < 0 && sinceLoad > o.maxBattleSeconds)) {
            stuck = true;
            break;
        }
    }
    gm = GameManager::Instance();
    bool won = false;
    if (stuck) {
        row.winner = "stuck";
    } else if (gm && gm->isGameOver) {
        won = gm->LoserTeam() == Team::Enemy;
        row.winner = won ? "player" : "ai";
    } else {
        // The run ended (--seconds, --frames) before a shield fell: no length to count.
        row.winner = "cut short";
    }
    row.seconds = elapsed;
    // Look at the result: going on, for a moment; else (the battle's own engine, or the
    // run's end) until the level-end card has popped in whole and the reward is counted.
    if (!stuck && gm && gm->isGameOver) run(after == AfterBattle::NextBattle ? 1.5 : 2.5);
    if (o.atEndCard && !engine.QuitRequested()) o.atEndCard(row);
    if (after == AfterBattle::Stop || engine.QuitRequested()) {
        finish();
        return true;
    }

    // Then press the level-end screen's button.
    // Left for the next battle: its scene loaded, or on the way (a fade, a pending load).
    auto taken = [&] {
        if (after == AfterBattle::NextBattle) return left();
        const GameFlow* flow = GameFlow::Instance();
        return left() || engine.HasPendingLoad() || (flow && flow->Leaving());
    };
    LevelManager* lm = LevelManager::Instance();
    if (lm && !stuck) {
        // A screen's button takes presses once its card has popped in (and the
        // next-unlock bar has filled); a bonus screen leads to the level-complete one.
        double lastTap = -1;
        for (double t = 0; t < 14.0 && !engine.QuitRequested() && !taken(); t += dt) {
            if (lastTap < 0 || t - lastTap > 0.6)
                if (LevelManager* now = LevelManager::Instance())
                    if (eng::SceneObject* button = EndButton(won, o.level >= 0, *now)) {
                        TapUiObject(engine, *button);
                        lastTap = t;
                    }
            frame();
        }
    }
    if (!taken()) {
        // The button did not take the tap (or the battle hung): reload as Retry would.
        row.endButtonMissed = true;
        if (after == AfterBattle::NextBattle) {
            if ((lm = LevelManager::Instance())) won && !stuck ? lm->ContinueGame() : lm->RetryGame();
            else eng::Scenes::Load(0);
            frame();
        }
    }
    // Capsules still opening while the level-end screen shows belong to this battle.
    finish();
    eng::Input::Script().Clear();
    return true;
}

void PrintBattle(const AutoplayOptions& o, const AutoplayReport::Battle& row) {
    if (!o.progress) return;
    std::printf("%s\n", row.Line(o.firstBattle + o.battles).c_str());
    std::fflush(stdout);
}

// The closing table on stdout and the report file; 1 when the file could not be written.
int Close(AutoplayReport& report, const AutoplayOptions& o, double wallSeconds, AutoplayReport* out) {
    report.seed = o.seed;
    report.device = o.device;
    report.levelOption = o.level;
    report.ads = o.ads;
    report.frameTime = o.frameTime;
    report.wallSeconds = wallSeconds;
    report.Tally();
    if (o.progress) std::printf("%s", report.Table().c_str());
    const int rc = o.reportFile.empty() || report.Write(o.reportFile) ? 0 : 1;
    if (out) *out = std::move(report);
    return rc;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

AutoplaySeeds SeedsOfBattle(std::uint32_t runSeed, int index) {
    // splitmix64 of the pair: neighbouring seeds and battles give unrelated streams.
    auto mix = [](std::uint64_t z) {
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    const std::uint64_t a = mix((std::uint64_t(runSeed) << 32) | std::uint32_t(index));
    const std::uint64_t b = mix(a);
    return {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(b)};
}

int RunAutoplay(eng::Engine& engine, const AutoplayOptions& o, AutoplayReport* out) {
    AutoplayReport report;
    const auto wallStart = std::chrono::steady_clock::now();
    for (int b = 0; b < o.battles && !engine.QuitRequested(); ++b) {
        const bool last = b + 1 >= o.battles;
        AutoplayReport::Battle row;
        // The first battle starts at once; later ones may visit the shop first.
        if (!PlayBattle(engine, o, o.firstBattle + b, b > 0, last ? AfterBattle::Stop : AfterBattle::NextBattle, row)) return 1;
        PrintBattle(o, row);
        report.perBattle.push_back(row);
        if (o.afterBattle) o.afterBattle(row);
    }
    return Close(report, o, SecondsSince(wallStart), out);
}

namespace {

using StartingFiles = std::vector<ReplayFile::File>;

// Why a starting file the game would refuse is unusable; empty when it loads (or is no
// file the game reads at start).
std::string Damage(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string why;
    if (name == HalyardNamespace::ShopSaveData::kFileName) {
        if (!HalyardNamespace::ShopSaveData::FromNrbf(bytes, &why)) return why.empty() ? "it does not load" : why;
    } else if (name == HalyardNamespace::GallerySaveData::kFileName) {
        if (!HalyardNamespace::GallerySaveData::FromNrbf(bytes, &why)) return why.empty() ? "it does not load" : why;
    } else if (name == "prefs.json") {
        const nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (j.is_discarded()) return "not JSON";
        if (!j.is_object()) return "not a JSON object";
    }
    return {};
}

// The player data in `from` that battles start from, checked here, once, under the names
// the player knows: a damaged file is said and left out (every battle's engine would report
// it under its scratch copy's name, and start without it anyway).
StartingFiles ReadStartingFiles(const std::filesystem::path& from) {
    StartingFiles files = ReadPlayerData(from);
    std::erase_if(files, [&](const ReplayFile::File& f) {
        const std::string why = Damage(f.name, f.bytes);
        if (!why.empty()) eng::Log::Error("autoplay: " + (from / f.name).string() + " is damaged (" + why + "): every battle starts as if it were missing");
        return !why.empty();
    });
    return files;
}

// The navigation bakes cached in `from`, copied into `to`: named by what was baked, and
// checked when loaded, so a battle that finds one there plays as if it had baked.
void CopyBakeCaches(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(from, ec))
        if (eng::NavigationSystem::IsBakeCache(entry.path()) && entry.is_regular_file(ec))
            std::filesystem::copy_file(entry.path(), to / entry.path().filename(), std::filesystem::copy_options::skip_existing, ec);
}

// The player data a run starts from, held in memory, and a scratch folder that every
// battle's engine gets a fresh copy of it in. The run's own folder is only read.
class PlayerDataCopies {
public:
    explicit PlayerDataCopies(const std::filesystem::path& from) : files_(ReadStartingFiles(from)) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "shieldfall-autoplay-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            scratch_ = pattern;
            eng::fs::MarkScratchFolder(scratch_);  // thrown away after the run: saves need no flush
            CopyBakeCaches(from, scratch_);
        } else {
            eng::Log::Error("autoplay: cannot make a scratch folder for the battles' player data: " + std::string(std::strerror(errno)));
        }
    }
    ~PlayerDataCopies() {
        if (scratch_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(scratch_, ec);
        eng::fs::UnmarkScratchFolder(scratch_);
    }
    PlayerDataCopies(const PlayerDataCopies&) = delete;
    PlayerDataCopies& operator=(const PlayerDataCopies&) = delete;

    // The scratch folder holding the starting files and nothing else (but the navigation
    // bake caches an earlier battle left: each loads as the mesh its bake gives, and saves
    // a battle's bake); empty when it could not be written (said once).
    std::filesystem::path Fresh() {
        if (scratch_.empty()) return {};
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_, ec))
            if (!eng::NavigationSystem::IsBakeCache(entry.path())) std::filesystem::remove_all(entry.path(), ec);
        return WritePlayerData(scratch_, files_) ? scratch_ : std::filesystem::path();
    }

private:
    StartingFiles files_;  // saves and preferences
    std::filesystem::path scratch_;
};

}  // namespace

bool CopyStartingPlayerData(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (ec) {
        eng::Log::Error("autoplay: cannot make " + to.string() + ": " + ec.message());
        return false;
    }
    CopyBakeCaches(from, to);
    return WritePlayerData(to, ReadStartingFiles(from));
}

int RunAutoplayBattles(const AutoplayEngineMaker& make, const std::filesystem::path& playerData, const AutoplayOptions& o,
                       AutoplayReport* out) {
    AutoplayReport report;
    PlayerDataCopies data(playerData);  // outlives every engine: none writes into a removed folder
    std::ofstream analytics;
    if (!o.analyticsFile.empty()) {
        analytics.open(o.analyticsFile, std::ios::binary | std::ios::trunc);
        if (!analytics) {
            eng::Log::Error("autoplay: cannot write " + o.analyticsFile);
            return 1;
        }
    }
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<eng::Engine> engine;
    for (int b = 0; b < o.battles; ++b) {
        const int index = o.firstBattle + b;
        engine.reset();  // one engine at a time
        BattleEngineSetup setup;
        setup.index = index;
        setup.engineSeed = SeedsOfBattle(o.seed, index).engine;
        setup.dataDir = data.Fresh();
        if (setup.dataDir.empty() || !(engine = make(setup))) return 1;
        AutoplayReport::Battle row;
        if (!PlayBattle(*engine, o, index, true, AfterBattle::Leave, row)) return 1;
        // The battle's analytics, written line by line into its scratch folder.
        if (analytics.is_open())
            if (const std::optional<std::string> lines = eng::fs::ReadText(setup.dataDir / "analytics.jsonl")) analytics << *lines;
        PrintBattle(o, row);
        report.perBattle.push_back(row);
        if (o.afterBattle) o.afterBattle(row);
        if (engine->QuitRequested()) break;
    }
    if (engine && o.atRunEnd) o.atRunEnd();
    engine.reset();  // its preferences are saved now, into a folder that is still there
    if (analytics.is_open() && !analytics.flush()) {
        eng::Log::Error("autoplay: cannot write " + o.analyticsFile);
        return 1;
    }
    return Close(report, o, SecondsSince(wallStart), out);
}
