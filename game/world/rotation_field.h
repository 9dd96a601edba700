#pragma once
// Rotation fields of game components: scene files and the driver read and write them as Euler
// angles in degrees [x, y, z], the same form as an object's "rotation".
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/reflect.h"
#include "engine/core/transform.h"

namespace horde {

template <>
struct FieldCodec<glm::quat> {
  static FieldType type() { return {FieldKind::Vec3}; }
  static Value get(const glm::quat& q) { return eulerFromQuat(q); }
  static std::string set(glm::quat& out, const Value& v) {
    glm::vec3 degrees{0.0f};
    if (std::string err = FieldCodec<glm::vec3>::set(degrees, v); !err.empty()) return err;
    out = quatFromEuler(degrees);
    return {};
  }
};

}  // namespace horde
