/*
 * Caches materials, their retextured variants and textures, handing out the stored object on
 * repeat requests. Materials go through materials_, where failures are remembered too;
 * withMainTexture() derives looks from a material and files them in variants_ under its address.
 * Textures carry only names and a size read from the PNG header, never pixels.
 */
#include "engine/render/render_assets.h"

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/data/load_error.h"

namespace horde {

namespace {

// Width and height from a PNG's IHDR chunk; false when the file is not a PNG.
bool pngSize(const std::filesystem::path& file, int& width, int& height) {
  std::ifstream in(file, std::ios::binary);
  // 24 bytes end just after the height: signature at 0, chunk length at 8, chunk type at 12, width
  // at 16, height at 20. A shorter file fails the read.
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return false;
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i)
    if (h[i] != kSignature[i]) return false;
  if (std::string_view(reinterpret_cast<char*>(h.data()) + 12, 4) != "IHDR") return false;
  auto be32 = [&](int at) {
    // PNG stores the high byte first: 00 00 01 00 gives 256. Widening before the shift keeps a
    // high byte of 0x80 or more out of an int's sign bit.
    return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 |
           uint32_t(h[at + 3]);
  };
  const uint32_t w = be32(16), hgt = be32(20);
  // Sides from 1 to 65536 pass, which also keeps the casts to int in range.
  if (w == 0 || hgt == 0 || w > (1u << 16) || hgt > (1u << 16)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(hgt);
  return true;
}

}  // namespace

RenderAssets::RenderAssets(AssetRoot root) : root_(std::move(root)) {}

std::shared_ptr<const Material> RenderAssets::material(std::string_view path, std::string* error) {
  auto it = materials_.find(path);
  if (it == materials_.end()) {
    MaterialEntry e;
    try {
      const auto file = root_.file("materials", path, ".json");
      std::ifstream in(file, std::ios::binary);
      if (!in) throw LoadError("material " + quotedPath(path) + ": no file " + file.string());
      std::ostringstream text;
      text << in.rdbuf();
      e.material = std::make_shared<const Material>(
          parseMaterial(text.str(), file.string(), std::string(path)));
    } catch (const LoadError& err) {
      // The entry is stored with a null material and this message, so later calls repeat the error
      // without reading the file.
      e.error = err.what();
    }
    it = materials_.emplace(std::string(path), std::move(e)).first;
  }
  if (!it->second.material && error) *error = it->second.error;
  return it->second.material;
}

std::shared_ptr<const Material> RenderAssets::addMaterial(const std::string& path, Material m) {
  if (m.name.empty()) m.name = path;
  auto shared = std::make_shared<const Material>(std::move(m));
  materials_[path] = MaterialEntry{shared, {}};
  return shared;
}

std::shared_ptr<const Material> RenderAssets::withMainTexture(
    const std::shared_ptr<const Material>& base, std::string_view texture) {
  // A null base gets an entry of its own, holding the looks made from the default material.
  Variants& v = variants_[base.get()];
  v.base = base;
  for (const auto& look : v.looks)
    if (look->mainTexture() == texture) return look;
  Material m = base ? *base : Material();
  m.name = (base ? base->name : std::string("default")) + " [" + std::string(texture) + "]";
  m.setMainTexture(std::string(texture));
  return v.looks.emplace_back(std::make_shared<const Material>(std::move(m)));
}

const Texture* RenderAssets::texture(std::string_view path, std::string* error) {
  if (auto it = textures_.find(path); it != textures_.end()) return &it->second;
  if (auto problem = resourcePathProblem(path)) {
    if (error) *error = "texture path " + quotedPath(path) + " " + *problem;
    return nullptr;
  }
  Texture t;
  t.path = std::string(path);
  // "units/orc" is named "orc"; a path without a slash is its own name.
  const size_t slash = path.rfind('/');
  t.name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  try {
    const auto file = root_.file("textures", path, ".png");
    std::error_code ec;
    // A missing file is no error: the texture is cached at 0 × 0 and its size is not read later. A
    // file that is not a PNG is not cached, so the next call checks it again.
    if (std::filesystem::is_regular_file(file, ec) && !pngSize(file, t.width, t.height)) {
      if (error) *error = file.string() + ": not a PNG picture";
      return nullptr;
    }
  } catch (const LoadError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
  // Rehashing an unordered_map does not move its elements, so pointers handed out earlier stay
  // valid.
  return &textures_.emplace(t.path, std::move(t)).first->second;
}

}  // namespace horde
