#include "app/desktop/demo_pilot.h"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"
#include "game/match/player.h"
#include "game/world/enemy.h"

namespace horde {

namespace {

SceneObject* nearest(World& world, const std::vector<SceneObject*>& candidates, glm::vec3 from,
                     float maxDistance) {
  SceneObject* best = nullptr;
  float bestD = maxDistance;
  for (SceneObject* o : candidates) {
    const glm::vec3 d = o->transform().position() - from;
    const float len = std::hypot(d.x, d.z);
    if (len < bestD) {
      bestD = len;
      best = o;
    }
  }
  (void)world;
  return best;
}

}  // namespace

void DemoPilot::beforeFrame() {
  ++frames_;
  // Tap the middle of the screen a few times early on: the first-level hints go away.
  if (frames_ == 20 || frames_ == 40) {
    if (UiSystem* ui = world_.service<UiSystem>()) {
      const Screen s = screenOf(world_);
      ui->pointerDown(s.width * 0.5f, s.height * 0.45f, 5);
      ui->pointerUp(s.width * 0.5f, s.height * 0.45f, 5);
      ui->pointerCancel(5);
    }
  }
  SceneObject* marker = world_.findFirstWithTag("Player");
  Camera* camera = Camera::findMain(world_);
  if (!marker || !camera) return;
  const glm::vec3 at = marker->transform().position();

  // The scene's follow camera frames the horde; the stick is read in its frame.
  const Transform& ct = camera->transform();

  // Civilians first; a horde of a dozen goes for the rivals.
  const player* self = marker->getComponent<player>();
  const bool strong = self && self->zombieCountTemp >= 12;
  SceneObject* goal = strong ? nullptr : nearest(world_, world_.findWithTag("people"), at, 45);
  if (!goal) {
    std::vector<SceneObject*> leaders;
    for (SceneObject* o : world_.objects())
      if (o->activeInHierarchy() && o->getComponent<enemy>()) leaders.push_back(o);
    goal = nearest(world_, leaders, at, std::numeric_limits<float>::max());
  }
  if (!goal) {
    world_.input().setJoystick({0, 0});
    return;
  }
  // The stick is read in the camera's frame: up is its forward laid flat.
  glm::vec3 f = ct.forward(), r = ct.right();
  f.y = r.y = 0;
  f = glm::normalize(f);
  r = glm::normalize(r);
  glm::vec3 d = goal->transform().position() - at;
  d.y = 0;
  const float len = glm::length(d);
  if (len < 0.5f) return;
  d /= len;
  world_.input().setJoystick({glm::dot(d, r), glm::dot(d, f)});
}

}  // namespace horde
