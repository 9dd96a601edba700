#pragma once
// Pictures of the game: loaded from assets/textures/<path>.png when the file is there, else
// generated from the path, so every texture a scene names has a look. Skin textures
// ("skins/<name>", "textures/skins/<name>") get the horde colour of their name: the player's
// ("player") and the seven rival colours are clearly apart; a name ending in a number n takes
// rival colour n mod 7, a colour word takes that colour, any other name a colour from its hash.
// The left half of a skin is skin, the right half clothing (the zombie meshes map to it).
// Other paths by their words: city surfaces ("facade"/"building"/"wall", "road", "crossing",
// "asphalt", "pavement", "kerb", "plaza", "grass", "roof", "brick", "fence"), a coin ("coin"),
// discs ("circle", "knob", "joystick", "icon", "minimap"), rings, rounded panels ("panel",
// "button", "bg"); a colour word tints the shape or fills it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace horde {

struct ImageRgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel
  uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* at(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
  }
};

inline constexpr int kRivalColorCount = 7;
// The player's horde colour and the rivals' (index 0..6).
glm::vec3 playerSkinColor();
glm::vec3 rivalSkinColor(int index);
// The horde colour a skin name stands for (the last path segment, any case).
glm::vec3 skinColorOf(std::string_view name);
// A texture path without its "textures/" prefix and file extension.
std::string normalizedTexturePath(std::string_view path);
// The generated picture for a texture path (see the top of this file).
ImageRgba generateTexture(std::string_view path);
// How a texture lies on a surface. Most follow the mesh's own coordinates; city surfaces are
// laid in metres over the object's size instead, in whole cells, so a scaled cube shows
// windows, paving slabs or lane markings at their real size and never cut at an edge.
struct TextureTiling {
  float cellMetres = 0;    // 0: the mesh's coordinates
  float cellsPerTile = 1;  // cells across one repeat of the picture
  bool inMetres() const { return cellMetres > 0; }
};
TextureTiling textureTiling(std::string_view path);
// Decodes a PNG file; false with the reason in `error`.
bool loadPng(const std::string& file, ImageRgba& out, std::string* error);
// Writes a PNG; false on failure.
bool writePng(const std::string& file, const ImageRgba& image);

}  // namespace horde
