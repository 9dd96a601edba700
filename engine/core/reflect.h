#pragma once
// Reflection: every component class declares its fields and operations once, in a static
// `describe(ClassBuilder<T>&)`. Scene files, templates, the driver, messages, delayed calls and
// buttons all go through this one table.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/string_hash.h"
#include "engine/core/value.h"

namespace horde {

enum class FieldKind { Bool, Int, Float, String, Vec2, Vec3, Color, Object, Component, List };

struct FieldType {
  FieldKind kind = FieldKind::Int;
  FieldKind element = FieldKind::Int;            // for List
  std::type_index componentType = typeid(void);  // for Component (or List of Component)
  // "integer", "list of references to Text", ...; names classes through the registry.
  std::string describe(const class ClassRegistry& classes) const;
};

struct FieldInfo {
  std::string name;
  FieldType type;
  bool hidden = false;  // written only by code; scene files may not set it
  std::function<Value(const Component&)> get;
  // Returns an empty text on success, otherwise what was wrong with the value.
  std::function<std::string(Component&, const Value&)> set;
};

struct OperationInfo {
  std::string name;
  std::vector<FieldType> args;
  // Returns an empty text on success, otherwise what was wrong with the arguments.
  std::function<std::string(Component&, std::span<const Value>)> call;
};

// Bits of the lifecycle hooks a class overrides, so the frame loop visits only those.
enum HookBits : uint32_t {
  kHookStep = 1,
  kHookUpdate = 2,
  kHookLateUpdate = 4,
  kHookTrigger = 8,
  kHookGui = 16,
};

struct ClassInfo {
  std::string name;
  std::type_index type = typeid(void);
  const void* key = nullptr;  // &kClassKey<the class>: an exact-type test without strings
  uint32_t hooks = 0;
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // What is wrong with a component once a file has set its fields (a field left out, fields
  // that do not fit together), led by the field's name; empty when it is fine. May be unset.
  std::function<std::string(const Component&)> check;

  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

// ---- value conversion per C++ field type -------------------------------------------------

namespace reflect_detail {
std::string expected(const char* what, const Value& v);
}

template <class T, class = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static FieldType type() { return {FieldKind::Bool}; }
  static Value get(bool b) { return b; }
  static std::string set(bool& out, const Value& v) {
    if (!v.is<bool>()) return reflect_detail::expected("a boolean", v);
    out = v.as<bool>();
    return {};
  }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static FieldType type() { return {FieldKind::Int}; }
  static Value get(I i) { return static_cast<int64_t>(i); }
  static std::string set(I& out, const Value& v) {
    int64_t i = 0;
    if (v.is<int64_t>()) {
      i = v.as<int64_t>();
    } else if (v.is<double>() && std::isfinite(v.as<double>()) &&
               std::floor(v.as<double>()) == v.as<double>() && std::fabs(v.as<double>()) < 9e15) {
      i = static_cast<int64_t>(v.as<double>());
    } else {
      return reflect_detail::expected("an integer", v);
    }
    if (i < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
        (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<I>::max())))
      return "integer " + std::to_string(i) + " is out of range";
    out = static_cast<I>(i);
    return {};
  }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static FieldType type() { return {FieldKind::Float}; }
  static Value get(F f) { return static_cast<double>(f); }
  static std::string set(F& out, const Value& v) {
    double d = 0;
    if (v.is<double>())
      d = v.as<double>();
    else if (v.is<int64_t>())
      d = static_cast<double>(v.as<int64_t>());
    else
      return reflect_detail::expected("a number", v);
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<F>::max()))
      return "number is not finite";
    out = static_cast<F>(d);
    return {};
  }
};

template <>
struct FieldCodec<std::string> {
  static FieldType type() { return {FieldKind::String}; }
  static Value get(const std::string& s) { return s; }
  static std::string set(std::string& out, const Value& v) {
    if (!v.is<std::string>()) return reflect_detail::expected("a text", v);
    out = v.as<std::string>();
    return {};
  }
};

template <>
struct FieldCodec<glm::vec3> {
  static FieldType type() { return {FieldKind::Vec3}; }
  static Value get(const glm::vec3& x) { return x; }
  static std::string set(glm::vec3& out, const Value& v) {
    if (!v.is<glm::vec3>()) return reflect_detail::expected("a vector [x, y, z]", v);
    const auto& x = v.as<glm::vec3>();
    if (!std::isfinite(x.x) || !std::isfinite(x.y) || !std::isfinite(x.z))
      return "vector is not finite";
    out = x;
    return {};
  }
};

template <>
struct FieldCodec<glm::vec2> {
  static FieldType type() { return {FieldKind::Vec2}; }
  static Value get(const glm::vec2& x) { return x; }
  static std::string set(glm::vec2& out, const Value& v) {
    if (!v.is<glm::vec2>()) return reflect_detail::expected("a 2D vector [x, y]", v);
    const auto& x = v.as<glm::vec2>();
    if (!std::isfinite(x.x) || !std::isfinite(x.y)) return "vector is not finite";
    out = x;
    return {};
  }
};

template <>
struct FieldCodec<glm::vec4> {
  static FieldType type() { return {FieldKind::Color}; }
  static Value get(const glm::vec4& x) { return x; }
  static std::string set(glm::vec4& out, const Value& v) {
    if (!v.is<glm::vec4>()) return reflect_detail::expected("a colour [r, g, b, a]", v);
    const auto& x = v.as<glm::vec4>();
    for (int i = 0; i < 4; ++i)
      if (!std::isfinite(x[i])) return "colour is not finite";
    out = x;
    return {};
  }
};

template <>
struct FieldCodec<ObjectRef> {
  static FieldType type() { return {FieldKind::Object}; }
  static Value get(const ObjectRef& r) { return r; }
  static std::string set(ObjectRef& out, const Value& v) {
    if (v.isNone()) {
      out = {};
      return {};
    }
    if (!v.is<ObjectRef>()) return reflect_detail::expected("an object reference", v);
    out = v.as<ObjectRef>();
    return {};
  }
};

template <class T>
struct FieldCodec<CompRef<T>> {
  static FieldType type() { return {FieldKind::Component, FieldKind::Int, typeid(T)}; }
  static Value get(const CompRef<T>& r) { return r.objectRef(); }
  static std::string set(CompRef<T>& out, const Value& v) {
    if (v.isNone()) {
      out = {};
      return {};
    }
    if (!v.is<ObjectRef>()) return reflect_detail::expected("an object reference", v);
    SceneObject* o = v.as<ObjectRef>().get();
    if (!o) return "the referenced object does not exist";
    T* c = o->template getComponent<T>();
    if (!c) return "object '" + o->name() + "' has no component of the required class";
    out = CompRef<T>(c);
    return {};
  }
};

template <class E, class A>
struct FieldCodec<std::vector<E, A>> {
  static FieldType type() {
    FieldType e = FieldCodec<E>::type();
    return {FieldKind::List, e.kind, e.componentType};
  }
  static Value get(const std::vector<E, A>& list) {
    ValueList out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(FieldCodec<E>::get(e));
    return out;
  }
  static std::string set(std::vector<E, A>& out, const Value& v) {
    if (!v.is<ValueList>()) return reflect_detail::expected("a list", v);
    std::vector<E, A> tmp;
    const auto& in = v.as<ValueList>();
    tmp.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      E e{};
      std::string err = FieldCodec<E>::set(e, in[i]);
      if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
      tmp.push_back(std::move(e));
    }
    out = std::move(tmp);
    return {};
  }
};

// ---- class registration --------------------------------------------------------------------

template <class T>
constexpr uint32_t overriddenHooks() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::onStep), void (Component::*)()>) m |= kHookStep;
  if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>)
    m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Component&)>)
    m |= kHookTrigger;
  if constexpr (!std::is_same_v<decltype(&T::onGui), void (Component::*)()>) m |= kHookGui;
  return m;
}

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  // A field the scene may set (a member of T or of one of its bases).
  template <class V, class B>
  requires std::is_base_of_v<B, T> ClassBuilder& field(std::string name, V B::*member) {
    return addField<V, B>(std::move(name), member, false);
  }
  // A field the scene may set, with a check of the value: `check` returns what is wrong with
  // it (an empty text when it is fine), and a refused value leaves the field as it was.
  template <class V, class B, class Check>
  requires std::is_base_of_v<B, T> && std::is_invocable_r_v<std::string, Check, const V&>
      ClassBuilder& field(std::string name, V B::*member, Check check) {
    return addField<V, B>(std::move(name), member, false,
                          std::function<std::string(const V&)>(std::move(check)));
  }
  // A field only code writes: readable by the driver, refused in scene files.
  template <class V, class B>
  requires std::is_base_of_v<B, T> ClassBuilder& hidden(std::string name, V B::*member) {
    return addField<V, B>(std::move(name), member, true);
  }

  // A check of the whole component, run by loaders once a file has set its fields: it catches
  // what a field's own check cannot, such as a field the file leaves out (see ClassInfo::check).
  template <class Check>
  requires std::is_invocable_r_v<std::string, Check, const T&> ClassBuilder& check(Check fn) {
    info_.check = [fn = std::move(fn)](const Component& c) { return fn(static_cast<const T&>(c)); };
    return *this;
  }

  // An operation reachable by name (messages, delayed calls, buttons, the driver); it may be
  // declared by a base of T.
  template <class R, class B, class... A>
  requires std::is_base_of_v<B, T> ClassBuilder& op(std::string name, R (B::*fn)(A...)) {
    OperationInfo o;
    o.name = std::move(name);
    (o.args.push_back(FieldCodec<std::decay_t<A>>::type()), ...);
    o.call = [fn](Component& c, std::span<const Value> args) -> std::string {
      if (args.size() != sizeof...(A))
        return "expects " + std::to_string(sizeof...(A)) + " argument(s), got " +
               std::to_string(args.size());
      return callWith<R, B, A...>(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
    };
    info_.operations.push_back(std::move(o));
    return *this;
  }

 private:
  template <class V, class B>
  ClassBuilder& addField(std::string name, V B::*member, bool hidden,
                         std::function<std::string(const V&)> check = {}) {
    FieldInfo f;
    f.name = std::move(name);
    f.type = FieldCodec<V>::type();
    f.hidden = hidden;
    f.get = [member](const Component& c) {
      return FieldCodec<V>::get(static_cast<const T&>(c).*member);
    };
    if (check) {
      f.set = [member, check](Component& c, const Value& v) -> std::string {
        V parsed{};
        std::string err = FieldCodec<V>::set(parsed, v);
        if (err.empty()) err = check(parsed);
        if (err.empty()) static_cast<T&>(c).*member = std::move(parsed);
        return err;
      };
    } else {
      f.set = [member](Component& c, const Value& v) {
        return FieldCodec<V>::set(static_cast<T&>(c).*member, v);
      };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class R, class B, class... A, size_t... I>
  static std::string callWith(T& self, R (B::*fn)(A...), std::span<const Value> args,
                              std::index_sequence<I...>) {
    (void)args;  // unused when the operation takes no arguments
    std::tuple<std::decay_t<A>...> parsed;
    std::string err;
    ((err.empty()
          ? (err = FieldCodec<std::decay_t<A>>::set(std::get<I>(parsed), args[I]),
             err.empty() ? void() : void(err = "argument " + std::to_string(I + 1) + ": " + err))
          : void()),
     ...);
    if (!err.empty()) return err;
    (self.*fn)(std::get<I>(parsed)...);
    return {};
  }

  ClassInfo& info_;
};

// All component classes known to one world, by name and by C++ type.
class ClassRegistry {
 public:
  // Registers T under `name`; T declares itself in `static void describe(ClassBuilder<T>&)`.
  template <class T>
  // Registering the same class again under the same name returns the first registration;
  // another name for it, or a name taken by another class, is a programming error.
  const ClassInfo& add(std::string name) {
    if (const ClassInfo* known = find(typeid(T))) {
      if (known->name != name)
        throw std::logic_error("class registered as " + known->name + " cannot also be " + name);
      return *known;
    }
    if (find(name)) throw std::logic_error("two classes registered as " + name);
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    info->key = &kClassKey<T>;
    info->hooks = overriddenHooks<T>();
    info->create = [] { return std::make_unique<T>(); };
    info->clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
    ClassInfo& ref = *info;
    byType_[ref.type] = &ref;
    byName_[ref.name] = &ref;
    classes_.push_back(std::move(info));
    ClassBuilder<T> b(ref);
    T::describe(b);
    return ref;
  }
  const ClassInfo* find(std::string_view name) const;
  const ClassInfo* find(std::type_index t) const;
  const std::vector<std::unique_ptr<ClassInfo>>& all() const { return classes_; }

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::unordered_map<std::type_index, const ClassInfo*> byType_;
  std::unordered_map<std::string, const ClassInfo*, StringHash, std::equal_to<>> byName_;
};

}  // namespace horde
