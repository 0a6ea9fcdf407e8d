#include "framework/ui/ui_module.h"

namespace HalyardNamespace {

void RegisterUiModuleTypes() { eng::RegisterComponent<UIModule>("UIModule"); }

}  // namespace HalyardNamespace
