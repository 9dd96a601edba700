#pragma once
// The navigation of one world: the mesh built from the scene's NavSurface, NavObstacle and
// NavLink components, and every NavAgent moved over it once per physics step.
//
// The mesh is (re)built at the first physics step after its sources change, so a scene's mesh
// is ready at the scene's first step. A build failure, a bad source (a box without size, a link
// whose ends are off the mesh) or an agent away from the mesh is an error line in the log that
// names the scene and the object.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_settings.h"

namespace horde {

class NavAgent;
class NavLink;
class NavObstacle;
class NavSurface;

struct NavStats {
  uint64_t meshBuilds = 0;
  uint64_t fullPlans = 0;  // paths planned from scratch
  uint64_t retargets = 0;  // destinations moved along the existing path
  uint64_t linkCrossings = 0;
  double lastBuildMilliseconds = 0;
};

class NavSystem {
 public:
  explicit NavSystem(World& world, NavSettings settings = {});
  ~NavSystem();
  NavSystem(const NavSystem&) = delete;
  NavSystem& operator=(const NavSystem&) = delete;

  // One physics step: rebuilds the mesh if its sources changed, then moves every agent.
  void step();
  // Builds the mesh from the current sources now; false (with error lines) if that fails.
  bool rebuild();

  const NavMesh* mesh() const { return mesh_.get(); }
  const NavSettings& settings() const { return settings_; }
  const NavStats& stats() const { return stats_; }
  size_t agentCount() const;
  // The mesh point nearest to `p`, searching `range` metres around it.
  std::optional<glm::vec3> nearestPoint(const glm::vec3& p, float range = 2.0f) const;

  // ---- used by the navigation components ----
  void addSurface(NavSurface& s);
  void removeSurface(NavSurface& s);
  void addObstacle(NavObstacle& o);
  void removeObstacle(NavObstacle& o);
  void addLink(NavLink& l);
  void removeLink(NavLink& l);
  void addAgent(NavAgent& a);
  // Room for `more` agents than are registered, so that registering them mid-match and
  // stepping them takes nothing from the system (World::reserveCopies calls it).
  void reserveAgents(size_t more);
  void removeAgent(NavAgent& a);
  void resetAgentPath(NavAgent& a);
  bool warpAgent(NavAgent& a, const glm::vec3& p);
  void completeAgentLink(NavAgent& a);

  struct Agents;  // the agent pool (inside the module)

 private:
  template <class T>
  void addSource(std::vector<T*>& list, T& c);
  template <class T>
  void removeSource(std::vector<T*>& list, T& c);
  std::string where() const;

  World& world_;
  NavSettings settings_;
  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<Agents> agents_;
  std::vector<NavSurface*> surfaces_;
  std::vector<NavObstacle*> obstacles_;
  std::vector<NavLink*> links_;
  bool dirty_ = false;
  NavStats stats_;
};

// Creates the world's navigation system (owned by the world), provides it as the NavSystem
// service and runs it in every physics step.
NavSystem& installNavigation(World& world, NavSettings settings = {});

// Registers NavSurface, NavObstacle, NavLink and NavAgent.
void registerNavClasses(ClassRegistry& classes);

}  // namespace horde
