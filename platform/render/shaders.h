#pragma once
// GLSL sources of the built-in shaders. One scene source (its common part ahead of each
// stage) compiled once per shader kind, texturing and width (KIND picks the shading,
// TEXTURED whether the main texture is read, WIDE a lit kind's rim and fog per pixel);
// one overlay source; one sky gradient source.
namespace eng::gpu {

extern const char* const kSceneCommon;
extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace eng::gpu
