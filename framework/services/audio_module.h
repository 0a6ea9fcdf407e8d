#pragma once
// Audio module (minimal until the services land).
#include "platform/core/engine.h"

namespace HalyardNamespace {

class AudioModule : public eng::Component {};

}  // namespace HalyardNamespace
