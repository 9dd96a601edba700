#pragma once
// A walker on the navigation mesh. Given a destination it plans a path, follows it at `speed`
// (speeding up and braking at `acceleration`), keeps clear of other agents, and moves and turns
// its scene object: position = ground under the agent + `baseOffset` up, facing the direction
// of travel (turning at `angularSpeed`). The navigation system moves every agent once per
// physics step; a destination given again every step only re-targets the existing path.
//
// At an off-mesh link the agent crosses by itself while `autoTraverseOffMeshLink` is on.
// Otherwise it stops at the link's start and reports isOnOffMeshLink; game code then moves the
// object across and calls completeOffMeshLink(), which puts the agent at the link's end to
// walk on along its path.
#include <functional>

#include "engine/core/world.h"
#include "engine/nav/nav_registration.h"
#include "engine/nav/nav_system.h"

namespace horde {

struct OffMeshLinkData {
  bool valid = false;  // false when the agent is not on a link
  glm::vec3 startPos{0.0f};
  glm::vec3 endPos{0.0f};  // on the ground (no base offset)
};

class NavAgent : public Component {
 public:
  // ---- settings (scene) ----
  float speed = 3.5f;             // top speed (m/s)
  float angularSpeed = 120.0f;    // turning speed (degrees/s)
  float acceleration = 8.0f;      // (m/s^2), also the braking rate
  float radius = 0.4f;            // personal space among agents (m)
  float baseOffset = 0.0f;        // the object's position above the ground (m)
  float stoppingDistance = 0.0f;  // arrived when this close to the destination (m)
  bool autoTraverseOffMeshLink = true;
  bool isStopped = false;  // holds the agent where it is; the path is kept

 private:
  // Beside the destination: every navigation step reads both, and the fields above, of every
  // agent in its first pass, which is bound by memory.
  bool destinationGiven_ = false;  // setDestination was called since the system last looked

 public:
  // ---- written by code: setDestination, and the navigation system's report each step ----
  glm::vec3 destination{0.0f};
  bool hasPath = false;
  bool pathPending = false;  // a destination waits to be planned (e.g. while on a link)
  bool isOnNavMesh = false;
  bool isOnOffMeshLink = false;
  float remainingDistance = 0.0f;  // along the path, to its end
  glm::vec3 velocity{0.0f};        // actual movement of the last step (m/s)
  glm::vec3 offMeshLinkStart{0.0f};
  glm::vec3 offMeshLinkEnd{0.0f};

  // Walks to `p` (or as close as the mesh allows). False if no navigation system runs.
  bool setDestination(const glm::vec3& p);
  // Drops the path; the agent stops.
  void resetPath();
  // Puts the agent at the mesh point nearest to `p` at once (leaving any link); the path to the
  // destination is planned again from there. False if there is no mesh near `p`.
  bool warp(const glm::vec3& p);
  OffMeshLinkData currentOffMeshLinkData() const;
  // Ends the crossing of the current link: the agent stands at its end and walks on.
  void completeOffMeshLink();
  // Called each time the agent steps onto a link, once the navigation of that physics step is
  // done: game code that takes crossings over waits for this rather than looking every frame.
  // One per agent (an empty function removes it); copies of the agent start without one.
  void setLinkReached(std::function<void()> fn) { linkReached_.fn = std::move(fn); }

  void onCreated() override;
  void onStart() override;
  void onDestroyed() override;
  ~NavAgent() override;
  static void describe(ClassBuilder<NavAgent>& b);

 private:
  friend class NavSystem;
  friend struct NavSystem::Agents;
  struct Listener {
    std::function<void()> fn;
    Listener() = default;
    Listener(const Listener&) {}
    Listener& operator=(const Listener&) { return *this; }
  };
  NavRegistration registration_;
  Listener linkReached_;
};

}  // namespace horde
