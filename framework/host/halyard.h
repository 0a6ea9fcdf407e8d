#pragma once
// The framework host. It is not placed in any scene: at app start, before the first scene,
// it clones the "Halyard" blueprint (the host with its modules as children) and keeps it
// across scene loads. Every other part reaches a module through the accessors below.
#include <string>

#include "framework/host/singleton_behaviour.h"

namespace HalyardNamespace {
class AdsModule;
class AnalyticsModule;
class AnimationModule;
class AudioModule;
class GalleryModule;
class ShopModule;
class UIModule;

// Registers every framework component and asset type by its class name.
void RegisterFrameworkTypes();
}  // namespace HalyardNamespace

class Halyard : public SingletonBehaviour<Halyard> {
public:
    static constexpr const char* PREFS_GAME_VERSION = "Halyard_GameVersion";

    struct SessionVersion {
        std::string previousVersion;
        std::string currentVersion;
        SessionVersion() = default;
        SessionVersion(std::string prev, std::string curr) : previousVersion(std::move(prev)), currentVersion(std::move(curr)) {}
    };

    eng::Ref<HalyardNamespace::AdsModule> adsModule;
    eng::Ref<HalyardNamespace::AnalyticsModule> analyticsModule;
    eng::Ref<HalyardNamespace::AnimationModule> animationModule;
    eng::Ref<HalyardNamespace::AudioModule> audioModule;
    eng::Ref<HalyardNamespace::GalleryModule> galleryModule;
    eng::Ref<HalyardNamespace::ShopModule> shopModule;
    eng::Ref<HalyardNamespace::UIModule> uiModule;  // required

    // Published module references (none when absent or gone).
    static HalyardNamespace::AdsModule* Ads();
    static HalyardNamespace::AnalyticsModule* Analytics();
    static HalyardNamespace::AnimationModule* Animation();  // framework use only
    static HalyardNamespace::AudioModule* Audio();
    static HalyardNamespace::GalleryModule* Gallery();
    static HalyardNamespace::ShopModule* Shop();
    static HalyardNamespace::UIModule* UI();
    static const SessionVersion& Session();

    // Installs the start-up hook that runs Initialize before the first scene loads, and
    // the frame step that advances animation jobs. `drawsUi` false: the engine never draws,
    // and its UI kit sprites are blank.
    static void InstallStartupHook(eng::Engine& engine, bool drawsUi = true);
    // Loads the "Halyard" blueprint, clones it and keeps it across scene loads.
    static void Initialize();

    void OnCreated() override;
    void OnStart() override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnLevelClosed() override;

private:
    // What the accessors answer, written once per engine when its host is made.
    struct Published {
        eng::Ref<HalyardNamespace::AdsModule> ads;
        eng::Ref<HalyardNamespace::AnalyticsModule> analytics;
        eng::Ref<HalyardNamespace::AnimationModule> animation;
        eng::Ref<HalyardNamespace::AudioModule> audio;
        eng::Ref<HalyardNamespace::GalleryModule> gallery;
        eng::Ref<HalyardNamespace::ShopModule> shop;
        eng::Ref<HalyardNamespace::UIModule> ui;
        SessionVersion session;
    };
    static Published& Current() { return eng::PerEngine<Published>(); }
};
