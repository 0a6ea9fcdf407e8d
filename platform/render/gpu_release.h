#pragma once
// Frees the GPU side of textures and render targets when their asset goes away. A no-op
// when no renderer runs, or when the handle belongs to a context that is already gone.
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace eng::gpu {

void ReleaseTexture(Texture::Gpu& g);
void ReleaseRenderTexture(RenderTexture::Gpu& g);
void ReleaseMesh(Mesh::Gpu& g);

}  // namespace eng::gpu
