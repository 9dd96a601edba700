#pragma once
// Behaviours attached to animation states: told when their state is entered.
//
// Two kinds of listeners hear a state entry:
//   - a component on the animator's object that registers itself (Animator::addStateListener);
//   - a behaviour declared in the controller file by class name, for example
//       "behaviours": [{"type": "sound", "str": "bite", "gl": 30}]
//     which each animator instantiates as a plain C++ object of a class registered here.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/reflect.h"

namespace horde {

class Animator;

// Every animator makes its own (a new zombie makes several): their memory is recycled.
class StateBehaviour : public PooledObject {
 public:
  virtual ~StateBehaviour() = default;
  // The animator has just entered `state` (its normalised time is 0).
  virtual void onStateEnter(Animator& animator, std::string_view state) = 0;
};

// A field a controller file may set on a declared behaviour.
struct BehaviourField {
  std::string name;
  FieldType type;
  // Returns an empty text on success, otherwise what was wrong with the value.
  std::function<std::string(StateBehaviour&, const Value&)> set;
};

struct BehaviourClass {
  std::string name;
  std::function<std::unique_ptr<StateBehaviour>()> create;
  std::vector<BehaviourField> fields;
  const BehaviourField* field(std::string_view n) const;
};

template <class T>
class BehaviourBuilder {
 public:
  explicit BehaviourBuilder(BehaviourClass& c) : class_(c) {}
  template <class V, class B>
  requires std::is_base_of_v<B, T> BehaviourBuilder& field(std::string name, V B::*member) {
    BehaviourField f;
    f.name = std::move(name);
    f.type = FieldCodec<V>::type();
    f.set = [member](StateBehaviour& b, const Value& v) {
      return FieldCodec<V>::set(static_cast<T&>(b).*member, v);
    };
    class_.fields.push_back(std::move(f));
    return *this;
  }

 private:
  BehaviourClass& class_;
};

// The behaviour classes controller files may name. Register them before loading controllers.
class AnimBehaviourRegistry {
 public:
  // Registers T under `name`; T declares its fields in
  // `static void describe(BehaviourBuilder<T>&)`.
  template <class T>
  requires std::is_base_of_v<StateBehaviour, T>
  const BehaviourClass& add(std::string name) {
    auto c = std::make_unique<BehaviourClass>();
    c->name = std::move(name);
    c->create = [] { return std::make_unique<T>(); };
    BehaviourBuilder<T> b(*c);
    T::describe(b);
    return insert(std::move(c));
  }
  const BehaviourClass* find(std::string_view name) const;

 private:
  const BehaviourClass& insert(std::unique_ptr<BehaviourClass> c);
  // Pointers into this list stay valid: loaded controllers keep them.
  std::vector<std::unique_ptr<BehaviourClass>> classes_;
};

}  // namespace horde
