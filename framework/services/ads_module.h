#pragma once
// Ads module (minimal until the services land).
#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace HalyardNamespace {

class AdsConfiguration : public eng::Asset {
public:
    float InterstitialAdCooldown = 30;
    void Fields(eng::Archive& ar) override { eng::Field(ar, "InterstitialAdCooldown", InterstitialAdCooldown); }
};

class AdsModule : public eng::Component {
public:
    void SetConfiguration(AdsConfiguration* configuration) { configuration_ = eng::Ref<AdsConfiguration>(configuration); }
    AdsConfiguration* Configuration() const { return configuration_.Get(); }

private:
    eng::Ref<AdsConfiguration> configuration_;
};

}  // namespace HalyardNamespace
