/*
 * Registers the framework's service components and the ads configuration asset with the engine,
 * under the same text as their class names, then has the audio and SDK layers register their own
 * types.
 */
#include "framework/services/ads_module.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"
#include "platform/sdk/sdk.h"

namespace HalyardNamespace {

void RegisterServicesTypes() {
    eng::RegisterComponent<AnalyticsModule>("AnalyticsModule");
    eng::RegisterComponent<AdsModule>("AdsModule");
    eng::RegisterComponent<BannerBackground>("BannerBackground");
    eng::RegisterComponent<AudioModule>("AudioModule");
    eng::RegisterAsset<AdsConfiguration>("AdsConfiguration");
    eng::RegisterAudioTypes();
    sdk::RegisterTypes();
}

}  // namespace HalyardNamespace
