/*
 * Keeps a material's properties in sorted maps and builds a Material from JSON text. The setters
 * go through one insert-or-overwrite helper, and parseMaterial() fills its result through the same
 * setters after checking each value. The first problem throws a LoadError, so a caller doesn't
 * receive a half-read material.
 */
#include "engine/render/material.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/data/json_value.h"
#include "engine/data/load_error.h"
#include "engine/data/resource_path.h"

namespace horde {

namespace {
// Lets texture() return a reference even when the property is missing.
const std::string kNoTexture;

template <class Map, class V>
void put(Map& m, std::string_view key, V&& v) {
  // The maps compare with std::less<>, so the lookup works on the view, and a std::string key is
  // built only for a new property.
  if (auto it = m.find(key); it != m.end())
    it->second = std::forward<V>(v);
  else
    m.emplace(std::string(key), std::forward<V>(v));
}
}  // namespace

Color Material::color(std::string_view property, Color fallback) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? fallback : it->second;
}

void Material::setColor(std::string_view property, const Color& c) {
  put(colors_, property, c);
}

// The reference points into the map: a later setTexture() on the property changes or removes the
// string behind it, so copy it if it must last.
const std::string& Material::texture(std::string_view property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? kNoTexture : it->second;
}

void Material::setTexture(std::string_view property, std::string texturePath) {
  // Erasing instead of storing an empty path makes a cleared texture equal, for sameLook(), to one
  // that was not set.
  if (texturePath.empty()) {
    if (auto it = textures_.find(property); it != textures_.end()) textures_.erase(it);
    return;
  }
  put(textures_, property, std::move(texturePath));
}

float Material::getFloat(std::string_view property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

void Material::setFloat(std::string_view property, float v) {
  put(floats_, property, v);
}

void Material::enableKeyword(std::string_view keyword) {
  if (!keywords_.contains(keyword)) keywords_.emplace(keyword);
}

void Material::disableKeyword(std::string_view keyword) {
  if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

void Material::copyPropertiesFrom(const Material& other) {
  if (&other == this) return;
  colors_ = other.colors_;
  textures_ = other.textures_;
  floats_ = other.floats_;
  keywords_ = other.keywords_;
  renderQueue = other.renderQueue;
}

// Compares stored values exactly and knows no fallbacks: a float set to 0 differs from a missing
// one, even though getFloat() returns 0 for both.
bool Material::sameLook(const Material& o) const {
  return shader == o.shader && renderQueue == o.renderQueue && colors_ == o.colors_ &&
         textures_ == o.textures_ && floats_ == o.floats_ && keywords_ == o.keywords_;
}

Material parseMaterial(const std::string& text, const std::string& label, std::string name) {
  using nlohmann::json;
  auto fail = [&](const std::string& field, const std::string& what) {
    return LoadError(label + ": " + field + ": " + what);
  };
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    throw LoadError(label + ": not valid JSON: " + e.what());
  }
  if (!doc.is_object()) throw LoadError(label + ": a material file is a JSON object");
  Material m;
  m.name = std::move(name);
  // Material::shader already defaults to "standard", so its value can't reveal a missing field.
  bool haveShader = false;
  // valueFromJson() wants a resolver; this one reports an error for any reference.
  const RefResolver noRefs = [](const json&, std::string& error) {
    error = "a material cannot reference scene objects";
    return ObjectRef{};
  };
  // Hands back the same element of `doc`, not a copy, so the loops below can check and iterate in
  // one expression.
  auto table = [&](const json& v, const std::string& field) -> const json& {
    if (!v.is_object()) throw fail(field, "must be a JSON object of property names");
    for (const auto& [prop, value] : v.items())
      if (prop.empty()) throw fail(field, "a property name is empty");
    return v;
  };
  for (const auto& [key, v] : doc.items()) {
    if (key == "shader") {
      if (!v.is_string() || v.get<std::string>().empty()) throw fail(key, "must be a shader name");
      m.shader = v.get<std::string>();
      haveShader = true;
    } else if (key == "renderQueue") {
      // The range is tested at 64 bits before narrowing; otherwise 4294969296 could wrap to 2000
      // and pass. A value such as 2000.0 is refused as not an integer.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > kMaxRenderQueue)
        throw fail(key, "must be an integer from 0 to " + std::to_string(kMaxRenderQueue));
      m.renderQueue = static_cast<int>(v.get<int64_t>());
    } else if (key == "colors") {
      for (const auto& [prop, value] : table(v, key).items()) {
        Value c;
        const std::string err = valueFromJson(value, FieldType{FieldKind::Color}, noRefs, c);
        if (!err.empty()) throw fail(key + "." + prop, err);
        m.setColor(prop, c.as<Color>());
      }
    } else if (key == "textures") {
      for (const auto& [prop, value] : table(v, key).items()) {
        if (!value.is_string()) throw fail(key + "." + prop, "must be a texture resource path");
        const std::string path = value.get<std::string>();
        if (auto problem = resourcePathProblem(path))
          throw fail(key + "." + prop, "texture path " + quotedPath(path) + " " + *problem);
        m.setTexture(prop, path);
      }
    } else if (key == "floats") {
      for (const auto& [prop, value] : table(v, key).items()) {
        // Checked as a double, because 1e39 is finite there but too large for the float it is
        // stored in.
        if (!value.is_number() || !std::isfinite(value.get<double>()) ||
            std::fabs(value.get<double>()) > std::numeric_limits<float>::max())
          throw fail(key + "." + prop, "must be a finite number");
        m.setFloat(prop, value.get<float>());
      }
    } else if (key == "keywords") {
      if (!v.is_array()) throw fail(key, "must be a list of keyword names");
      for (const auto& k : v) {
        if (!k.is_string() || k.get<std::string>().empty())
          throw fail(key, "a keyword must be a non-empty text");
        // The set would silently swallow a repeat, so it has to be caught before inserting.
        if (m.isKeywordEnabled(k.get<std::string>()))
          throw fail(key, "keyword '" + k.get<std::string>() + "' is listed twice");
        m.enableKeyword(k.get<std::string>());
      }
    } else {
      // Refusing unknown keys brings out misspellings, such as "color" for "colors", that would
      // otherwise just leave defaults in place.
      throw fail(key, "unknown field");
    }
  }
  if (!haveShader) throw fail("shader", "is missing");
  return m;
}

}  // namespace horde
