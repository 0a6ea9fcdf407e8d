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
    // the frame step that advances animation jobs.
    static void InstallStartupHook(eng::Engine& engine);
    // Loads the "Halyard" blueprint, clones it and keeps it across scene loads.
    static void Initialize();

    void OnCreated() override;
    void OnStart() override;
    void Fields(eng::Archive& ar) override;

protected:
    void OnLevelClosed() override;

private:
    static inline eng::Ref<HalyardNamespace::AdsModule> s_ads;
    static inline eng::Ref<HalyardNamespace::AnalyticsModule> s_analytics;
    static inline eng::Ref<HalyardNamespace::AnimationModule> s_animation;
    static inline eng::Ref<HalyardNamespace::AudioModule> s_audio;
    static inline eng::Ref<HalyardNamespace::GalleryModule> s_gallery;
    static inline eng::Ref<HalyardNamespace::ShopModule> s_shop;
    static inline eng::Ref<HalyardNamespace::UIModule> s_ui;
    static inline SessionVersion s_session;
};
