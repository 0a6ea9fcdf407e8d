#pragma once
// Gallery module (minimal until the gallery lands).
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/core/resources.h"

namespace HalyardNamespace {

class GalleryConfiguration : public eng::Asset {};

class GalleryModule : public eng::Component {
public:
    void SetConfiguration(GalleryConfiguration* configuration) { configuration_ = eng::Ref<GalleryConfiguration>(configuration); }
    GalleryConfiguration* Configuration() const { return configuration_.Get(); }
    // The UI module calls it whenever the gallery menu is shown; the menu fills it in.
    void OnGalleryOpening() {}
    // The active level. The configuration holds no levels yet, so there is only level 0.
    std::int32_t ActiveLevelIndex() const { return 0; }

private:
    eng::Ref<GalleryConfiguration> configuration_;
};

}  // namespace HalyardNamespace
