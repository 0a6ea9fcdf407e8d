// Offscreen pictures of the moments a player meets, for looking at (not a test):
//   battle_pictures OUTDIR [device ...]        (devices: phone, phone-small, tablet)
// For each device: "<device>-tutorial.png" (the first battle's hand, mid-drag),
// "<device>-tutorial-rings.png" (the rings line over the first weapon, the drag learnt),
// "<device>-aim.png" (a finger holding an aim before the first throw),
// "<device>-battle.png" (20 s into an autoplay battle), "<device>-win-0.3.png",
// "<device>-win-1.0.png" and "<device>-win-3.0.png" (after the AI's shield falls, mid-battle)
// and "<device>-loss-3.0.png"; "<device>-shop-random.png" (the shop mid random unlock on the
// capsules tab) and "<device>-skinned.png" (31 s into a battle in a bought hat, skin and capsule).
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/setup.h"
#include "battle/battle_tutorials.h"
#include "battle/force_shield.h"
#include "battle/game_flow.h"
#include "battle/game_manager.h"
#include "battle/autoplay/autoplay.h"
#include "framework/host/halyard.h"
#include "framework/shop/shop_item.h"
#include "framework/shop/shop_module.h"
#include "framework/ui/ui_module.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Run {
    std::unique_ptr<eng::Engine> engine;
    bool ok = false;
};

Run Boot(const shieldfall::DeviceProfile& device, const std::filesystem::path& data, bool mainMenu = false) {
    shieldfall::Options o;
    o.offscreen = true;
    o.dataDir = data.string();
    Run r;
    r.engine = shieldfall::MakeEngine(o, device, "pictures");
    GameFlow::SetMainMenuOnNextLoad(mainMenu);  // pictures of the battle, not of the menu over it
    r.ok = r.engine && r.engine->Boot();
    return r;
}

void Seconds(eng::Engine& e, float s) {
    for (float t = 0; t < s; t += kDt) e.Tick(kDt);
}

bool Save(const std::filesystem::path& file) {
    eng::Renderer* r = eng::Renderer::Current();
    if (!r) return false;
    r->RenderFrame();
    const bool ok = r->SavePng(file);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", file.string().c_str());
    return ok;
}

// Autoplay for `seconds` of battle.
void Play(eng::Engine& e, double seconds) {
    AutoplayOptions ao;
    ao.battles = 1;
    ao.progress = false;
    const double stopAt = eng::Time::Now() + seconds;
    ao.afterFrame = [&] {
        if (eng::Time::Now() >= stopAt) e.RequestQuit();
    };
    RunAutoplay(e, ao);
}

// From the main menu by touches: the shop, the capsules tab, a random unlock caught while
// its highlight walks; then a viking hat, a desert skin and a red capsule bought, and a
// battle in them.
bool ShopAndSkins(const shieldfall::DeviceProfile& device, const std::filesystem::path& data, const std::filesystem::path& out,
                  const std::string& name) {
    Run r = Boot(device, data, true);
    HalyardNamespace::ShopModule* shop = r.ok ? Halyard::Shop() : nullptr;
    HalyardNamespace::UIModule* ui = r.ok ? Halyard::UI() : nullptr;
    if (!shop || !ui || !ui->Screen<HalyardNamespace::MainMenuScreen>()->shopButton || !shop->buyButton) return false;
    eng::Engine& e = *r.engine;
    shop->IncrementCoins(4700, false);
    Seconds(e, 0.5f);
    TapUiObject(e, ui->Screen<HalyardNamespace::MainMenuScreen>()->shopButton->Owner());
    Seconds(e, 0.8f);
    if (shop->TabButtons().size() < 3) return false;
    TapUiObject(e, shop->TabButtons()[2]->Owner());
    Seconds(e, 0.3f);
    TapUiObject(e, shop->buyButton->Owner());
    Seconds(e, 0.9f);
    Save(out / (name + "-shop-random.png"));
    Seconds(e, 4);
    for (const char* item : {"Shop_Hat_Viking", "Shop_Skin_Desert", "Shop_Capsule_Red"}) {
        CustomizationItem* i = eng::Resources::Load<CustomizationItem>(item).Get();
        if (!i) return false;
        shop->UnlockCustomizationItem(i, false);
        shop->EquipCustomizationItem(i, false);
    }
    shop->RefreshCustomization();
    // A player who has bought all that has learnt the first battle's lessons.
    eng::Prefs::SetInt(BattleTutorials::kSwipeDoneKey, 1);
    eng::Prefs::SetInt(BattleTutorials::kRingsDoneKey, 1);
    ui->HideAllMenus(0);
    GameFlow::SetMainMenuOnNextLoad(false);
    eng::Scenes::Load(0);
    Seconds(e, 0.2f);
    Play(e, 31);
    Save(out / (name + "-skinned.png"));
    return true;
}

void Fell(eng::Engine& e, Team loser, const std::filesystem::path& out, const std::string& name) {
    GameManager* gm = GameManager::Instance();
    ForceShield* shield = gm ? (loser == Team::Enemy ? gm->EnemyShieldComponent() : gm->PlayerShieldComponent()) : nullptr;
    if (!shield) return;
    shield->TakeDamage(shield->Health() + 1);
    float at = 0;
    for (float mark : {0.3f, 1.0f, 3.0f}) {
        if (loser == Team::Alliance && mark < 3.0f) continue;
        Seconds(e, mark - at);
        at = mark;
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", mark);
        Save(out / (name + "-" + (loser == Team::Enemy ? "win-" : "loss-") + label + ".png"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: battle_pictures OUTDIR [device ...]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    eng::Log::SetQuiet(true);
    std::vector<std::string> devices;
    for (int i = 2; i < argc; ++i) devices.emplace_back(argv[i]);
    if (devices.empty()) devices = {"phone", "phone-small", "tablet"};
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "battle_pictures_data";

    for (const std::string& name : devices) {
        const shieldfall::DeviceProfile* device = shieldfall::FindDevice(name);
        if (!device) {
            std::fprintf(stderr, "unknown device %s\n", name.c_str());
            return 2;
        }
        std::filesystem::remove_all(data);
        {
            // A new player's first battle: the hand shows the drag.
            Run r = Boot(*device, data);
            if (!r.ok) return 1;
            Seconds(*r.engine, 1.0f);
            Save(out / (name + "-tutorial.png"));
        }
        std::filesystem::remove_all(data);
        {
            // The drag learnt, the battle on until the first weapon lies and the line points at it.
            Run r = Boot(*device, data);
            if (!r.ok) return 1;
            eng::Prefs::SetInt(BattleTutorials::kSwipeDoneKey, 1);
            const eng::SceneObject* flow = r.engine->FindByName("GameFlow");
            const BattleTutorials* tutorials = flow ? flow->GetComponent<BattleTutorials>() : nullptr;
            if (!tutorials) return 1;
            AutoplayOptions ao;
            ao.battles = 1;
            ao.progress = false;
            float shownFor = 0;
            ao.afterFrame = [&] {
                if (tutorials->PointedWeapon() && (shownFor += kDt) > 0.5f) r.engine->RequestQuit();
            };
            RunAutoplay(*r.engine, ao);
            Save(out / (name + "-tutorial-rings.png"));
        }
        std::filesystem::remove_all(data);
        {
            // A finger down in the AI's half, dragged a little and held: the aim before the
            // first throw, with the start hint still up.
            Run r = Boot(*device, data);
            if (!r.ok) return 1;
            Seconds(*r.engine, 0.5f);
            eng::Camera* cam = eng::Camera::Main();
            if (!cam) return 1;
            const eng::Vector3 s = cam->WorldToScreenPoint(eng::Vector3(2.0f, 0.0f, 7.0f));
            const eng::Vector2 at(s.x, s.y);
            const std::uint64_t f = r.engine->FrameCount() + 1;
            eng::Input::Script().TouchDown(0, at - eng::Vector2(60, 200), eng::ScriptTime::AtFrame(f));
            for (int i = 1; i <= 10; ++i)
                eng::Input::Script().TouchMove(0, at - eng::Vector2(60, 200) * (1.0f - static_cast<float>(i) / 10.0f),
                                               eng::ScriptTime::AtFrame(f + static_cast<std::uint64_t>(i)));
            Seconds(*r.engine, 0.4f);
            Save(out / (name + "-aim.png"));
        }
        std::filesystem::remove_all(data);
        {
            Run r = Boot(*device, data);
            if (!r.ok) return 1;
            Play(*r.engine, 20);
            Save(out / (name + "-battle.png"));
            Fell(*r.engine, Team::Enemy, out, name);
        }
        std::filesystem::remove_all(data);
        {
            Run r = Boot(*device, data);
            if (!r.ok) return 1;
            Play(*r.engine, 20);
            Fell(*r.engine, Team::Alliance, out, name);
        }
        std::filesystem::remove_all(data);
        if (!ShopAndSkins(*device, data, out, name)) return 1;
    }
    std::filesystem::remove_all(data);
    return 0;
}
