#pragma once
// A light. Only directional lights exist: they shine along their object's forward axis (+z)
// over the whole scene, optionally casting shadows. The type's field is "lightType", since
// "type" names the component's class in scene files.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace horde {

enum class LightType { Directional };

const char* lightTypeName(LightType t);
std::optional<LightType> lightTypeNamed(std::string_view name);

// Light types are texts in scene files and for the driver ("directional").
template <>
struct FieldCodec<LightType> {
  static FieldType type() { return {FieldKind::String}; }
  static Value get(LightType t) { return std::string(lightTypeName(t)); }
  static std::string set(LightType& out, const Value& v);
};

class Light : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;  // >= 0
  LightType type = LightType::Directional;
  bool shadows = true;

  void onCreated() override;
  static void describe(ClassBuilder<Light>& b) {
    b.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("lightType", &Light::type)
        .field("shadows", &Light::shadows);
  }
};

}  // namespace horde
