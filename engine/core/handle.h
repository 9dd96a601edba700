#pragma once
// Weak handles: a scene object or component reached through its slot and generation, never a
// dangling pointer. A destroyed object reads as gone (null) through every handle to it.
#include <cstdint>
#include <memory>
#include <vector>

namespace horde {

class World;
class SceneObject;
class Component;

namespace handle_detail {
// A world's object slot: the object living there and the generation that names it (bumped
// when the object goes, so that older handles read null).
struct Slot {
  std::unique_ptr<SceneObject> object;
  uint32_t generation = 1;
};
using Slots = std::vector<Slot>;
}  // namespace handle_detail

class ObjectRef {
 public:
  ObjectRef() = default;
  // The object, or null when it never existed or has been destroyed. Reads the world's slot
  // table here, inline: handles are followed thousands of times a step.
  SceneObject* get() const {
    if (!slots_ || index_ >= slots_->size()) return nullptr;
    const handle_detail::Slot& s = (*slots_)[index_];
    return s.generation == generation_ ? s.object.get() : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  SceneObject* operator->() const { return get(); }
  bool operator==(const ObjectRef& o) const {
    return slots_ == o.slots_ && index_ == o.index_ && generation_ == o.generation_;
  }
  // True when the handle was never set (as opposed to set and then destroyed).
  bool isUnset() const { return slots_ == nullptr; }

 private:
  friend class World;
  // Defined in world.h (only the world makes handles).
  inline ObjectRef(World* w, uint32_t index, uint32_t generation);
  const handle_detail::Slots* slots_ = nullptr;  // the world's, which outlives its handles
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// A component of a given class on a scene object; gone when its object is gone.
template <class T>
class CompRef {
 public:
  CompRef() = default;
  CompRef(T* c);  // defined in scene_object.h
  T* get() const { return object_.get() ? component_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  const ObjectRef& objectRef() const { return object_; }
  bool operator==(const CompRef& o) const {
    return object_ == o.object_ && component_ == o.component_;
  }

 private:
  ObjectRef object_;
  T* component_ = nullptr;
};

}  // namespace horde
