#include "framework/services/ads_module.h"
#include "framework/services/analytics_module.h"
#include "framework/services/audio_module.h"

namespace HalyardNamespace {

void RegisterServicesTypes() {
    eng::RegisterComponent<AnalyticsModule>("AnalyticsModule");
    eng::RegisterComponent<AdsModule>("AdsModule");
    eng::RegisterComponent<AudioModule>("AudioModule");
    eng::RegisterAsset<AdsConfiguration>("AdsConfiguration");
}

}  // namespace HalyardNamespace
