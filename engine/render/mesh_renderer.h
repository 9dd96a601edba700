#pragma once
// Draws a mesh with a material. `mesh` is a built-in primitive ("cube", "sphere", "capsule",
// "cylinder", "plane", "quad") or the resource path of a mesh; `material` is the resource path
// of a material under assets/materials/.
//
// sharedMaterial() is the material as loaded, shared by every renderer that names it.
// setMainTexture() changes the texture through a look shared by every renderer of the same
// material and texture (a skin), or on the own copy if there is one. material() gives this
// renderer its own copy of what it draws on first use and returns it from then on, so a change
// of look stays on this object. What is drawn is drawnMaterial(): the own copy if there is one,
// else the shared look, else the shared material. Changing the `material` field drops both.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/render/material.h"

namespace horde {

enum class MeshPrimitive { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };

// The primitive of that name, or nothing.
std::optional<MeshPrimitive> meshPrimitiveNamed(std::string_view name);

class MeshRenderer : public Component {
 public:
  std::string meshPath;      // field "mesh"
  std::string materialPath;  // field "material"

  MeshRenderer() = default;
  // A copy takes the fields and a copy of the source's own material, if it has one.
  MeshRenderer(const MeshRenderer& o);

  // The primitive `mesh` names, or None for a mesh resource (or no mesh).
  MeshPrimitive primitive() const;
  // Null when `material` is empty or cannot be loaded (an error line says why).
  const Material* sharedMaterial() const;
  // This renderer's own material, copied on the first call from what it draws (or from a
  // default material).
  Material& material();
  // Draws with `texture` as the main texture: on the own copy if there is one, else through the
  // look RenderAssets shares for this material and texture (no copy per renderer).
  void setMainTexture(std::string_view texture);
  const Material* drawnMaterial() const;
  bool hasOwnMaterial() const;

  void onCreated() override;

  static void describe(ClassBuilder<MeshRenderer>& b);

 private:
  void bindIfChanged() const;
  void error(const std::string& what) const;

  mutable std::shared_ptr<const Material> shared_;
  mutable std::string boundPath_;
  mutable bool bindTried_ = false;
  mutable std::shared_ptr<const Material> look_;  // shared_ with another main texture
  mutable std::unique_ptr<Material> own_;
};

}  // namespace horde
