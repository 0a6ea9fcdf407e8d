#pragma once
// The GL entry points the renderer calls, and the shading language they compile: OpenGL
// 3.3 core through libepoxy on the desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The
// shaders are written once; each source starts with kGlslHeader.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace eng::gpu {

#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
#else
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

}  // namespace eng::gpu
