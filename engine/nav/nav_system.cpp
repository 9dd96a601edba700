/*
 * Collects a world's surfaces, obstacles and links, builds them into one navigation mesh and moves
 * the agents over it. Adding or removing a source only raises a dirty flag; the next step or agent
 * warp then rebuilds before it touches the agents. Components hold a back pointer to the system,
 * which guards against double registration and is cleared by whichever side goes first. Agents
 * live in a pool that is handed the mesh as a raw pointer, so each rebuild must attach the new one
 * or null.
 */
#include "engine/nav/nav_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/nav/internal/agent_pool.h"
#include "engine/nav/internal/checks.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_link.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_surface.h"

namespace horde {

namespace {

using navcheck::text;

std::string named(const char* cls, const Component& c) {
  return std::string(cls) + " on '" + c.object().path() + "'";
}

bool inUse(const Component& c) {
  return c.enabled() && c.object().activeInHierarchy();
}

}  // namespace

// The pool is given at least 8, even if maxPathPolys is smaller.
NavSystem::NavSystem(World& world, NavSettings settings)
    : world_(world),
      settings_(settings),
      agents_(std::make_unique<Agents>(std::max(8, settings.maxPathPolys))) {}

NavSystem::~NavSystem() {
  // Components that outlive the system must not call back into it.
  for (auto* s : surfaces_) s->registration_.system = nullptr;
  for (auto* o : obstacles_) o->registration_.system = nullptr;
  for (auto* l : links_) l->registration_.system = nullptr;
  for (uint32_t i : agents_->order) agents_->slots[i].agent->registration_.system = nullptr;
}

std::string NavSystem::where() const {
  return navContext(world_);
}

void NavSystem::reserveAgents(size_t more) {
  agents_->reserve(more);
}

size_t NavSystem::agentCount() const {
  return agents_->order.size();
}

// Answers from the last built mesh, even when sources have changed since. The vertical reach is at
// least the agent height: with range 0.5 and height 2 it searches 0.5 m sideways and 2 m up and
// down.
std::optional<glm::vec3> NavSystem::nearestPoint(const glm::vec3& p, float range) const {
  if (!mesh_) return std::nullopt;
  return mesh_->nearestPoint(p, glm::vec3(range, std::max(range, settings_.agentHeight), range));
}

template <class T>
void NavSystem::addSource(std::vector<T*>& list, T& c) {
  // A second call for the same component is ignored, so the list holds no duplicates.
  if (c.registration_.system == this) return;
  c.registration_.system = this;
  list.push_back(&c);
  dirty_ = true;
}

// Clearing the back pointer is what keeps a component's destructor from removing it again after
// onDestroyed.
template <class T>
void NavSystem::removeSource(std::vector<T*>& list, T& c) {
  auto it = std::find(list.begin(), list.end(), &c);
  if (it != list.end()) list.erase(it);
  c.registration_.system = nullptr;
  dirty_ = true;
}

void NavSystem::addSurface(NavSurface& s) {
  addSource(surfaces_, s);
}
void NavSystem::removeSurface(NavSurface& s) {
  removeSource(surfaces_, s);
}
void NavSystem::addObstacle(NavObstacle& o) {
  addSource(obstacles_, o);
}
void NavSystem::removeObstacle(NavObstacle& o) {
  removeSource(obstacles_, o);
}
void NavSystem::addLink(NavLink& l) {
  addSource(links_, l);
}
void NavSystem::removeLink(NavLink& l) {
  removeSource(links_, l);
}

void NavSystem::addAgent(NavAgent& a) {
  if (a.registration_.system == this) return;
  a.registration_.system = this;
  // The index is the agent's slot in the pool; the calls below use it, so they check the back
  // pointer first.
  a.registration_.index = agents_->add(a);
}

void NavSystem::removeAgent(NavAgent& a) {
  if (a.registration_.system != this) return;
  agents_->remove(a.registration_.index);
  a.registration_.system = nullptr;
  a.registration_.index = NavRegistration::kNone;
}

void NavSystem::resetAgentPath(NavAgent& a) {
  if (a.registration_.system == this) agents_->resetPath(agents_->slots[a.registration_.index]);
}

bool NavSystem::warpAgent(NavAgent& a, const glm::vec3& p) {
  if (a.registration_.system != this) return false;
  // Rebuilding first places the agent on the current ground instead of on a mesh whose sources
  // have changed.
  if (dirty_) rebuild();
  return agents_->warp(agents_->slots[a.registration_.index], p);
}

void NavSystem::completeAgentLink(NavAgent& a) {
  if (a.registration_.system == this) agents_->completeLink(agents_->slots[a.registration_.index]);
}

void NavSystem::step() {
  // However many sources changed since the last step, they cost one rebuild here.
  if (dirty_) rebuild();
  agents_->step(world_, settings_, stats_);
}

bool NavSystem::rebuild() {
  // Cleared before the work, so a failed build is not repeated at every step but waits for the
  // next source change.
  dirty_ = false;
  bool ok = true;
  // Logs and turns the result false without stopping: a bad source is left out and the rest is
  // still built, so false can come with a usable mesh.
  auto error = [&](const std::string& line) {
    world_.log().error(where() + ": " + line);
    ok = false;
  };
  auto boxOk = [&](const char* cls, const Component& c, const glm::vec3& size) {
    if (std::string bad = navcheck::boxSize(size); !bad.empty()) {
      error(named(cls, c) + ": size " + bad);
      return false;
    }
    // The world scale counts parents too, so a box of good size can still be flattened by an
    // ancestor.
    const glm::vec3 scale = c.transform().lossyScale();
    if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f || std::fabs(scale.z) < 1e-6f) {
      error(named(cls, c) + ": the object's scale " + text(scale) + " flattens the box");
      return false;
    }
    return true;
  };

  NavBuildInput in;
  for (const NavSurface* s : surfaces_)
    if (inUse(*s) && boxOk("NavSurface", *s, s->size)) in.surfaces.push_back(s->box());
  for (const NavObstacle* o : obstacles_)
    if (inUse(*o) && boxOk("NavObstacle", *o, o->size)) in.obstacles.push_back(o->box());
  std::vector<const NavLink*> linkOf;
  for (const NavLink* l : links_) {
    if (!inUse(*l)) continue;
    const glm::vec3 a = l->worldStart(), b = l->worldEnd();
    if (std::string bad = navcheck::notNegative(l->width); !bad.empty()) {
      error(named("NavLink", *l) + ": width " + bad);
      continue;
    }
    // Ends closer than a millimetre count as one point.
    if (glm::length(b - a) < 1e-3f) {
      error(named("NavLink", *l) + ": start and end are the same point " + text(a));
      continue;
    }
    NavLinkDef d;
    d.start = a;
    d.end = b;
    // An end may sit at the raw edge of the ground, which the mesh keeps an agent radius (in
    // whole cells) from; voxel rounding adds up to a cell or two.
    const float edge = std::ceil(settings_.agentRadius / settings_.cellSize) * settings_.cellSize;
    // With cell size 0.3 and agent radius 0.4, the edge is 2 cells or 0.6 m, and two more cells
    // make 1.2 m. A link 2 m wide therefore gets 1.2, one 3 m wide gets 1.5.
    d.radius = std::max(0.5f * l->width, edge + 2.0f * settings_.cellSize);
    d.bidirectional = l->bidirectional;
    // The id is the position in linkOf, which grows in step with in.links; skipped links leave no
    // gap, so one index serves both lists and linkState below.
    d.id = static_cast<uint32_t>(linkOf.size());
    linkOf.push_back(l);
    in.links.push_back(d);
  }

  // The old mesh is freed before the new one exists, so every way out from here must attach null
  // or the new mesh to the agents.
  mesh_.reset();
  if (in.surfaces.empty()) {
    agents_->attachMesh(nullptr);
    // A world with no surfaces at all is no error; one whose surfaces are all switched off or
    // rejected is.
    if (!surfaces_.empty()) error("cannot build the navigation mesh: no usable NavSurface");
    return ok;
  }
  std::string why;
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<NavMesh> built = NavMesh::build(in, settings_, why);
  // Recorded for failed builds too, whereas meshBuilds counts successes only.
  stats_.lastBuildMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!built) {
    agents_->attachMesh(nullptr);
    error("cannot build the navigation mesh: " + why);
    return false;
  }
  // A link with an end off the mesh makes the result false, but the mesh is kept and used.
  for (size_t i = 0; i < linkOf.size(); ++i) {
    const NavLinkState st = built->linkState(static_cast<uint32_t>(i));
    if (st == NavLinkState::Connected) continue;
    const bool atStart = st == NavLinkState::StartOffMesh;
    // The radius prints with six decimals and is cut to four characters: 1.200000 becomes 1.20.
    error(named("NavLink", *linkOf[i]) + ": " + (atStart ? "start " : "end ") +
          text(atStart ? in.links[i].start : in.links[i].end) +
          " is not on the navigation mesh (nothing walkable within " +
          std::to_string(in.links[i].radius).substr(0, 4) + " m)");
  }
  world_.log().info(where() + ": navigation mesh of " + std::to_string(built->tileCount()) +
                    " tiles, " + std::to_string(built->polygonCount()) + " polygons");
  mesh_ = std::move(built);
  ++stats_.meshBuilds;
  agents_->attachMesh(mesh_.get());
  return ok;
}

NavSystem& installNavigation(World& world, NavSettings settings) {
  // The world's step system owns the navigation: it lives exactly as long as the world.
  auto nav = std::make_shared<NavSystem>(world, settings);
  world.provide<NavSystem>(nav.get());
  world.addSystem(SystemPhase::Step, [nav] { nav->step(); });
  // Two agents among the copied objects and 50 copies make room for 100 more.
  world.addReserveHook([nav](std::span<SceneObject* const> copy, size_t copies) {
    size_t agents = 0;
    for (SceneObject* o : copy) o->forEachComponent<NavAgent>([&](NavAgent&) { ++agents; });
    nav->reserveAgents(agents * copies);
  });
  return *nav;
}

void registerNavClasses(ClassRegistry& classes) {
  classes.add<NavSurface>("NavSurface");
  classes.add<NavObstacle>("NavObstacle");
  classes.add<NavLink>("NavLink");
  classes.add<NavAgent>("NavAgent");
}

}  // namespace horde
