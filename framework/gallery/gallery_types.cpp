/*
 * Ties the gallery's two components and two asset types to the string names under which the engine
 * registers them.
 */
#include "framework/gallery/gallery_item.h"
#include "framework/gallery/gallery_module.h"

namespace HalyardNamespace {

void RegisterGalleryTypes() {
    eng::RegisterComponent<GalleryModule>("GalleryModule");
    eng::RegisterComponent<GalleryItem>("GalleryItem");
    eng::RegisterAsset<GalleryConfiguration>("GalleryConfiguration");
    eng::RegisterAsset<LevelData>("LevelData");
}

}  // namespace HalyardNamespace
