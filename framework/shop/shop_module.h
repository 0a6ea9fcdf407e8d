#pragma once
// Shop module (minimal until the shop lands).
#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace HalyardNamespace {

class ShopConfiguration : public eng::Asset {};

class ShopModule : public eng::Component {
public:
    void SetConfiguration(ShopConfiguration* configuration) { configuration_ = eng::Ref<ShopConfiguration>(configuration); }
    ShopConfiguration* Configuration() const { return configuration_.Get(); }

private:
    eng::Ref<ShopConfiguration> configuration_;
};

}  // namespace HalyardNamespace
