/*
 * Ties an agent component to the navigation system of its world. The agent registers when created,
 * or at start if no system was there yet, and its calls then go through `registration_.system`. A
 * new destination is only stored and flagged here for the system to pick up, while resetting,
 * warping and ending a link crossing are handed to it at once. Without a system these calls do
 * little or nothing.
 */
#include "engine/nav/nav_agent.h"

#include "engine/nav/internal/checks.h"
#include "engine/nav/nav_system.h"

namespace horde {

bool NavAgent::setDestination(const glm::vec3& p) {
  destination = p;
  // Set even without a system, so a destination given before registration stays marked;
  // `pathPending` is raised only once registered.
  destinationGiven_ = true;
  if (registration_.system) pathPending = true;
  return registration_.system != nullptr;
}

void NavAgent::resetPath() {
  // Cleared first, so a destination given just before and not yet picked up is withdrawn too.
  destinationGiven_ = false;
  if (registration_.system) registration_.system->resetAgentPath(*this);
}

bool NavAgent::warp(const glm::vec3& p) {
  if (registration_.system) return registration_.system->warpAgent(*this, p);
  // With no system the object still moves, unsnapped to any ground, and the result is false.
  transform().setPosition(p + glm::vec3(0.0f, baseOffset, 0.0f));
  return false;
}

OffMeshLinkData NavAgent::currentOffMeshLinkData() const {
  if (!isOnOffMeshLink) return {};
  return {true, offMeshLinkStart, offMeshLinkEnd};
}

void NavAgent::completeOffMeshLink() {
  if (registration_.system) registration_.system->completeAgentLink(*this);
}

void NavAgent::onCreated() {
  if (auto* nav = world().service<NavSystem>()) nav->addAgent(*this);
}

void NavAgent::onStart() {
  if (registration_.system) return;
  // Navigation may have been installed after the object was made.
  if (auto* nav = world().service<NavSystem>())
    nav->addAgent(*this);
  else
    world().log().error("NavAgent on '" + object().path() + "': no navigation in this world");
}

void NavAgent::onDestroyed() {
  if (registration_.system) registration_.system->removeAgent(*this);
}

NavAgent::~NavAgent() {
  if (registration_.system) registration_.system->removeAgent(*this);
}

void NavAgent::describe(ClassBuilder<NavAgent>& b) {
  // The check refuses NaN as well as negatives, since NaN >= 0 is false. `baseOffset` has none and
  // may be negative.
  b.field("speed", &NavAgent::speed, navcheck::kNotNegative)
      .field("angularSpeed", &NavAgent::angularSpeed, navcheck::kNotNegative)
      .field("acceleration", &NavAgent::acceleration, navcheck::kNotNegative)
      .field("radius", &NavAgent::radius, navcheck::kNotNegative)
      .field("baseOffset", &NavAgent::baseOffset)
      .field("stoppingDistance", &NavAgent::stoppingDistance, navcheck::kNotNegative)
      .field("autoTraverseOffMeshLink", &NavAgent::autoTraverseOffMeshLink)
      .field("isStopped", &NavAgent::isStopped)
      .hidden("destination", &NavAgent::destination)
      .hidden("hasPath", &NavAgent::hasPath)
      .hidden("pathPending", &NavAgent::pathPending)
      .hidden("isOnNavMesh", &NavAgent::isOnNavMesh)
      .hidden("isOnOffMeshLink", &NavAgent::isOnOffMeshLink)
      .hidden("remainingDistance", &NavAgent::remainingDistance)
      .hidden("velocity", &NavAgent::velocity)
      .hidden("offMeshLinkStart", &NavAgent::offMeshLinkStart)
      .hidden("offMeshLinkEnd", &NavAgent::offMeshLinkEnd)
      .op("setDestination", &NavAgent::setDestination)
      .op("resetPath", &NavAgent::resetPath)
      .op("warp", &NavAgent::warp)
      .op("completeOffMeshLink", &NavAgent::completeOffMeshLink);
}

}  // namespace horde
