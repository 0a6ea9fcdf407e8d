#pragma once
// Analytics and remote configuration module (minimal until the services land).
#include "platform/core/engine.h"

namespace HalyardNamespace {

class AnalyticsModule : public eng::Component {
public:
    void Initialize() { initialized_ = true; }
    bool Initialized() const { return initialized_; }

private:
    bool initialized_ = false;
};

}  // namespace HalyardNamespace
