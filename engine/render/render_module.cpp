/*
 * Registers the render components by class name and creates the asset service they look up through
 * the world.
 */
#include "engine/render/render_module.h"

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_mesh.h"

namespace horde {

void registerRenderClasses(ClassRegistry& classes) {
  classes.add<MeshRenderer>("MeshRenderer");
  classes.add<TextMesh>("TextMesh");
  classes.add<Camera>("Camera");
  classes.add<Light>("Light");
}

std::unique_ptr<RenderAssets> installRender(World& world, AssetRoot root) {
  auto assets = std::make_unique<RenderAssets>(std::move(root));
  // The world gets a plain pointer; ownership goes to the caller with the return value.
  world.provide<RenderAssets>(assets.get());
  return assets;
}

}  // namespace horde
