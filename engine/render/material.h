#pragma once
// A material: the shader that draws a surface and the property values it is drawn with
// (colours, textures by resource path, numbers, shader keywords, render queue). Materials are
// read from assets/materials/<path>.json:
//   {"shader": "standard", "colors": {"color": "#FFFFFFFF"},
//    "textures": {"mainTexture": "skins/red"}, "floats": {"gloss": 0.2},
//    "keywords": ["FADE"], "renderQueue": 2000}
// Only "shader" is required. Colours are [r, g, b, a] or "#RRGGBB(AA)"; texture paths name
// files under assets/textures/; the render queue is 0..5000 (opaque 2000, transparent 3000).
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/value.h"

namespace horde {

inline constexpr std::string_view kMainTexture = "mainTexture";
inline constexpr std::string_view kMainColor = "color";
inline constexpr int kOpaqueQueue = 2000;
inline constexpr int kTransparentQueue = 3000;
inline constexpr int kMaxRenderQueue = 5000;

class Material {
 public:
  std::string name;  // resource path it was read from, or a description
  std::string shader = "standard";
  int renderQueue = kOpaqueQueue;

  // Colour of a property, or `fallback` when the material has none of that name.
  Color color(std::string_view property, Color fallback = Color(1.0f)) const;
  void setColor(std::string_view property, const Color& c);
  bool hasColor(std::string_view property) const { return colors_.contains(property); }
  // Texture resource path of a property; empty when none.
  const std::string& texture(std::string_view property) const;
  void setTexture(std::string_view property, std::string texturePath);
  float getFloat(std::string_view property, float fallback = 0) const;
  void setFloat(std::string_view property, float v);
  bool hasFloat(std::string_view property) const { return floats_.contains(property); }
  bool isKeywordEnabled(std::string_view keyword) const { return keywords_.contains(keyword); }
  void enableKeyword(std::string_view keyword);
  void disableKeyword(std::string_view keyword);

  const std::string& mainTexture() const { return texture(kMainTexture); }
  void setMainTexture(std::string texturePath) { setTexture(kMainTexture, std::move(texturePath)); }

  // Takes every property value of `other` (colours, textures, floats, keywords and render
  // queue), dropping values `other` lacks; the shader and the name stay.
  void copyPropertiesFrom(const Material& other);

  // In name order, for the renderer.
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, std::string, std::less<>>& textures() const { return textures_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::set<std::string, std::less<>>& keywords() const { return keywords_; }

  // Same shader, render queue and property values (the name does not count).
  bool sameLook(const Material& o) const;

 private:
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, std::string, std::less<>> textures_;
  std::map<std::string, float, std::less<>> floats_;
  std::set<std::string, std::less<>> keywords_;
};

// Reads a material file's text; `label` names the file in errors. Throws LoadError naming the
// file and the field.
Material parseMaterial(const std::string& text, const std::string& label, std::string name);

}  // namespace horde
