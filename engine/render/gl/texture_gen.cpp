/*
 * Paints textures in code from the words and hash of a path, so the same path gives the same
 * pixels on each run. generateTexture() strips and lowers the path, tries skin, coin and city
 * surface in turn, and falls back to a plain shape. The noise helpers take a seed hashed from the
 * name, and put() is where float colours become bytes. textureTiling() reads the path's words
 * again to say how large a picture lies on a surface, so its cell counts must match the grids
 * drawn in cityTexture(). loadPng() and writePng() stand apart and move pixels between files and
 * ImageRgba.
 */
#include "engine/render/gl/texture_gen.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <stb_image.h>
#include <stb_image_write.h>
#include <glm/common.hpp>

namespace horde {

namespace {

uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  // Reading the bytes as unsigned char keeps values above 127 from being sign-extended before the
  // xor; the multiplication wraps modulo 2^32, which the hash relies on.
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// A small deterministic noise value in 0..1 for a cell.
float hashNoise(uint32_t seed, int x, int y) {
  // The casts to unsigned let negative cells wrap instead of overflowing a signed product, so
  // neighbours left of or above cell 0 still hash to a fixed value.
  uint32_t h =
      seed ^ (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // Keeps the low 16 bits and divides by 65535, so both 0 and 1 can come out.
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

// Smooth value noise over cells of `cell` pixels.
float valueNoise(uint32_t seed, float x, float y, float cell) {
  const float fx = x / cell, fy = y / cell;
  // floor() rather than a plain cast, which would round negative positions towards zero and make
  // cells -1 and 0 share an index.
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
  // Smoothstep weights flatten the blend at the cell corners so no creases show along cell
  // borders. With cell 6 and x = 9, fx is 1.5, tx 0.5 and sx 0.5: an even mix of corners 1 and 2.
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = hashNoise(seed, ix, iy), b = hashNoise(seed, ix + 1, iy);
  const float c = hashNoise(seed, ix, iy + 1), d = hashNoise(seed, ix + 1, iy + 1);
  return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

// Value noise that repeats every `size` pixels (a whole number of cells), for textures that
// tile over large surfaces without seams.
float tileNoise(uint32_t seed, float x, float y, float cell, int size) {
  // Number of cells before the pattern repeats: size 128 with cell 8 gives 16. The lower bound of
  // 1 keeps the modulo below from dividing by zero when a cell is far larger than the picture.
  const int period = std::max(1, static_cast<int>(std::lround(static_cast<float>(size) / cell)));
  const float fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  auto at = [&](int cx, int cy) {
    // Wraps corner indices into 0..period-1, also for negative ones: with period 16, corner 16
    // becomes 0 and -1 becomes 15. The last cell thus blends towards the first, which closes the
    // seam.
    return hashNoise(seed, ((cx % period) + period) % period, ((cy % period) + period) % period);
  };
  return glm::mix(glm::mix(at(ix, iy), at(ix + 1, iy), sx),
                  glm::mix(at(ix, iy + 1), at(ix + 1, iy + 1), sx), sy);
}

// Writes one pixel without a bounds check, so x and y must lie inside the image. Callers may pass
// colours above 1, as several shading factors here do, because they are clamped first.
void put(ImageRgba& img, int x, int y, glm::vec3 c, float a = 1) {
  uint8_t* p = img.at(x, y);
  // Adding 0.5 turns the truncating cast into rounding: 0.5 becomes 128, and 1.0 becomes 255.5,
  // which is stored as 255. Without the clamp the cast could leave the range of a byte.
  const glm::vec3 k = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  p[0] = static_cast<uint8_t>(k.r);
  p[1] = static_cast<uint8_t>(k.g);
  p[2] = static_cast<uint8_t>(k.b);
  p[3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
}

ImageRgba blank(int w, int h) {
  ImageRgba img;
  img.width = w;
  img.height = h;
  // Zero bytes mean transparent black. Widening w first makes the whole product size_t, so large
  // sizes don't overflow int.
  img.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
  return img;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  // tolower() is undefined for negative values, hence the detour through unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct NamedColor {
  std::string_view word;
  glm::vec3 color;
};

// Colour words, longest first so "darkred" wins over "red".
constexpr NamedColor kColorWords[] = {
    {"purple", {0.6f, 0.2f, 0.8f}},   {"violet", {0.6f, 0.2f, 0.8f}},
    {"orange", {0.95f, 0.5f, 0.1f}},  {"yellow", {0.95f, 0.85f, 0.15f}},
    {"green", {0.15f, 0.75f, 0.25f}}, {"black", {0.08f, 0.08f, 0.08f}},
    {"white", {0.95f, 0.95f, 0.95f}}, {"brown", {0.5f, 0.32f, 0.18f}},
    {"gold", {1.0f, 0.8f, 0.2f}},     {"grey", {0.5f, 0.5f, 0.52f}},
    {"gray", {0.5f, 0.5f, 0.52f}},    {"pink", {0.95f, 0.45f, 0.7f}},
    {"cyan", {0.1f, 0.8f, 0.85f}},    {"blue", {0.15f, 0.35f, 0.9f}},
    {"red", {0.85f, 0.15f, 0.15f}},
};

// Finds colour words anywhere in the name; the first table entry that matches wins, not the first
// word in the name. `out` stays untouched when nothing matches, and callers rely on this to keep
// their default colour.
bool colorWord(std::string_view name, glm::vec3& out) {
  for (const NamedColor& n : kColorWords)
    if (name.find(n.word) != std::string_view::npos) {
      out = n.color;
      return true;
    }
  return false;
}

// Returns a view into `p`, so the string behind it must outlive the result.
std::string_view lastSegment(std::string_view p) {
  const size_t s = p.rfind('/');
  return s == std::string_view::npos ? p : p.substr(s + 1);
}

// Expects the last path segment, since the name decides both the colour and the noise seed. The
// left and right halves are painted by separate rules because the meshes map skin to one and
// clothing to the other.
ImageRgba skinTexture(std::string_view name) {
  const glm::vec3 base = skinColorOf(name);
  const uint32_t seed = fnv1a(name);
  ImageRgba img = blank(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // The weights add up to 1, so n stays in 0..1 and the skin factor below runs from 0.8 to
      // 1.15. Different seed offsets keep the layers from lining up.
      const float n = valueNoise(seed, fx, fy, 6) * 0.6f + valueNoise(seed + 7, fx, fy, 2) * 0.4f;
      glm::vec3 c;
      if (x < 32) {  // skin: mottled, with darker rot patches
        c = base * (0.8f + 0.35f * n);
        if (valueNoise(seed + 3, fx, fy, 9) > 0.72f) c *= 0.6f;
      } else {  // torn clothes: a darker shade of the colour with stripes and holes
        c = base * 0.45f + glm::vec3(0.06f);
        if ((y / 6) % 2 == 0) c *= 0.85f;
        c *= 0.85f + 0.3f * n;
        // Holes overwrite the striped cloth with the skin colour, so this has to come after the
        // stripe and noise shading.
        if (valueNoise(seed + 11, fx, fy, 5) > 0.8f) c = base * (0.8f + 0.2f * n);
      }
      put(img, x, y, c);
    }
  return img;
}

// A white shape with a soft edge, tinted later by the image colour.
ImageRgba shapeTexture(std::string_view name) {
  const int s = 64;
  ImageRgba img = blank(s, s);
  glm::vec3 color(1.0f);
  // Without a colour word `color` keeps its white, ready for tinting.
  const bool colored = colorWord(name, color);
  auto has = [&](std::string_view w) { return name.find(w) != std::string_view::npos; };
  const bool disc = has("circle") || has("round") || has("knob") || has("dot") || has("joystick") ||
                    has("stick") || has("icon") || has("minimap") || has("cd") || has("lock");
  const bool ring = has("ring") || has("outline");
  const bool panel = has("panel") || has("button") || has("btn") || has("frame") || has("bg") ||
                     has("back") || has("window") || has("dialog");
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      // Pixel centres mapped to -1..1, with v growing downwards; x = 0 gives about -0.98 and x =
      // 63 about 0.98, so shapes come out symmetric.
      const float u = (static_cast<float>(x) + 0.5f) / s * 2 - 1;
      const float v = (static_cast<float>(y) + 0.5f) / s * 2 - 1;
      float alpha = 1;
      glm::vec3 c = color;
      // Ring beats disc and disc beats panel when a name has words of several kinds. A name with a
      // colour word but no shape word takes none of the branches and becomes a solid square.
      if (ring) {
        const float r = std::sqrt(u * u + v * v);
        // Solid where r is within 0.07 of 0.85, then fading to nothing at 0.12, so the band spans
        // about 0.73 to 0.97.
        alpha = std::clamp((0.12f - std::abs(r - 0.85f)) * 20.0f, 0.0f, 1.0f);
      } else if (disc) {
        const float r = std::sqrt(u * u + v * v);
        alpha = std::clamp((1.0f - r) * 20.0f, 0.0f, 1.0f);
        c *= 0.85f + 0.15f * (1 - r);
      } else if (panel || !colored) {
        // Rounded rectangle with a light rim and a soft top-to-bottom shade.
        const float k = 0.25f;
        const float dx = std::max(std::abs(u) - (1 - k), 0.0f),
                    dy = std::max(std::abs(v) - (1 - k), 0.0f);
        // Distance outside the inner box of half-size 0.75. It grows evenly along the sides and
        // round the corners, so cutting at k = 0.25 gives corners of that radius.
        const float d = std::sqrt(dx * dx + dy * dy);
        alpha = std::clamp((k - d) * 30.0f, 0.0f, 1.0f);
        const float rim = std::max(std::abs(u), std::abs(v)) > 0.9f || d > k - 0.08f ? 1.0f : 0.0f;
        c *= (0.92f - 0.12f * v) + 0.08f * rim;
      }
      put(img, x, y, c, alpha);
    }
  return img;
}

// City surfaces, each one tile of a surface laid in metres (see textureTiling): facades with
// windows, asphalt, roads with lane markings, zebra crossings, paving slabs, kerb stones, grass,
// gravel roofs, brick, railings (see-through between the bars).
bool cityTexture(std::string_view name, ImageRgba& img) {
  auto has = [&](std::string_view w) { return name.find(w) != std::string_view::npos; };
  const uint32_t seed = fnv1a(name);
  // The grids below use cells of 8, 16, 32 or 64 pixels, which divide 128 evenly, so patterns meet
  // at the tile's edges.
  const int s = 128;
  // Allocates the picture only once a surface has been chosen, then runs the painter over each
  // pixel.
  auto each = [&](auto&& pixel) {
    img = blank(s, s);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) pixel(x, y, static_cast<float>(x), static_cast<float>(y));
  };
  auto asphalt = [&](float fx, float fy) {
    // Tiling noise gives broad patches and the per-pixel hash gives grain; together they vary the
    // brightness from 0.86 to 1.10.
    const float n = tileNoise(seed, fx, fy, 4, s) * 0.6f +
                    hashNoise(seed, static_cast<int>(fx), static_cast<int>(fy)) * 0.4f;
    return glm::vec3(0.25f, 0.25f, 0.27f) * (0.86f + 0.24f * n);
  };
  if (has("facade") || has("building") || has("house") || has("wall") || has("tower")) {
    // Wall colours of the city's streets; other colour words tint the wall as they say.
    glm::vec3 wall(0.78f, 0.72f, 0.64f);
    if (has("brown"))
      wall = {0.7f, 0.5f, 0.38f};
    else if (has("grey") || has("gray"))
      wall = {0.62f, 0.64f, 0.67f};
    else if (has("white"))
      wall = {0.88f, 0.86f, 0.82f};
    else
      colorWord(name, wall);
    each([&](int x, int y, float fx, float fy) {
      const float n = tileNoise(seed, fx, fy, 8, s);
      glm::vec3 c = wall * (0.9f + 0.12f * n);
      // Position inside one of the 4 by 4 bays of 32 pixels; the count matches the four cells per
      // tile that textureTiling() gives for facades.
      const int cx = x % 32, cy = y % 32;
      if (cx >= 8 && cx < 24 && cy >= 6 && cy < 24) {
        // Hashing the bay rather than the pixel lights a window as a whole, about one in four.
        const bool lit = hashNoise(seed, x / 32, y / 32) > 0.75f;
        c = lit ? glm::vec3(0.95f, 0.85f, 0.55f)
                : glm::vec3(0.22f, 0.3f, 0.42f) *
                      (1.0f + 0.4f * (1.0f - static_cast<float>(cy - 6) / 18.0f));
        if (cx == 15 || cx == 16 || cy == 14) c *= 0.6f;  // window frames
      } else if (cy == 26 || cy == 27) {
        c = wall * 0.7f;  // ledges
      } else if (cy == 24 && cx >= 7 && cx < 25) {
        c = wall * 1.12f;  // sills
      }
      put(img, x, y, c);
    });
    return true;
  }
  if (has("crossing") || has("zebra")) {  // stripes along the traffic, eight across the road
    each([&](int x, int y, float fx, float fy) {
      glm::vec3 c = asphalt(fx, fy);
      // Eight pixels of paint in every 16. At the 8 metres per tile set in textureTiling(), that
      // is a half-metre stripe each metre.
      if (x % 16 >= 3 && x % 16 < 11) c = glm::vec3(0.9f, 0.9f, 0.86f) * (0.9f + 0.1f * c.r);
      put(img, x, y, c);
    });
    return true;
  }
  if (has("road") || has("street")) {  // one lane each way: a dashed middle, solid edges
    each([&](int x, int y, float fx, float fy) {
      glm::vec3 c = asphalt(fx, fy);
      // 36 painted rows of every 64 give two dashes a tile; over 8 metres each is 2.25 m long with
      // a 1.75 m gap.
      if (x >= 62 && x < 66 && y % 64 < 36) c = glm::vec3(0.92f, 0.86f, 0.55f);
      if ((x >= 5 && x < 8) || (x >= 120 && x < 123)) c = glm::vec3(0.85f, 0.85f, 0.82f);
      if (x < 3 || x >= 125) c *= 0.8f;  // gutters
      put(img, x, y, c);
    });
    return true;
  }
  if (has("asphalt")) {
    each([&](int x, int y, float fx, float fy) { put(img, x, y, asphalt(fx, fy)); });
    return true;
  }
  if (has("kerb") || has("curb") || has("concrete")) {  // stones with joints
    const glm::vec3 stone =
        has("concrete") ? glm::vec3(0.55f, 0.55f, 0.54f) : glm::vec3(0.74f, 0.73f, 0.7f);
    each([&](int x, int y, float fx, float fy) {
      glm::vec3 c = stone * (0.92f + 0.1f * tileNoise(seed, fx, fy, 8, s));
      // Joints go on the left and top edges only, since the next tile supplies the other two;
      // drawing all four would double their width.
      if (x < 3 || y < 2) c *= 0.7f;
      put(img, x, y, c);
    });
    return true;
  }
  if (has("plaza") || has("square")) {  // large warm slabs with a darker border every fourth
    each([&](int x, int y, float, float) {
      // One hash per 32-pixel slab gives it a single shade.
      const float n = hashNoise(seed, x / 32, y / 32);
      glm::vec3 c = glm::vec3(0.78f, 0.7f, 0.6f) * (0.9f + 0.14f * n);
      if (x % 32 < 2 || y % 32 < 2) c *= 0.78f;
      if ((x / 32 + y / 32) % 2 == 0 && x % 32 >= 12 && x % 32 < 20 && y % 32 >= 12 && y % 32 < 20)
        c *= 0.88f;
      put(img, x, y, c);
    });
    return true;
  }
  if (has("pavement") || has("sidewalk") || has("tile") || has("paving")) {
    each([&](int x, int y, float, float) {
      const float n = hashNoise(seed, x / 16, y / 16);
      glm::vec3 c = glm::vec3(0.66f, 0.64f, 0.6f) * (0.92f + 0.12f * n);
      if (x % 16 == 0 || y % 16 == 0) c *= 0.75f;
      put(img, x, y, c);
    });
    return true;
  }
  if (has("grass") || has("park") || has("lawn")) {
    each([&](int x, int y, float fx, float fy) {
      const float n = tileNoise(seed, fx, fy, 16, s) * 0.5f +
                      tileNoise(seed + 5, fx, fy, 4, s) * 0.3f + hashNoise(seed, x, y) * 0.2f;
      glm::vec3 c = glm::vec3(0.32f, 0.56f, 0.24f) * (0.78f + 0.4f * n);
      if (hashNoise(seed + 9, x, y) > 0.985f) c = glm::vec3(0.95f, 0.9f, 0.6f);  // flowers
      put(img, x, y, c);
    });
    return true;
  }
  if (has("roof")) {  // gravel with a light rim at the tile's edge
    each([&](int x, int y, float fx, float fy) {
      glm::vec3 c = glm::vec3(0.46f, 0.45f, 0.44f) *
                    (0.85f + 0.12f * tileNoise(seed, fx, fy, 8, s) + 0.08f * hashNoise(seed, x, y));
      if (x < 4 || y < 4 || x >= s - 4 || y >= s - 4) c = glm::vec3(0.62f, 0.6f, 0.57f);
      put(img, x, y, c);
    });
    return true;
  }
  if (has("brick")) {
    each([&](int x, int y, float, float) {
      const int row = y / 8;
      // Odd rows shift by half a brick. In row 1, x = 8 gives (8 + 8) / 16 = 1, so brick 1 starts
      // there, and hashing bx with the row shades each brick evenly.
      const int bx = (x + (row % 2) * 8) / 16;
      glm::vec3 c = glm::vec3(0.62f, 0.3f, 0.22f) * (0.85f + 0.2f * hashNoise(seed, bx, row));
      if (y % 8 == 0 || (x + (row % 2) * 8) % 16 == 0) c = glm::vec3(0.7f, 0.68f, 0.62f);
      put(img, x, y, c);
    });
    return true;
  }
  if (has("fence") || has("railing")) {  // a post, two rails and bars; see-through between
    each([&](int x, int y, float, float) {
      const bool post = x < 8;
      const bool rail = (y >= 6 && y < 14) || (y >= 104 && y < 110);
      const bool bar = x % 16 >= 11 && x % 16 < 14 && y >= 6 && y < 122;
      const glm::vec3 metal(0.22f, 0.3f, 0.26f);
      const float shade = post ? 0.9f : rail ? 1.1f : 1.0f;
      // The metal colour is written even where alpha is 0, so texture filtering at a bar's edge
      // mixes in no foreign colour.
      put(img, x, y, metal * shade, post || rail || bar ? 1.0f : 0.0f);
    });
    return true;
  }
  return false;
}

// A gold coin with a rim and a square hole.
ImageRgba coinTexture() {
  const int s = 64;
  ImageRgba img = blank(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / s * 2 - 1,
                  v = (static_cast<float>(y) + 0.5f) / s * 2 - 1;
      const float r = std::sqrt(u * u + v * v);
      const float alpha = std::clamp((0.97f - r) * 25.0f, 0.0f, 1.0f);
      glm::vec3 c(1.0f, 0.8f, 0.2f);
      // Comes to 1 + 0.15 * (-u - v): brighter towards the top left, darker towards the bottom
      // right.
      c *= 0.8f + 0.3f * (-u - v) * 0.5f + 0.2f;
      if (r > 0.78f) c *= 0.8f;
      float a = alpha;
      if (std::abs(u) < 0.18f && std::abs(v) < 0.18f) a = 0;
      put(img, x, y, c, a);
    }
  return img;
}

}  // namespace

glm::vec3 playerSkinColor() {
  return {0.45f, 0.92f, 0.2f};
}

glm::vec3 rivalSkinColor(int index) {
  static constexpr glm::vec3 k[kRivalColorCount] = {
      {0.9f, 0.16f, 0.14f},   // red
      {0.18f, 0.38f, 0.95f},  // blue
      {0.98f, 0.85f, 0.12f},  // yellow
      {0.62f, 0.22f, 0.85f},  // purple
      {0.98f, 0.5f, 0.08f},   // orange
      {0.1f, 0.85f, 0.88f},   // cyan
      {0.98f, 0.45f, 0.72f},  // pink
  };
  // The second modulo brings negative indices into range: -1 gives -1 + 7 = 6, pink, while 8 gives
  // 1, blue.
  const int i = ((index % kRivalColorCount) + kRivalColorCount) % kRivalColorCount;
  return k[i];
}

// Tests run from specific to general: player, colour word, trailing number, hash. So "player2" is
// the player's green, "red3" is red whatever its number, and "rival9" takes rival colour 9 mod 7 =
// 2, yellow.
glm::vec3 skinColorOf(std::string_view path) {
  const std::string name = lowered(lastSegment(path));
  if (name.find("player") != std::string::npos || name == "self" || name == "me")
    return playerSkinColor();
  glm::vec3 c;
  if (colorWord(name, c)) return c;
  // A trailing number: rivals numbered from 0 or 1 all differ.
  size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  if (end < name.size()) {
    const int n = std::atoi(name.c_str() + end);
    return rivalSkinColor(n);
  }
  return rivalSkinColor(static_cast<int>(fnv1a(name) % kRivalColorCount));
}

// Turns "textures/skins/red.png" into "skins/red". A name that is nothing but an extension is
// kept, so stripping doesn't leave it empty.
std::string normalizedTexturePath(std::string_view path) {
  std::string p(path);
  if (p.starts_with("textures/")) p.erase(0, 9);
  for (std::string_view ext : {".png", ".jpg", ".tga"})
    if (p.size() > ext.size() && p.ends_with(ext)) p.erase(p.size() - ext.size());
  return p;
}

// Words are sought in the whole path, so a "skins/" folder is enough to make a skin, and
// "gold_skin" is a skin rather than a coin. An empty path ends up as a white rounded panel.
ImageRgba generateTexture(std::string_view path) {
  const std::string p = lowered(normalizedTexturePath(path));
  if (p.find("skin") != std::string::npos || p.find("zombie") != std::string::npos)
    return skinTexture(lastSegment(p));
  if (p.find("coin") != std::string::npos || p.find("gold") != std::string::npos)
    return coinTexture();
  ImageRgba city;
  if (cityTexture(p, city)) return city;
  return shapeTexture(p);
}

// Metres covered by one picture are cellMetres times cellsPerTile: brick gives 0.5 * 8 = 4 m,
// matching the eight bricks drawn across it. Skins and coins are ruled out first, as in
// generateTexture(), and keep the mesh's coordinates.
TextureTiling textureTiling(std::string_view path) {
  const std::string p = lowered(normalizedTexturePath(path));
  auto has = [&](std::string_view w) { return p.find(w) != std::string::npos; };
  if (has("skin") || has("zombie") || has("coin") || has("gold")) return {};
  if (has("facade") || has("building") || has("house") || has("wall") || has("tower"))
    return {3.5f, 4};  // a window bay and storey a cell, four a side in the picture
  if (has("crossing") || has("zebra") || has("road") || has("street")) return {8, 1};
  if (has("asphalt") || has("grass") || has("park") || has("lawn")) return {6, 1};
  if (has("concrete")) return {2.5f, 1};
  if (has("kerb") || has("curb")) return {1, 1};
  if (has("plaza") || has("square")) return {2, 4};
  if (has("pavement") || has("sidewalk") || has("tile") || has("paving")) return {1, 8};
  if (has("roof")) return {12, 1};
  if (has("brick")) return {0.5f, 8};
  if (has("fence") || has("railing")) return {1.2f, 1};
  return {};
}

bool loadPng(const std::string& file, ImageRgba& out, std::string* error) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count and
  // isn't needed. On failure `out` keeps its old contents.
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) {
    if (error)
      *error = file + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool writePng(const std::string& file, const ImageRgba& image) {
  // The stride of width * 4 means rows lie packed without padding, as ImageRgba::at() also
  // assumes.
  return stbi_write_png(file.c_str(), image.width, image.height, 4, image.pixels.data(),
                        image.width * 4) != 0;
}

}  // namespace horde
