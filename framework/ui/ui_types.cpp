#include "framework/ui/ui_module.h"
#include "framework/ui/ui_screen.h"

namespace HalyardNamespace {

void RegisterUiModuleTypes() {
    eng::RegisterComponent<UIModule>("UIModule");
    eng::RegisterComponent<UIScreen>("UIScreen");
}

}  // namespace HalyardNamespace
