/*
 * Converts between JSON and reflected field values, with the field's kind choosing the rule.
 * valueFromJson handles the list layer and passes each element, or a plain field, to
 * scalarFromJson, which checks the JSON type before storing a value. Problems come back as text
 * rather than exceptions, so a caller can put its own object and field names in front.
 * jsonFromValue goes the other way, and jsonNestingDepth works on raw text, before a parser has
 * seen it.
 */
#include "engine/data/json_value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace horde {

using nlohmann::json;

namespace {

// The integer tests come before is_number, which is true for integers too.
const char* jsonTypeName(const json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number_integer() || j.is_number_unsigned()) return "an integer";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a text";
  if (j.is_array()) return "a list";
  return "an object";
}

std::string expected(const char* what, const json& j) {
  return std::string("expected ") + what + ", got " + jsonTypeName(j);
}

// Fills `out` as it goes, so a bad element can leave the ones before it written; a wrong length
// fails before any write.
bool finiteNumbers(const json& j, size_t n, float* out) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    const double d = j[i].get<double>();
    // The range check must precede the cast, because converting a double beyond float's range is
    // undefined; 1e39 stops here.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

std::string scalarFromJson(const json& j, FieldKind kind, const RefResolver& refs, Value& out) {
  switch (kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) return expected("a boolean", j);
      out = j.get<bool>();
      return {};
    case FieldKind::Int:
      // The parser stores non-negative integers as unsigned and is_number_integer accepts those
      // too, so this branch goes first to catch values above 9223372036854775807.
      if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
          return "integer is out of range";
        out = static_cast<int64_t>(j.get<uint64_t>());
        return {};
      }
      if (!j.is_number_integer()) return expected("an integer", j);
      out = j.get<int64_t>();
      return {};
    case FieldKind::Float:
      if (!j.is_number()) return expected("a number", j);
      out = j.get<double>();
      return {};
    case FieldKind::String:
      if (!j.is_string()) return expected("a text", j);
      out = j.get<std::string>();
      return {};
    case FieldKind::Vec2: {
      float v[2];
      if (!finiteNumbers(j, 2, v)) return expected("a 2D vector of 2 finite numbers", j);
      out = glm::vec2(v[0], v[1]);
      return {};
    }
    case FieldKind::Vec3: {
      float v[3];
      if (!finiteNumbers(j, 3, v)) return expected("a vector of 3 finite numbers", j);
      out = glm::vec3(v[0], v[1], v[2]);
      return {};
    }
    case FieldKind::Color: {
      Color c;
      if (j.is_string()) {
        if (!parseHexColor(j.get<std::string>(), c)) return "colour text must be #RRGGBB or #RRGGBBAA";
        out = c;
        return {};
      }
      float v[4] = {0, 0, 0, 1};
      // A list of three fails the first call on its length, before any write, so alpha keeps its
      // 1.
      if (!finiteNumbers(j, 4, v) && !finiteNumbers(j, 3, v))
        return expected("a colour [r, g, b, a] or \"#RRGGBBAA\"", j);
      out = Color(v[0], v[1], v[2], v[3]);
      return {};
    }
    case FieldKind::Object:
    case FieldKind::Component: {
      // null means "no reference" and does not reach the resolver.
      if (j.is_null()) {
        out = Value();
        return {};
      }
      if (!j.is_object()) return expected("a reference", j);
      std::string err;
      // Without a resolver the handle stays unset and ends in the "live object" message; a
      // resolver's own error text takes precedence over that.
      ObjectRef r = refs ? refs(j, err) : ObjectRef();
      if (!err.empty()) return err;
      if (!r) return "reference does not name a live object";
      out = r;
      return {};
    }
    // Reached when a list's element kind is itself List, since valueFromJson unwraps one level
    // only.
    case FieldKind::List: break;
  }
  return "nested lists are not supported";
}

}  // namespace

// `out` is written once, at the end, so malformed text leaves it alone. "#FF8000" gives 1, 128/255
// (about 0.502), 0 and the default alpha 1.
bool parseHexColor(std::string_view t, Color& out) {
  if (t.size() != 7 && t.size() != 9) return false;
  if (t[0] != '#') return false;
  float parts[4] = {0, 0, 0, 1};
  // i starts at the '#', so a pair's digits sit at i + 1 and i + 2; i takes 0, 2, 4 for seven
  // characters and also 6 for nine.
  for (size_t i = 0; i + 1 < t.size(); i += 2) {
    int v = 0;
    for (size_t k = 1; k <= 2; ++k) {
      const char ch = t[i + k];
      int d;
      if (ch >= '0' && ch <= '9') d = ch - '0';
      else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
      else return false;
      v = v * 16 + d;
    }
    parts[i / 2] = static_cast<float>(v) / 255.0f;
  }
  out = Color(parts[0], parts[1], parts[2], parts[3]);
  return true;
}

std::string valueFromJson(const json& j, const FieldType& type, const RefResolver& refs,
                          Value& out) {
  if (type.kind != FieldKind::List) return scalarFromJson(j, type.kind, refs, out);
  if (!j.is_array()) return expected("a list", j);
  // Built aside, so a bad element leaves `out` untouched. The message carries its zero-based
  // index, as in "element 2: expected a number, got a text".
  ValueList list;
  list.reserve(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    Value e;
    std::string err = scalarFromJson(j[i], type.element, refs, e);
    if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
    list.push_back(std::move(e));
  }
  out = std::move(list);
  return {};
}

json jsonFromValue(const Value& v) {
  return std::visit(
      [](const auto& x) -> json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, glm::vec2>) {
          return json::array({x.x, x.y});
        } else if constexpr (std::is_same_v<T, glm::vec3>) {
          return json::array({x.x, x.y, x.z});
        } else if constexpr (std::is_same_v<T, glm::vec4>) {
          return json::array({x.x, x.y, x.z, x.w});
        } else if constexpr (std::is_same_v<T, ObjectRef>) {
          SceneObject* o = x.get();
          if (!o) return nullptr;
          return json{{"id", o->id()}, {"name", o->name()}};
        } else if constexpr (std::is_same_v<T, ValueList>) {
          json a = json::array();
          for (const auto& e : x) a.push_back(jsonFromValue(e));
          return a;
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON cannot express NaN or infinity.
          return std::isfinite(x) ? json(x) : json(nullptr);
        } else {
          return x;
        }
      },
      v.data);
}

// Tracks quotes and escapes so that {"a": ["]"]} counts as 2. A stray closer merely takes `depth`
// below zero; judging syntax is left to the parser.
int jsonNestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace horde
