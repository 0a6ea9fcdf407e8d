#include "framework/gallery/gallery_module.h"

namespace HalyardNamespace {

void RegisterGalleryTypes() {
    eng::RegisterComponent<GalleryModule>("GalleryModule");
    eng::RegisterAsset<GalleryConfiguration>("GalleryConfiguration");
}

}  // namespace HalyardNamespace
