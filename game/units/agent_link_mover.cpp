#include "game/units/agent_link_mover.h"

#include <glm/geometric.hpp>

namespace horde {

namespace {

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Where the walker's object stands at the link's end.
glm::vec3 raisedLinkEnd(const NavAgent& agent) {
  return agent.currentOffMeshLinkData().endPos + kUp * agent.baseOffset;
}

glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxStep) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (len <= maxStep || len == 0.0f) return to;
  return from + d / len * maxStep;
}

}  // namespace

void AgentLinkMover::onStart() {
  crossing_ = false;
  agent_ = object().getComponent<NavAgent>();
  if (!agent_) {
    world().log().error("AgentLinkMover on '" + object().path() + "': no NavAgent on the object");
    return;
  }
  agent_->autoTraverseOffMeshLink = false;
  // Both live on this object and go with it.
  agent_->setLinkReached([this] {
    if (!crossing_) startTask(cross(true));
  });
  if (agent_->isOnOffMeshLink) startTask(cross(false));
}

Task AgentLinkMover::cross(bool waitForFrame) {
  crossing_ = true;
  NavAgent& agent = *agent_;
  Transform& t = transform();
  if (waitForFrame) co_await nextFrame();
  while (agent.isOnOffMeshLink) {
    if (method == OffMeshLinkMoveMethod::NormalSpeed) {
      // NormalSpeed(agent): straight to the end at the agent's speed. An agent that cannot
      // move (speed 0 or less) would never arrive: it completes the link at once instead.
      const glm::vec3 end = raisedLinkEnd(agent);
      while (agent.speed > 0) {
        const glm::vec3 d = t.position() - end;
        if (glm::dot(d, d) < 1e-10f) break;
        const float dt = static_cast<float>(world().deltaTime());
        t.setPosition(moveTowards(t.position(), end, agent.speed * dt));
        co_await nextFrame();
      }
    } else if (method == OffMeshLinkMoveMethod::Parabola) {
      // Parabola(agent, 2.0, 0.5): a leap peaking 2 units above the straight line, 0.5 s long.
      const float height = 2.0f, duration = 0.5f;
      const glm::vec3 start = t.position();
      const glm::vec3 end = raisedLinkEnd(agent);
      float n = 0.0f;
      while (n < 1.0f) {
        const float y = height * 4.0f * (n - n * n);
        t.setPosition(glm::mix(start, end, n) + y * kUp);
        n += static_cast<float>(world().deltaTime()) / duration;
        co_await nextFrame();
      }
    }
    // Teleport (or any other value) does nothing here: completing puts it at the end.
    agent.completeOffMeshLink();
    co_await nextFrame();
  }
  crossing_ = false;
}

void AgentLinkMover::describe(ClassBuilder<AgentLinkMover>& b) {
  b.field("method", &AgentLinkMover::method);
}

}  // namespace horde
