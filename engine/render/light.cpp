/*
 * Converts light types to and from their scene text and checks a new light's intensity; the
 * codec's set() looks names up through lightTypeNamed() and changes its target only on success.
 */
#include "engine/render/light.h"

namespace horde {

const char* lightTypeName(LightType t) {
  switch (t) {
    case LightType::Directional:
      return "directional";
  }
  return "?";
}

std::optional<LightType> lightTypeNamed(std::string_view name) {
  if (name == "directional") return LightType::Directional;
  return std::nullopt;
}

std::string FieldCodec<LightType>::set(LightType& out, const Value& v) {
  if (!v.is<std::string>()) return reflect_detail::expected("a light type", v);
  const auto t = lightTypeNamed(v.as<std::string>());
  if (!t) return "unknown light type '" + v.as<std::string>() + "' (only \"directional\")";
  out = *t;
  return {};
}

void Light::onCreated() {
  // Written as a negated >= so that NaN is reported too; the value itself stays.
  if (!(intensity >= 0))
    world().log().error("Light on '" + object().path() +
                        "': intensity: " + std::to_string(intensity) + " is negative");
}

}  // namespace horde
