#pragma once
// Wiring of the look model into a game: its component classes and its service. The screen size
// cameras project to is the Screen service of engine/ui/screen.h, which the app provides.
#include <memory>

#include "engine/core/world.h"
#include "engine/render/render_assets.h"

namespace horde {

// Registers `MeshRenderer`, `TextMesh`, `Camera` and `Light`.
void registerRenderClasses(ClassRegistry& classes);

// Makes the materials and textures over `root` and provides them to the world; the caller keeps
// them alive longer than the world.
std::unique_ptr<RenderAssets> installRender(World& world, AssetRoot root);

}  // namespace horde
