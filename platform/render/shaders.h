#pragma once
// GLSL sources of the built-in shaders. One scene source compiled once per shader kind
// (a KIND define picks the shading); one overlay source; one sky gradient source.
namespace eng::gpu {

extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace eng::gpu
