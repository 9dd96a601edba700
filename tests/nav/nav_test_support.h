#pragma once
// A quiet world with navigation installed, and helpers that place ground, obstacles, links and
// agents and run physics steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_link.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"
#include "engine/nav/nav_system.h"

namespace horde::test {

inline float flatDistance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec3(a.x - b.x, 0.0f, a.z - b.z));
}

// A world with navigation and the helpers; a test fixture, or one case of a table.
class NavScene {
 public:
  // `install` false leaves providing the navigation system to the test.
  explicit NavScene(bool install = true) {
    registerNavClasses(world.classes());
    if (install) nav = &installNavigation(world);
  }

  // A walkable slab whose top is at height `top`.
  NavSurface& ground(std::string name, glm::vec3 center, glm::vec3 size, float top = 0.0f) {
    SceneObject& o = world.createObject(std::move(name));
    o.transform().setPosition({center.x, top - 0.1f, center.z});
    auto& s = o.addComponent<NavSurface>();
    s.size = {size.x, 0.2f, size.z};
    return s;
  }
  // A block standing on the ground at height 0.
  NavObstacle& block(std::string name, glm::vec3 center, glm::vec3 size) {
    SceneObject& o = world.createObject(std::move(name));
    o.transform().setPosition({center.x, size.y * 0.5f, center.z});
    auto& b = o.addComponent<NavObstacle>();
    b.size = size;
    return b;
  }
  NavLink& link(std::string name, glm::vec3 start, glm::vec3 end, bool bidirectional = true) {
    SceneObject& o = world.createObject(std::move(name));
    auto& l = o.addComponent<NavLink>();
    l.start = start;
    l.end = end;
    l.bidirectional = bidirectional;
    return l;
  }
  NavAgent& agent(std::string name, glm::vec3 at) {
    SceneObject& o = world.createObject(std::move(name));
    o.transform().setPosition(at);
    return o.addComponent<NavAgent>();
  }

  // Frames of one physics step each.
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(world.fixedDeltaTime());
  }
  // Steps until `done` holds (true) or `maxSeconds` of game time pass (false).
  bool stepUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = world.time() + maxSeconds;
    while (world.time() < end) {
      steps(1);
      if (done()) return true;
    }
    return false;
  }
  // An agent has arrived: close to its destination and standing still.
  static bool arrived(const NavAgent& a, float within) {
    return flatDistance(a.transform().position(), a.destination) <= within &&
           glm::length(a.velocity) < 0.05f;
  }

  std::vector<std::string> errorsSince(size_t mark) {
    std::vector<std::string> out;
    for (const LogLine& l : world.log().since(mark))
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }
  std::string allErrors() {
    std::string s;
    for (const std::string& e : errorsSince(0)) s += e + "\n";
    return s;
  }

  World world{{.echoLog = false}};
  NavSystem* nav = nullptr;
};

class NavWorldTest : public ::testing::Test, public NavScene {};

}  // namespace horde::test
