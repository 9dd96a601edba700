#pragma once
// A scene object: name, tag, active flag, transform and components. Owned by its world; reached
// from elsewhere through ObjectRef handles.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"
#include "engine/core/value.h"

namespace horde {

// Objects come and go all match long: their memory (transform included) is recycled.
class SceneObject : public PooledObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  World& world() const { return world_; }
  // Creation serial: unique for the run, increasing in creation order (the driver's "id").
  uint64_t id() const { return id_; }
  ObjectRef ref() const { return self_; }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  SceneObject* parent() const { return parent_; }
  const PooledVector<SceneObject*>& children() const { return children_; }
  // Direct child by name, or a "a/b" path; null if none.
  SceneObject* findChild(std::string_view path) const;
  // Names from the root joined by "/".
  std::string path() const;

  // True once destroy has been requested; the object goes away at the end of the frame.
  bool destroying() const { return destroying_; }
  // Templates live outside the scene: no hooks, not found by searches.
  bool isTemplate() const { return template_; }

  const PooledVector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    if constexpr (std::is_final_v<T>) {
      // Nothing derives from a final class: its exact type is all there is to compare. The
      // first keys sit in the object itself (no visit to each component, no allocation).
      const size_t n = components_.size(), inlined = n < kInlineKeys ? n : kInlineKeys;
      for (size_t i = 0; i < inlined; ++i)
        if (componentKeys_[i] == &kClassKey<T>) return static_cast<T*>(components_[i].get());
      for (size_t i = inlined; i < n; ++i)
        if (typeid(*components_[i]) == typeid(T)) return static_cast<T*>(components_[i].get());
    } else {
      for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    forEachComponent<T>([&](T& t) { out.push_back(&t); });
    return out;
  }
  // Calls `f` on each component that is a T, in order, without making a list. `f` may add
  // components (those are visited too) but must not remove any.
  template <class T, class F>
  void forEachComponent(F&& f) const {
    for (size_t i = 0; i < components_.size(); ++i)
      if (auto* t = dynamic_cast<T*>(components_[i].get())) f(*t);
  }
  // The first component in this object and its children (depth first), active or not.
  template <class T>
  T* getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  // First component whose registered class is `className`.
  Component* getComponent(std::string_view className) const;
  // Adds a component of a registered class T; its created hook runs at once if active.
  template <class T>
  T& addComponent();

  // Calls the operation `op` on every component of this object that registers it.
  // No receiver at all is an error line in the debug log, as is a bad argument.
  void sendMessage(std::string_view op, const Value& arg = {});

 private:
  friend class World;
  friend class Transform;
  SceneObject(World& w, uint64_t id, std::string name);
  Component& attach(std::unique_ptr<Component> c, const ClassInfo& info);
  void refreshActive(bool parentActive);

  World& world_;
  uint64_t id_;
  ObjectRef self_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool keep_ = false;
  bool template_ = false;
  double destroyAt_ = -1;
  size_t orderIndex_ = 0;  // place in the world's creation-order list
  Transform transform_{*this};
  SceneObject* parent_ = nullptr;
  // From the pool: objects come and go all match long, and their lists with them.
  PooledVector<SceneObject*> children_;
  PooledVector<std::unique_ptr<Component>> components_;
  static constexpr size_t kInlineKeys = 8;
  const void* componentKeys_[kInlineKeys] = {};  // ClassInfo::key of the first components
};

inline Transform& Component::transform() const {
  return object_->transform();
}
inline World& Component::world() const {
  return object_->world();
}

template <class T>
CompRef<T>::CompRef(T* c) {
  if (c) {
    object_ = c->object().ref();
    component_ = c;
  }
}

}  // namespace horde
