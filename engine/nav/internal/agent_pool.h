#pragma once
// Inside the navigation module only: the state behind every NavAgent, kept in a pool that grows
// and reuses its slots (never refuses an agent), and the step that moves them all.
#include <DetourPathCorridor.h>

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/nav/internal/detour_mesh.h"
#include "engine/nav/internal/neighbour_grid.h"
#include "engine/nav/nav_system.h"

namespace horde {

inline constexpr int kMaxCorners = 4;
inline constexpr int kMaxNeighbours = 16;

// How navigation error lines begin.
inline std::string navContext(const World& w) {
  return "navigation (scene '" + w.sceneName() + "')";
}

enum class LinkMode : uint8_t { None, Waiting, Auto };

// Everything of an agent's state but its corridor; a reused slot starts from a fresh copy.
// The first cache line holds what every pass of a step reads of every agent (the passes are
// bound by memory once the agents outgrow the caches); the rest is read as an agent needs it.
struct AgentFields {
  NavAgent* agent = nullptr;  // null while the slot is free
  uint32_t serial = 0;        // spreads periodic work over the steps
  float remaining = 0;

  bool active = false;          // enabled and its object active this step
  bool placed = false;          // standing on the current mesh
  bool movable = false;         // moved by this step (placed, active, not stopped, not on a link)
  bool checked = false;         // its settings were checked
  bool requestPending = false;  // the destination changed since it was last fitted
  bool replanDue = false;       // plan from scratch as soon as allowed
  bool truncated = false;       // the path stops short of a reachable destination
  LinkMode link = LinkMode::None;

  glm::vec3 pos{0.0f};          // on the mesh
  glm::vec3 requested{0.0f};    // the destination as last given
  glm::vec3 lastWritten{0.0f};  // where the object was last put
  int ncorners = 0;

  bool offMeshReported = false;
  bool wantPath = false;      // has a destination
  bool hasRoute = false;      // the corridor leads towards it
  bool outOfReach = false;    // the destination is off the mesh or cut off from the agent
  uint64_t placeTriedOn = 0;  // mesh version of the last failed placement
  glm::vec3 placeTriedAt{0.0f};

  glm::vec3 aimed{0.0f};       // the destination the corridor was last fitted to
  glm::vec3 plannedFor{0.0f};  // the destination of the last full plan
  double lastPlanTime = -1e30;

  glm::vec3 vel{0.0f};   // steering velocity
  glm::vec3 npos{0.0f};  // this step's new position, before the mesh constrains it

  glm::vec3 linkStart{0.0f}, linkEnd{0.0f};
  float linkTime = 0, linkDuration = 0;

  float corners[kMaxCorners * 3] = {};
  unsigned char cornerFlags[kMaxCorners] = {};
  dtPolyRef cornerPolys[kMaxCorners] = {};
  // The corridor the corners were found on (they are kept while it stays the same).
  bool cornersValid = false;
  dtPolyRef cornerFirst = 0, cornerLast = 0;
  int cornerPathCount = 0;
};
static_assert(offsetof(AgentFields, ncorners) + sizeof(int) <= 64,
              "the state every pass reads fits one cache line");

// Aligned so that the fields' first cache line is one line of memory.
struct alignas(64) AgentState : AgentFields {
  dtPathCorridor corridor;  // its buffer is allocated once per slot
};

// An agent standing on the mesh this step, kept in the neighbour grid's cell order: all that
// the neighbour search and the overlap passes read, so that they walk memory side by side
// instead of chasing every neighbour's agent and slot.
struct Body {
  glm::vec2 pos{0.0f};   // x, z
  glm::vec2 npos{0.0f};  // this step's new position (x, z), once steered
  glm::vec2 disp{0.0f};  // push out of overlapping neighbours
  float radius = 0;      // never negative
  uint32_t slot = 0;
  uint32_t serial = 0;
  bool movable = false;
  uint8_t nneighbours = 0;
};

struct NavSystem::Agents {
  std::deque<AgentState> slots;  // a deque: slots never move as the pool grows
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> order;  // registered slots in registration order

  // Per-step buffers, reused.
  std::vector<glm::vec2> gridPoints;
  std::vector<uint32_t> gridSlots;  // the agents on the mesh, in registration order
  std::vector<Body> gridBodies;     // the same, in registration order
  std::vector<uint32_t> placeOf;    // where each of them stands in `bodies`
  std::vector<Body> bodies;         // the same, in cell order
  std::vector<glm::vec3> spots;     // their x, z and radius, for the neighbour search
  std::vector<uint32_t> near;       // each body's neighbours (places in `bodies`), nearest first
  NeighbourGrid grid;
  std::vector<dtPolyRef> pathBuffer;
  std::vector<std::pair<uint32_t, uint32_t>> reachedLink;  // slot and serial, this step
  std::vector<std::string> offMeshNames;

  NavMesh::Impl* mesh = nullptr;
  uint64_t meshVersion = 0;
  uint64_t steps = 0;
  uint32_t nextSerial = 0;
  int maxPath;

  explicit Agents(int maxPathPolys) : maxPath(maxPathPolys) {
    pathBuffer.resize(static_cast<size_t>(maxPath));
  }
  uint32_t add(NavAgent& a);
  void remove(uint32_t slot);
  // Room for `more` agents past those registered: their slots, corridors included, are made
  // now, and the step's buffers take their room.
  void reserve(size_t more);
  // Drops every agent off the old mesh; each finds its place on the new one at the next step.
  void attachMesh(NavMesh* m);

  void step(World& world, const NavSettings& s, NavStats& stats);
  bool warp(AgentState& a, const glm::vec3& p);
  void completeLink(AgentState& a);
  void resetPath(AgentState& a);

 private:
  bool place(AgentState& a, const glm::vec3& ground);
  void writeObject(AgentState& a);
  void fullPlan(AgentState& a, NavStats& stats, double now);
  void fitDestination(AgentState& a, const NavSettings& s, NavStats& stats, double now);
  // `body`: the agent's place in `bodies`; `stride`: the neighbour slots per body in `near`.
  void steer(AgentState& a, const NavSettings& s, float dt, uint32_t body, int stride);
  void report(AgentState& a);
  void check(AgentState& a, World& world);
};

}  // namespace horde
