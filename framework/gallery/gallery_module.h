#pragma once
// Gallery module (minimal until the gallery lands).
#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace HalyardNamespace {

class GalleryConfiguration : public eng::Asset {};

class GalleryModule : public eng::Component {
public:
    void SetConfiguration(GalleryConfiguration* configuration) { configuration_ = eng::Ref<GalleryConfiguration>(configuration); }
    GalleryConfiguration* Configuration() const { return configuration_.Get(); }

private:
    eng::Ref<GalleryConfiguration> configuration_;
};

}  // namespace HalyardNamespace
