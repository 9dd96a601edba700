#pragma once
// A dynamically typed field or argument value: what scene files, the driver, messages and
// delayed calls exchange with the reflected fields and operations of components.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/handle.h"

namespace horde {

using Color = glm::vec4;  // linear RGBA, each 0..1

struct Value;
using ValueList = std::vector<Value>;

struct Value {
  using Data =
      std::variant<std::monostate, bool, int64_t, double, std::string, glm::vec3, glm::vec4,
                   ObjectRef, ValueList, glm::vec2>;
  Data data;

  Value() = default;
  Value(bool b) : data(b) {}
  Value(int i) : data(int64_t{i}) {}
  Value(int64_t i) : data(i) {}
  Value(double d) : data(d) {}
  Value(float f) : data(double{f}) {}
  Value(std::string s) : data(std::move(s)) {}
  Value(const char* s) : data(std::string(s)) {}
  Value(glm::vec2 v) : data(v) {}
  Value(glm::vec3 v) : data(v) {}
  Value(glm::vec4 v) : data(v) {}
  Value(ObjectRef r) : data(r) {}
  Value(ValueList l) : data(std::move(l)) {}

  bool operator==(const Value& o) const;
  bool isNone() const { return std::holds_alternative<std::monostate>(data); }
  template <class T>
  bool is() const { return std::holds_alternative<T>(data); }
  template <class T>
  const T& as() const { return std::get<T>(data); }
  // Short name of the held type for error messages ("text", "integer", ...).
  const char* typeName() const;
};

}  // namespace horde
