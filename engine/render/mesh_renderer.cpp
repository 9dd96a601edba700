/*
 * Turns a renderer's two path fields into what is drawn. The material accessors first call
 * bindIfChanged(), which compares the `material` field with the path last bound, so a plain write
 * to the field takes effect at the next query. Binding fills shared_, setMainTexture() may fill
 * look_ and material() fills own_; drawnMaterial() ranks the three.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/data/resource_path.h"
#include "engine/render/render_assets.h"

namespace horde {

namespace {
struct PrimitiveName {
  const char* name;
  MeshPrimitive primitive;
};
constexpr PrimitiveName kPrimitives[] = {
    {"cube", MeshPrimitive::Cube},       {"sphere", MeshPrimitive::Sphere},
    {"capsule", MeshPrimitive::Capsule}, {"cylinder", MeshPrimitive::Cylinder},
    {"plane", MeshPrimitive::Plane},     {"quad", MeshPrimitive::Quad},
};
}  // namespace

std::optional<MeshPrimitive> meshPrimitiveNamed(std::string_view name) {
  for (const auto& p : kPrimitives)
    if (name == p.name) return p.primitive;
  return std::nullopt;
}

void MeshRenderer::describe(ClassBuilder<MeshRenderer>& b) {
  b.field("mesh", &MeshRenderer::meshPath).field("material", &MeshRenderer::materialPath);
}

MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o), meshPath(o.meshPath), materialPath(o.materialPath) {
  // Bound as the source is, so that the copy keeps the source's look.
  if (o.own_ || o.look_) {
    // Without boundPath_ and bindTried_ the copy's first bindIfChanged() would see an unbound
    // renderer and reset the look and own material.
    shared_ = o.shared_;
    boundPath_ = o.boundPath_;
    bindTried_ = o.bindTried_;
    look_ = o.look_;
    if (o.own_) own_ = std::make_unique<Material>(*o.own_);
  }
}

void MeshRenderer::error(const std::string& what) const {
  world().log().error("MeshRenderer on '" + object().path() + "': " + what);
}

MeshPrimitive MeshRenderer::primitive() const {
  return meshPrimitiveNamed(meshPath).value_or(MeshPrimitive::None);
}

void MeshRenderer::onCreated() {
  if (!meshPath.empty() && !meshPrimitiveNamed(meshPath)) {
    if (auto problem = resourcePathProblem(meshPath))
      error("mesh: " + quotedPath(meshPath) + " is neither a primitive nor a resource path (" +
            *problem + ")");
  }
  bindIfChanged();
}

void MeshRenderer::bindIfChanged() const {
  // bindTried_ tells a renderer never bound from one bound to an empty path. Both are set before
  // loading, so a failed path is reported once, not at each query.
  if (bindTried_ && boundPath_ == materialPath) return;
  bindTried_ = true;
  boundPath_ = materialPath;
  shared_.reset();
  look_.reset();
  own_.reset();
  if (materialPath.empty()) return;
  auto* assets = world().service<RenderAssets>();
  if (!assets) {
    error("no render assets are installed");
    return;
  }
  std::string why;
  shared_ = assets->material(materialPath, &why);
  if (!shared_) error("material: " + why);
}

const Material* MeshRenderer::sharedMaterial() const {
  bindIfChanged();
  return shared_.get();
}

Material& MeshRenderer::material() {
  bindIfChanged();
  if (!own_) {
    // Starting from the look keeps a texture set earlier through setMainTexture().
    const Material* drawn = look_ ? look_.get() : shared_.get();
    own_ = drawn ? std::make_unique<Material>(*drawn) : std::make_unique<Material>();
    own_->name = (shared_ ? shared_->name : std::string("default")) + " (" + object().name() + ")";
  }
  return *own_;
}

void MeshRenderer::setMainTexture(std::string_view texture) {
  bindIfChanged();
  // With an own copy, or without the service, the texture goes on the own copy, which material()
  // makes if needed.
  auto* assets = own_ ? nullptr : world().service<RenderAssets>();
  if (!assets) {
    material().setMainTexture(std::string(texture));
    return;
  }
  // Built from shared_, not the previous look, so a second texture replaces the first.
  look_ = assets->withMainTexture(shared_, texture);
}

bool MeshRenderer::hasOwnMaterial() const {
  bindIfChanged();
  return own_ != nullptr;
}

const Material* MeshRenderer::drawnMaterial() const {
  bindIfChanged();
  if (own_) return own_.get();
  return look_ ? look_.get() : shared_.get();
}

}  // namespace horde
