#include "engine/nav/internal/agent_pool.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/nav/internal/checks.h"
#include "engine/nav/nav_agent.h"

namespace horde {

namespace {

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);
// How far from an agent's object the mesh may be for the agent to stand on it.
constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};
// Ever wider searches for where a destination meets the mesh (inside a building, say).
constexpr float kDestinationExtents[3][3] = {{2, 4, 2}, {8, 8, 8}, {32, 32, 32}};
// A re-targeted path that ends this close (m) to the destination's mesh point is good enough.
constexpr float kFitTolerance = 0.5f;
// A destination out of reach (off the mesh, or on ground no path leads to) that moves less
// than this (m) from where it was planned for keeps its path: planning again would only find
// the same nearest point, at the price of searching all the reachable mesh.
constexpr float kOutOfReachMove = 2.0f;
// Kept corners are found anew once the agent is this close (m) to the first one.
constexpr float kCornerReached = 0.5f;

glm::vec3 v3(const float* p) {
  return {p[0], p[1], p[2]};
}
float dist2D(const glm::vec3& a, const glm::vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
float dist2DSq(const glm::vec3& a, const glm::vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}
glm::vec3 flat(const glm::vec3& v) {
  return {v.x, 0.0f, v.z};
}

// Turns the object about the world up axis towards `dir` by at most `maxDegrees`.
void turnTowards(Transform& t, const glm::vec3& dir, float maxDegrees) {
  const glm::vec3 f = t.forward();
  // The turn from the facing to `dir`, without the angles of either.
  const float delta = std::atan2(dir.x * f.z - dir.z * f.x, dir.x * f.x + dir.z * f.z);
  const float limit = glm::radians(std::max(0.0f, maxDegrees));
  const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
  if (std::fabs(delta) <= limit && len > 0) {
    // Within reach: face `dir` exactly, the rotation built from its half angle.
    const float c = std::clamp(dir.z / len, -1.0f, 1.0f);
    const float halfSin = std::copysign(std::sqrt(0.5f * (1.0f - c)), dir.x);
    t.setRotation(glm::quat(std::sqrt(0.5f * (1.0f + c)), 0.0f, halfSin, 0.0f));
    return;
  }
  const float current = std::atan2(f.x, f.z);
  t.setRotation(glm::angleAxis(current + std::clamp(delta, -limit, limit), kUp));
}

}  // namespace

uint32_t NavSystem::Agents::add(NavAgent& a) {
  uint32_t i;
  if (!freeSlots.empty()) {
    i = freeSlots.back();
    freeSlots.pop_back();
  } else {
    i = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
    slots.back().corridor.init(maxPath);
  }
  AgentState& s = slots[i];
  static_cast<AgentFields&>(s) = AgentFields{};
  s.agent = &a;
  s.serial = nextSerial++;
  s.requested = a.destination;
  s.requestPending = a.destinationGiven_;
  a.destinationGiven_ = false;
  order.push_back(i);
  report(s);
  return i;
}

void NavSystem::Agents::reserve(size_t more) {
  const size_t total = order.size() + more;
  if (slots.size() < total) {
    // The new slots go beneath the free ones, lowest on top: slots are still handed out in the
    // order they would be made in.
    const size_t first = slots.size();
    std::vector<uint32_t> fresh;
    fresh.reserve(total - first);
    for (size_t i = total; i-- > first;) fresh.push_back(static_cast<uint32_t>(i));
    while (slots.size() < total) {
      slots.emplace_back();
      slots.back().corridor.init(maxPath);
    }
    freeSlots.insert(freeSlots.begin(), fresh.begin(), fresh.end());
  }
  freeSlots.reserve(slots.size());
  order.reserve(total);
  gridSlots.reserve(total);
  placeOf.reserve(total);
  gridPoints.reserve(total);
  gridBodies.reserve(total);
  bodies.reserve(total);
  spots.reserve(total);
  near.reserve(total * kMaxNeighbours);
  reachedLink.reserve(total);
  grid.reserve(total);
}

void NavSystem::Agents::remove(uint32_t i) {
  AgentState& s = slots[i];
  if (!s.agent) return;
  s.agent = nullptr;
  s.corridor.reset(0, &s.pos.x);
  order.erase(std::find(order.begin(), order.end(), i));
  freeSlots.push_back(i);
}

void NavSystem::Agents::attachMesh(NavMesh* m) {
  mesh = m ? &m->impl() : nullptr;
  ++meshVersion;
  for (uint32_t i : order) {
    AgentState& s = slots[i];
    s.placed = false;
    s.hasRoute = false;
    s.link = LinkMode::None;
    s.offMeshReported = false;
    s.corridor.reset(0, &s.pos.x);
    s.cornersValid = false;
    if (s.wantPath) s.replanDue = true;
    s.lastPlanTime = -1e30;
    report(s);
  }
}

bool NavSystem::Agents::place(AgentState& s, const glm::vec3& ground) {
  s.placed = false;
  s.hasRoute = false;
  s.link = LinkMode::None;
  if (!mesh) return false;
  dtPolyRef ref = 0;
  float pt[3];
  mesh->query->findNearestPoly(&ground.x, kPlaceExtents, &mesh->filter, &ref, pt);
  if (!ref) return false;
  s.corridor.reset(ref, pt);
  s.cornersValid = false;
  s.pos = v3(pt);
  s.vel = glm::vec3(0.0f);
  s.placed = true;
  s.offMeshReported = false;
  if (s.wantPath) s.replanDue = true;
  return true;
}

void NavSystem::Agents::writeObject(AgentState& s) {
  Transform& t = s.agent->transform();
  t.setPosition(s.pos + kUp * s.agent->baseOffset);
  s.lastWritten = t.position();
}

void NavSystem::Agents::fullPlan(AgentState& s, NavStats& stats, double now) {
  ++stats.fullPlans;
  s.lastPlanTime = now;
  s.plannedFor = s.requested;
  s.replanDue = false;
  s.requestPending = false;
  s.truncated = false;
  s.aimed = s.requested;
  s.hasRoute = false;
  s.cornersValid = false;
  const dtNavMeshQuery& q = *mesh->query;
  const dtPolyRef start = s.corridor.getFirstPoly();
  dtPolyRef end = 0;
  float ep[3];
  for (const auto& ext : kDestinationExtents) {
    q.findNearestPoly(&s.requested.x, ext, &mesh->filter, &end, ep);
    if (end) break;
  }
  s.outOfReach = !end || dist2D(v3(ep), s.requested) > kFitTolerance;
  int n = 0;
  dtStatus st = DT_FAILURE;
  if (start && end)
    st = q.findPath(start, end, &s.pos.x, ep, &mesh->filter, pathBuffer.data(), &n,
                    maxPath - 1);  // a corridor holds one polygon less than its size
  if (dtStatusFailed(st) || n == 0) {
    s.corridor.reset(start, &s.pos.x);
    return;
  }
  if (pathBuffer[static_cast<size_t>(n - 1)] != end) {
    // Unreachable: head for the reachable point closest to it.
    q.closestPointOnPoly(pathBuffer[static_cast<size_t>(n - 1)], ep, ep, nullptr);
    s.truncated = dtStatusDetail(st, DT_BUFFER_TOO_SMALL) || dtStatusDetail(st, DT_OUT_OF_NODES);
    s.outOfReach = !s.truncated;
  }
  s.corridor.setCorridor(ep, pathBuffer.data(), n);
  s.hasRoute = true;
}

void NavSystem::Agents::fitDestination(AgentState& s, const NavSettings& set, NavStats& stats,
                                       double now) {
  const bool allowed = now - s.lastPlanTime >= set.minReplanInterval;
  if (!s.wantPath) {
    s.wantPath = true;
    fullPlan(s, stats, now);
    return;
  }
  if (s.replanDue || !s.hasRoute) {
    if (allowed)
      fullPlan(s, stats, now);
    else
      s.replanDue = true;
    return;
  }
  if (!s.requestPending) return;
  s.requestPending = false;
  const float move = glm::length(s.requested - s.aimed);
  if (move < 1e-5f) return;
  s.aimed = s.requested;
  // Far from where the path was planned for, re-targeting may have left a detour: plan anew.
  bool needPlan = glm::length(s.requested - s.plannedFor) > set.replanDrift;
  if (!needPlan) {
    // Slide the path's end along the mesh to the new destination.
    const bool moved = s.corridor.moveTargetPosition(&s.requested.x, mesh->query, &mesh->filter);
    const glm::vec3 t = v3(s.corridor.getTarget());
    if (moved && dist2D(t, s.requested) <= 0.05f) {
      ++stats.retargets;
    } else {
      // It stopped at an edge: fine when that is where the destination meets the mesh anyway.
      dtPolyRef ref = 0;
      float p[3];
      mesh->query->findNearestPoly(&s.requested.x, kDestinationExtents[0], &mesh->filter, &ref, p);
      const bool sameEdge = ref && dist2D(v3(p), t) <= kFitTolerance;
      const bool stillOutOfReach =
          s.outOfReach && glm::length(s.requested - s.plannedFor) < kOutOfReachMove;
      if (moved && (sameEdge || stillOutOfReach))
        ++stats.retargets;
      else
        needPlan = true;
    }
  }
  if (needPlan) {
    if (allowed)
      fullPlan(s, stats, now);
    else
      s.replanDue = true;
  }
}

void NavSystem::Agents::steer(AgentState& s, const NavSettings& set, float dt, uint32_t body,
                              int stride) {
  NavAgent& a = *s.agent;
  s.remaining = 0;
  glm::vec3 desired(0.0f);
  const float speed = std::max(0.0f, a.speed);
  bool nearLink = false;
  if (!s.hasRoute || !s.wantPath) {
    s.ncorners = 0;
    s.cornersValid = false;
  } else {
    dtNavMeshQuery* q = mesh->query;
    const dtPolyRef first = s.corridor.getFirstPoly(), last = s.corridor.getLastPoly();
    const int npath = s.corridor.getPathCount();
    const int every = std::max(1, set.optimizeEverySteps);
    const bool optimizeNow = (s.serial + steps) % static_cast<uint64_t>(every) == 0;
    // The corners (the next few turns of the path) stay as they are while the agent walks in
    // the same polygon along the same corridor; only the path's end follows the destination.
    // They are found anew when the corridor changes and on every shortcut pass.
    // A turn the agent has come close to is passed: look further.
    const bool turnAhead =
        s.ncorners > 0 &&
        ((s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_END && s.ncorners == 1) ||
         dist2DSq(v3(s.corners), s.pos) > kCornerReached * kCornerReached);
    // A path that runs straight to its end has no shortcut to find: it skips the pass (in a
    // horde following its leader over open ground, nearly every agent's path does).
    const bool direct = s.ncorners == 1 && (s.cornerFlags[0] & DT_STRAIGHTPATH_END);
    const bool keep = s.cornersValid && (!optimizeNow || direct) && turnAhead &&
                      first == s.cornerFirst && last == s.cornerLast && npath == s.cornerPathCount;
    if (keep) {
      if (s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_END)
        std::copy_n(s.corridor.getTarget(), 3, &s.corners[(s.ncorners - 1) * 3]);
    } else {
      s.ncorners = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, kMaxCorners, q,
                                          &mesh->filter);
      if (optimizeNow && s.ncorners > 0) {
        const float* next = &s.corners[std::min(1, s.ncorners - 1) * 3];
        s.corridor.optimizePathVisibility(next, 30.0f * std::max(a.radius, 0.4f), q, &mesh->filter);
        if (((s.serial + steps) / static_cast<uint64_t>(every)) % 4 == 0)
          s.corridor.optimizePathTopology(q, &mesh->filter);
        s.ncorners = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, kMaxCorners, q,
                                            &mesh->filter);
      }
      s.cornersValid = true;
      s.cornerFirst = s.corridor.getFirstPoly();
      s.cornerLast = s.corridor.getLastPoly();
      s.cornerPathCount = s.corridor.getPathCount();
    }
    const glm::vec3 target = v3(s.corridor.getTarget());
    glm::vec3 prev = s.pos;
    bool toEnd = s.ncorners == 0;
    for (int i = 0; i < s.ncorners; ++i) {
      const glm::vec3 c = v3(&s.corners[i * 3]);
      const bool last = s.cornerFlags[i] & DT_STRAIGHTPATH_END;
      // The path's end is the destination's height as given: measure the last leg flat.
      s.remaining += last ? dist2D(prev, c) : glm::length(c - prev);
      prev = c;
      if (last) toEnd = true;
    }
    if (!toEnd || s.ncorners == 0) s.remaining += dist2D(prev, target);
    if (s.ncorners > 0) {
      const glm::vec3 c0 = v3(s.corners);
      glm::vec3 dir = flat(c0 - s.pos);
      const float len = glm::length(dir);
      const bool linkNext = s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION;
      nearLink = linkNext && s.ncorners == 1 && len < 2.0f * std::max(a.radius, 0.1f);
      if (len > 1e-5f) {
        dir /= len;
        float want = speed;
        if (toEnd) {
          // Brake so as to stop at the stopping distance, never past the end.
          const float stop = std::max(0.0f, s.remaining - std::max(0.0f, a.stoppingDistance));
          want =
              std::min({want, std::sqrt(2.0f * std::max(0.0f, a.acceleration) * stop), stop / dt});
        } else if (nearLink) {
          want = std::min(want, len / dt);
        }
        desired = dir * want;
      }
    }
  }
  // Keep clear of close neighbours while walking, and pass the ones ahead on the right (two
  // agents meeting head-on would otherwise push each other to a standstill).
  const Body& me = bodies[body];
  if (!nearLink && glm::length(desired) > 1e-4f && me.nneighbours > 0) {
    const glm::vec2 along = glm::normalize(glm::vec2(desired.x, desired.z));
    const glm::vec2 right(along.y, -along.x);
    glm::vec2 push(0.0f);
    const uint32_t* near_ = &near[static_cast<size_t>(body) * static_cast<size_t>(stride)];
    for (int k = 0; k < me.nneighbours; ++k) {
      const Body& o = bodies[near_[k]];
      const float range = me.radius + o.radius + set.separationGap;
      const glm::vec2 d = me.pos - o.pos;
      const float len = glm::length(d);
      // Weighed in rather than branched on, as in the overlap passes; on top of each other
      // there is no way away.
      const glm::vec2 away = len >= 1e-4f ? d / len : glm::vec2(0.0f);
      const float w = std::max(0.0f, 1.0f - len / range);
      push += away * w;
      const float ahead = std::max(0.0f, -glm::dot(away, along));
      push += right * (w * ahead);
    }
    desired += glm::vec3(push.x, 0.0f, push.y) * (speed * set.separationWeight);
    const float l = glm::length(desired);
    if (l > speed) desired *= speed / l;
  }
  // Velocity follows the wish at the agent's acceleration.
  glm::vec3 dv = desired - s.vel;
  const float maxDv = std::max(0.0f, a.acceleration) * dt;
  const float dvl = glm::length(dv);
  if (dvl > maxDv) dv *= maxDv / dvl;
  s.vel = flat(s.vel + dv);
  if (glm::length(desired) < 1e-6f && glm::length(s.vel) < 1e-3f) s.vel = glm::vec3(0.0f);
  s.npos = s.pos + s.vel * dt;
}

void NavSystem::Agents::check(AgentState& s, World& world) {
  s.checked = true;
  const NavAgent& a = *s.agent;
  const struct {
    const char* name;
    float value;
  } fields[] = {{"speed", a.speed},
                {"angularSpeed", a.angularSpeed},
                {"acceleration", a.acceleration},
                {"radius", a.radius},
                {"stoppingDistance", a.stoppingDistance}};
  for (const auto& f : fields)
    if (std::string bad = navcheck::notNegative(f.value); !bad.empty())
      world.log().error(navContext(world) + ": NavAgent on '" + a.object().path() + "': " + f.name +
                        " " + bad);
}

void NavSystem::Agents::report(AgentState& s) {
  NavAgent& a = *s.agent;
  a.hasPath = s.wantPath && s.hasRoute;
  a.pathPending = s.wantPath && s.requestPending;
  a.isOnNavMesh = s.placed;
  a.isOnOffMeshLink = s.link != LinkMode::None;
  a.offMeshLinkStart = a.isOnOffMeshLink ? s.linkStart : glm::vec3(0.0f);
  a.offMeshLinkEnd = a.isOnOffMeshLink ? s.linkEnd : glm::vec3(0.0f);
  a.remainingDistance = a.hasPath ? s.remaining : 0.0f;
}

bool NavSystem::Agents::warp(AgentState& s, const glm::vec3& p) {
  s.agent->velocity = glm::vec3(0.0f);
  if (!place(s, p)) {
    s.agent->transform().setPosition(p + kUp * s.agent->baseOffset);
    s.lastWritten = s.agent->transform().position();
    s.placeTriedOn = meshVersion;
    s.placeTriedAt = p;
    report(s);
    return false;
  }
  writeObject(s);
  report(s);
  return true;
}

void NavSystem::Agents::completeLink(AgentState& s) {
  if (s.link == LinkMode::None) return;
  s.link = LinkMode::None;
  s.pos = s.linkEnd;
  s.vel = glm::vec3(0.0f);
  s.cornersValid = false;
  writeObject(s);
  report(s);
}

void NavSystem::Agents::resetPath(AgentState& s) {
  s.wantPath = false;
  s.hasRoute = false;
  s.requestPending = false;
  s.replanDue = false;
  s.remaining = 0;
  s.cornersValid = false;
  if (s.placed && s.link == LinkMode::None) s.corridor.reset(s.corridor.getFirstPoly(), &s.pos.x);
  report(s);
}

void NavSystem::Agents::step(World& world, const NavSettings& set, NavStats& stats) {
  ++steps;
  const float dt = static_cast<float>(world.deltaTime());
  const double now = world.time();
  if (dt <= 0) return;
  offMeshNames.clear();
  size_t offMeshCount = 0;

  // 1. Follow moves made by others, stand new agents on the mesh, fit new destinations.
  for (uint32_t i : order) {
    AgentState& s = slots[i];
    NavAgent& a = *s.agent;
    s.movable = false;
    s.active = a.enabled() && a.object().activeInHierarchy();
    if (!s.active) {
      a.velocity = glm::vec3(0.0f);
      continue;
    }
    if (a.destinationGiven_ || a.destination != s.requested) {
      a.destinationGiven_ = false;
      s.requested = a.destination;
      s.requestPending = true;
    }
    if (!s.checked) check(s, world);
    const glm::vec3 objPos = a.transform().position();
    const glm::vec3 ground = objPos - kUp * a.baseOffset;
    if (s.placed && s.link == LinkMode::None && glm::length(objPos - s.lastWritten) > 1e-3f) {
      // Someone moved the object: a nudge moves the agent along the mesh, a jump re-places it.
      if (dist2D(ground, s.pos) <= 1.0f &&
          s.corridor.movePosition(&ground.x, mesh->query, &mesh->filter)) {
        s.pos = v3(s.corridor.getPos());
        writeObject(s);
      } else if (place(s, ground)) {
        writeObject(s);
      }
    }
    if (!s.placed) {
      const bool tried = s.placeTriedOn == meshVersion && dist2D(s.placeTriedAt, ground) < 0.5f;
      if (tried || !place(s, ground)) {
        s.placeTriedOn = meshVersion;
        s.placeTriedAt = ground;
        if (!s.offMeshReported) {
          s.offMeshReported = true;
          if (offMeshCount++ < 3) offMeshNames.push_back(a.object().path());
        }
        report(s);
        continue;
      }
      writeObject(s);
    }
    if (s.link == LinkMode::None) {
      if (s.requestPending || s.replanDue) {
        fitDestination(s, set, stats, now);
      } else if (s.truncated && s.remaining < 4.0f &&
                 now - s.lastPlanTime >= set.minReplanInterval) {
        fullPlan(s, stats, now);  // the far part of a long path
      }
      s.movable = !a.isStopped;
    }
  }
  if (offMeshCount > 0) {
    std::string line = navContext(world) + ": ";
    for (size_t k = 0; k < offMeshNames.size(); ++k)
      line += (k ? ", '" : "'") + offMeshNames[k] + "'";
    if (offMeshCount > offMeshNames.size())
      line += " and " + std::to_string(offMeshCount - offMeshNames.size()) + " more";
    line += offMeshCount == 1 ? " is" : " are";
    line += mesh ? " not on the navigation mesh (no walkable ground within 2 m)"
                 : " not on a navigation mesh (the scene has none)";
    world.log().error(line);
  }
  if (!mesh) return;

  // 2. Neighbours, from a grid of the agents standing on the mesh.
  gridPoints.clear();
  gridSlots.clear();
  gridBodies.clear();
  float maxRadius = 0;
  for (uint32_t i : order) {
    const AgentState& s = slots[i];
    if (!s.active || !s.placed) continue;
    Body b;
    b.pos = glm::vec2(s.pos.x, s.pos.z);
    b.npos = b.pos;
    b.radius = std::max(0.0f, s.agent->radius);
    b.slot = i;
    b.serial = s.serial;
    b.movable = s.movable;
    gridPoints.push_back(b.pos);
    gridSlots.push_back(i);
    gridBodies.push_back(b);
    maxRadius = std::max(maxRadius, b.radius);
  }
  // Cells of half the reach: the rows a search visits hug its circle.
  const float cell = std::max(0.5f * (2.0f * maxRadius + set.separationGap), 0.25f);
  grid.build(gridPoints, cell);
  const size_t count = gridSlots.size();
  const std::vector<uint32_t>& sorted = grid.sorted();
  bodies.resize(count);
  spots.resize(count);
  placeOf.resize(count);
  for (size_t m = 0; m < count; ++m) {
    const Body& b = bodies[m] = gridBodies[sorted[m]];
    spots[m] = glm::vec3(b.pos.x, b.pos.y, b.radius);
    placeOf[sorted[m]] = static_cast<uint32_t>(m);
  }
  const int maxNeighbours = std::clamp(set.maxNeighbours, 0, kMaxNeighbours);
  const int stride = std::max(1, maxNeighbours);
  near.resize(count * static_cast<size_t>(stride));
  for (size_t m = 0; m < count && maxNeighbours > 0; ++m) {
    Body& b = bodies[m];
    if (!b.movable) continue;
    uint32_t* list = &near[m * static_cast<size_t>(stride)];
    float nd[kMaxNeighbours];
    int n = 0;
    // Keeps the nearest few, nearest first.
    auto keep = [&](uint32_t j, float d2) {
      int at = n;
      if (at == maxNeighbours && d2 >= nd[at - 1]) return;
      if (at < maxNeighbours)
        ++n;
      else
        --at;
      while (at > 0 && nd[at - 1] > d2) {
        nd[at] = nd[at - 1];
        list[at] = list[at - 1];
        --at;
      }
      nd[at] = d2;
      list[at] = j;
    };
    // Candidates in range are gathered without a branch (which one passes is a coin toss in a
    // crowd) and sorted in batches.
    constexpr int kBatch = 64;
    uint32_t found[kBatch];
    float foundD2[kBatch];
    int nfound = 0;
    grid.query(b.pos, b.radius + maxRadius + set.separationGap, [&](uint32_t j) {
      const glm::vec3 o = spots[j];
      const float lim = b.radius + o.z + set.separationGap;
      const float dx = b.pos.x - o.x, dz = b.pos.y - o.y;
      const float d2 = dx * dx + dz * dz;
      found[nfound] = j;
      foundD2[nfound] = d2;
      nfound += static_cast<int>(d2 < lim * lim) & static_cast<int>(j != m);
      if (nfound == kBatch) {
        for (int i = 0; i < kBatch; ++i) keep(found[i], foundD2[i]);
        nfound = 0;
      }
    });
    for (int i = 0; i < nfound; ++i) keep(found[i], foundD2[i]);
    b.nneighbours = static_cast<uint8_t>(n);
  }

  // 3. Steering: where each agent wants to be after this step.
  for (size_t k = 0; k < count; ++k) {
    AgentState& s = slots[gridSlots[k]];
    if (s.movable) {
      steer(s, set, dt, placeOf[k], stride);
      bodies[placeOf[k]].npos = glm::vec2(s.npos.x, s.npos.z);
    } else if (s.link == LinkMode::None) {
      s.vel = glm::vec3(0.0f);  // stopped
    }
  }

  // 4. Overlapping agents push each other apart, in a few passes (a stopped one does not give
  // way).
  for (int pass = 0; pass < 3; ++pass) {
    for (size_t m = 0; m < count; ++m) {
      Body& b = bodies[m];
      b.disp = glm::vec2(0.0f);
      if (!b.movable) continue;
      const uint32_t* list = &near[m * static_cast<size_t>(stride)];
      float weight = 0;
      for (int k = 0; k < b.nneighbours; ++k) {
        const Body& o = bodies[list[k]];
        const glm::vec2 op = o.movable ? o.npos : o.pos;
        const float minDist = b.radius + o.radius;
        const glm::vec2 d = b.npos - op;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Whether they overlap is a coin toss in a crowd: weigh it in rather than branch.
        const float overlaps = len < minDist ? 1.0f : 0.0f;
        glm::vec2 n;
        if (len >= 1e-4f) {
          n = d / len;
        } else {
          // Exactly on top of each other: part along a direction fixed by the pair's serials.
          const float ang = static_cast<float>(std::min(b.serial, o.serial) % 64) * 0.0982f;
          n = glm::vec2(std::cos(ang), std::sin(ang)) * (b.serial < o.serial ? 1.0f : -1.0f);
        }
        b.disp += n * ((minDist - len) * (o.movable ? 0.5f : 1.0f) * overlaps);
        weight += overlaps;
      }
      if (weight > 0) b.disp *= 0.7f / weight;
    }
    for (Body& b : bodies)
      if (b.movable) b.npos += b.disp;
  }

  // 5. Move along the mesh, cross links, write the objects.
  reachedLink.clear();
  for (size_t k = 0; k < count; ++k) {
    AgentState& s = slots[gridSlots[k]];
    NavAgent& a = *s.agent;
    const glm::vec3 before = s.pos;
    if (s.link == LinkMode::Auto) {
      s.linkTime += dt;
      const float f = s.linkDuration > 0 ? std::min(1.0f, s.linkTime / s.linkDuration) : 1.0f;
      s.pos = glm::mix(s.linkStart, s.linkEnd, f);
      a.velocity = (s.pos - before) / dt;
      if (f >= 1.0f) {
        completeLink(s);
      } else {
        writeObject(s);
        report(s);
      }
      continue;
    }
    if (!s.movable) {
      a.velocity = glm::vec3(0.0f);
      report(s);
      continue;
    }
    const glm::vec2 moved = bodies[placeOf[k]].npos;
    const glm::vec3 to(moved.x, s.npos.y, moved.y);
    if (dist2DSq(to, s.pos) > 1e-12f) {
      s.corridor.movePosition(&to.x, mesh->query, &mesh->filter);
      s.pos = v3(s.corridor.getPos());
    }
    a.velocity = (s.pos - before) / dt;
    // At the start of a link: stand on it and cross (or wait for the game to cross).
    if (s.ncorners > 0 && (s.cornerFlags[s.ncorners - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)) {
      const float* c = &s.corners[(s.ncorners - 1) * 3];
      const float trigger = std::max(0.15f, std::max(0.0f, a.speed) * dt * 1.5f);
      dtPolyRef refs[2];
      float sp[3], ep[3];
      if (dist2D(s.pos, v3(c)) <= trigger &&
          s.corridor.moveOverOffmeshConnection(s.cornerPolys[s.ncorners - 1], refs, sp, ep,
                                               mesh->query)) {
        ++stats.linkCrossings;
        s.cornersValid = false;
        s.link = a.autoTraverseOffMeshLink ? LinkMode::Auto : LinkMode::Waiting;
        s.linkStart = v3(sp);
        s.linkEnd = v3(ep);
        s.linkTime = 0;
        s.linkDuration = a.speed > 0 ? glm::length(s.linkEnd - s.linkStart) / a.speed : 0.0f;
        s.pos = s.linkStart;
        s.vel = glm::vec3(0.0f);
        a.velocity = glm::vec3(0.0f);
        if (a.linkReached_.fn) reachedLink.emplace_back(gridSlots[k], s.serial);
      }
    }
    if (glm::length(s.pos - before) > 1e-6f || s.link != LinkMode::None) writeObject(s);
    const glm::vec3 heading = flat(a.velocity);
    if (glm::length(heading) > 0.05f) turnTowards(a.transform(), heading, a.angularSpeed * dt);
    report(s);
  }
  // The listeners run once every agent has moved: they may start sequences, move or destroy
  // objects. An agent an earlier listener took away is skipped.
  for (const auto& [slot, serial] : reachedLink) {
    const AgentState& s = slots[slot];
    if (!s.agent || s.serial != serial || !s.agent->linkReached_.fn) continue;
    const std::function<void()> fn = s.agent->linkReached_.fn;  // it may replace itself
    fn();
  }
}

}  // namespace horde
