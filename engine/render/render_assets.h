#pragma once
// Materials and textures by resource path, each read once and shared: a material loaded here is
// the "shared material" of every renderer naming it. Provided to the world by installRender.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/string_hash.h"
#include "engine/data/resource_path.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace horde {

class RenderAssets {
 public:
  explicit RenderAssets(AssetRoot root);

  // The material at assets/materials/<path>.json, or null with the reason in `error` (a path
  // that failed is not retried). Shared materials are read-only: a renderer that needs another
  // look makes its own copy (MeshRenderer::material()).
  std::shared_ptr<const Material> material(std::string_view path, std::string* error = nullptr);
  // Registers a material under a path (tests and tools), replacing what was there; renderers
  // bound to the old one keep it.
  std::shared_ptr<const Material> addMaterial(const std::string& path, Material m);
  // `base` (null: a default material) with another main texture, made once per pair and shared
  // by every renderer drawing it, so a skin worn by thousands of units is one material.
  std::shared_ptr<const Material> withMainTexture(const std::shared_ptr<const Material>& base,
                                                  std::string_view texture);
  // The texture at a resource path, or null with the reason in `error` for a malformed path.
  const Texture* texture(std::string_view path, std::string* error = nullptr);

  const AssetRoot& root() const { return root_; }

 private:
  struct MaterialEntry {
    std::shared_ptr<const Material> material;
    std::string error;
  };
  struct Variants {
    std::shared_ptr<const Material> base;  // kept so that its address names no other material
    std::vector<std::shared_ptr<const Material>> looks;  // one per main texture
  };
  AssetRoot root_;
  std::unordered_map<std::string, MaterialEntry, StringHash, std::equal_to<>> materials_;
  std::unordered_map<std::string, Texture, StringHash, std::equal_to<>> textures_;
  std::unordered_map<const Material*, Variants> variants_;
};

}  // namespace horde
