#pragma once
// Base of every behaviour on a scene object. The world calls the hooks below; derived classes
// override what they need and declare their fields and operations in `describe`.
//
// Lifecycle (see World::frame for the whole frame order):
//   onCreated    once, when the object is created or copied (or first becomes active)
//   onStart      once, before the object's first physics step or frame update
//   onStep       every physics step (0.02 s of game time)
//   onTriggerEnter  when one of the object's colliders begins to touch another
//   onUpdate     every frame
//   onLateUpdate every frame, after all updates, timed sequences and delayed calls
//   onGui        every frame, in the drawing phase
//   onDestroyed  once, at the end of the frame in which the object goes away
//   onEnable / onDisable  whenever the component starts or stops taking part (enabled and its
//                object active): after onCreated, on (de)activation, on setEnabled, and
//                onDisable before onDestroyed
#include <string_view>

#include "engine/core/block_pool.h"
#include "engine/core/task.h"
#include "engine/core/value.h"

namespace horde {

class SceneObject;
class Transform;
class World;
struct ClassInfo;

// One address per component class, told apart without comparing type names.
template <class T>
inline constexpr char kClassKey = 0;

// Components come and go all match long (bites, shots, icons): their memory is recycled.
class Component : public PooledObject {
 public:
  virtual ~Component() = default;

  virtual void onCreated() {}
  virtual void onStart() {}
  virtual void onStep() {}
  virtual void onTriggerEnter(Component& otherCollider) { (void)otherCollider; }
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onGui() {}
  virtual void onDestroyed() {}
  // The component starts or stops taking part: after onCreated, on (de)activation of its
  // object, on setEnabled, and before onDestroyed (then onDisable).
  virtual void onEnable() {}
  virtual void onDisable() {}

  SceneObject& object() const { return *object_; }
  // Inline, in scene_object.h: read by nearly every hook.
  inline Transform& transform() const;
  inline World& world() const;
  const ClassInfo& classInfo() const { return *info_; }
  // Disabled components get no step, update or GUI hooks.
  bool enabled() const { return enabled_; }
  // Switching a created component of an active object on or off calls onEnable / onDisable.
  void setEnabled(bool e);
  bool started() const { return started_; }

  // Runs a timed sequence owned by this component; it ends when the object is destroyed.
  void startTask(Task task);
  // Calls the registered operation `op` of this component `delaySeconds` of game time later.
  void invoke(std::string_view op, double delaySeconds);
  // Cancels every pending delayed call of this component.
  void cancelInvokes();

 protected:
  Component() = default;
  // Copies of templates copy the fields; the world re-binds the copy to its new object.
  Component(const Component& o) : enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;

 private:
  friend class World;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool dead_ = false;
};

}  // namespace horde
