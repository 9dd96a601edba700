#pragma once
// Weak handles: a scene object or component reached through its slot and generation, never a
// dangling pointer. A destroyed object reads as gone (null) through every handle to it.
#include <cstdint>

namespace horde {

class World;
class SceneObject;
class Component;

class ObjectRef {
 public:
  ObjectRef() = default;
  // The object, or null when it never existed or has been destroyed.
  SceneObject* get() const;
  explicit operator bool() const { return get() != nullptr; }
  SceneObject* operator->() const { return get(); }
  bool operator==(const ObjectRef& o) const {
    return world_ == o.world_ && index_ == o.index_ && generation_ == o.generation_;
  }
  // True when the handle was never set (as opposed to set and then destroyed).
  bool isUnset() const { return world_ == nullptr; }

 private:
  friend class World;
  ObjectRef(World* w, uint32_t index, uint32_t generation)
      : world_(w), index_(index), generation_(generation) {}
  World* world_ = nullptr;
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
  bool operator==(const CompRef& o) const { return object_ == o.object_ && component_ == o.component_; }

 private:
  ObjectRef object_;
  T* component_ = nullptr;
};

}  // namespace horde
