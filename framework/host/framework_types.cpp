/*
 * Registers the host and animation components directly, then calls the services, shop, gallery, UI
 * and util registration functions in that order, so one call covers them all.
 */
#include "framework/animation/animation_module.h"
#include "framework/host/halyard.h"

void RegisterUtilTypes();

namespace HalyardNamespace {

void RegisterServicesTypes();
void RegisterShopTypes();
void RegisterGalleryTypes();
void RegisterUiModuleTypes();

void RegisterFrameworkTypes() {
    eng::RegisterComponent<Halyard>("Halyard");
    eng::RegisterComponent<AnimationModule>("AnimationModule");
    RegisterServicesTypes();
    RegisterShopTypes();
    RegisterGalleryTypes();
    RegisterUiModuleTypes();
    ::RegisterUtilTypes();
}

}  // namespace HalyardNamespace
