/*
 * Turns field types into readable text and answers the reflection table's lookups by name or C++
 * type. Fields and operations are found by a linear scan in declaration order, classes through the
 * registry's two hash maps. A miss gives null rather than an error, so callers must test the
 * result.
 */
#include "engine/core/reflect.h"

namespace horde {

namespace {
const char* kindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool: return "boolean";
    case FieldKind::Int: return "integer";
    case FieldKind::Float: return "number";
    case FieldKind::String: return "text";
    case FieldKind::Vec2: return "2D vector";
    case FieldKind::Vec3: return "vector";
    case FieldKind::Color: return "colour";
    case FieldKind::Object: return "object reference";
    case FieldKind::Component: return "component reference";
    case FieldKind::List: return "list";
  }
  return "?";
}
}  // namespace

std::string FieldType::describe(const ClassRegistry& classes) const {
  auto one = [&](FieldKind k) {
    std::string s = kindName(k);
    if (k == FieldKind::Component) {
      const ClassInfo* c = classes.find(componentType);
      s += " to ";
      s += c ? c->name : "an unregistered class";
    }
    return s;
  };
  // For a list, componentType describes the element, so the same lambda serves both cases: a list
  // of references to a class registered as Text gives "list of component reference to Text". Only
  // one level of nesting is spelled out.
  if (kind == FieldKind::List) return "list of " + one(element);
  return one(kind);
}

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* ClassInfo::operation(std::string_view n) const {
  for (const auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

const ClassInfo* ClassRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const ClassInfo* ClassRegistry::find(std::type_index t) const {
  auto it = byType_.find(t);
  return it == byType_.end() ? nullptr : it->second;
}

namespace reflect_detail {
std::string expected(const char* what, const Value& v) {
  return std::string("expected ") + what + ", got " + v.typeName();
}
}  // namespace reflect_detail

}  // namespace horde
