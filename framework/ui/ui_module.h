#pragma once
// UI module (minimal until the menus land).
#include "platform/core/engine.h"

namespace HalyardNamespace {

class UIModule : public eng::Component {
public:
    void ClearCelebrationParticles() {}
};

}  // namespace HalyardNamespace
