#pragma once
// Shared pieces of the physics tests: a quiet world with physics installed, a component that
// writes down every trigger entry it hears, and helpers that place colliders.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace horde::test {

// "<hearer> < <other object>.<other collider class>#<other tag>", in the order heard.
inline std::vector<std::string>& heard() {
  static std::vector<std::string> lines;
  return lines;
}

struct Listener : Component {
  static void describe(ClassBuilder<Listener>&) {}
  // Runs after the entry is written down; a test uses it to act from inside a callback.
  std::function<void(Listener&, Collider&)> then;
  void onTriggerEnter(Component& other) override {
    auto& c = dynamic_cast<Collider&>(other);
    heard().push_back(object().name() + " < " + c.object().name() + "." + c.classInfo().name + "#" +
                      c.object().tag());
    if (then) then(*this, c);
  }
};

// A component without the trigger hook: must not be called (and costs nothing).
struct Bystander : Component {
  static void describe(ClassBuilder<Bystander>&) {}
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    heard().clear();
    registerPhysicsClasses(world.classes());
    world.classes().add<Listener>("Listener");
    world.classes().add<Bystander>("Bystander");
    physics = installPhysics(world);
  }

  // Exactly one physics step (and one frame).
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(world.fixedDeltaTime());
  }
  std::vector<std::string> takeHeard() {
    std::vector<std::string> out;
    out.swap(heard());
    return out;
  }

  SceneObject& object(const std::string& name, const glm::vec3& at, SceneObject* parent = nullptr) {
    SceneObject& o = world.createObject(name, parent);
    o.transform().setLocalPosition(at);
    return o;
  }
  // An object with a sphere collider and a listener.
  SceneObject& ball(const std::string& name, const glm::vec3& at, float radius, bool trigger) {
    SceneObject& o = object(name, at);
    auto& s = o.addComponent<SphereCollider>();
    s.radius = radius;
    s.isTrigger = trigger;
    o.addComponent<Listener>();
    return o;
  }
  BoxCollider& box(SceneObject& o, const glm::vec3& size, bool trigger = false) {
    auto& b = o.addComponent<BoxCollider>();
    b.size = size;
    b.isTrigger = trigger;
    return b;
  }

  World world{{.echoLog = false}};
  std::unique_ptr<PhysicsWorld> physics;
};

}  // namespace horde::test
