/*
 * Registers five utility components with the engine, each under a string equal to its class name.
 * That string is the "type" that data files give, so changing one orphans existing data.
 */
#include "framework/util/animator_start_time_randomizer.h"
#include "framework/util/fps_display.h"
#include "framework/util/hierarchy_folder_object.h"
#include "framework/util/material_texture_offset_animator.h"
#include "framework/util/notch_compensator.h"

void RegisterUtilTypes() {
    eng::RegisterComponent<NotchCompensator>("NotchCompensator");
    eng::RegisterComponent<HierarchyFolderObject>("HierarchyFolderObject");
    eng::RegisterComponent<MaterialTextureOffsetAnimator>("MaterialTextureOffsetAnimator");
    eng::RegisterComponent<AnimatorStartTimeRandomizer>("AnimatorStartTimeRandomizer");
    eng::RegisterComponent<FPSDisplay>("FPSDisplay");
}
