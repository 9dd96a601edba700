// The menu's backdrop on the repo's menu scene: its pedestrians and vehicles walk where the
// menu's camera sees them, and always behind the preview zombie, so that they never walk
// through it or between it and the camera.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/render/camera.h"
#include "game/menu/main_manage.h"
#include "game/world/path_walker.h"
#include "game/world/vehicle_controller.h"
#include "tests/game/menu/app_harness.h"

namespace horde::test {
namespace {

// How far a walker reaches from its position toward the camera (half a van's length), and how
// far the preview does.
constexpr float kVehicleReach = 2.4f;
constexpr float kPedestrianReach = 0.5f;
constexpr float kPreviewReach = 0.8f;

class MenuBackdrop : public AppTest {};

TEST_F(MenuBackdrop, WalkersWalkInSightAndBehindThePreview) {
  startInMenu();
  World& w = app->world();
  std::vector<const PathWalker*> walkers;
  std::vector<glm::vec3> starts;
  for (SceneObject* o : w.objects())
    if (const auto* p = o->getComponent<PathWalker>()) {
      walkers.push_back(p);
      starts.push_back(p->transform().position());
    }
  ASSERT_GE(walkers.size(), 4u);
  size_t vehicles = 0;
  for (const PathWalker* p : walkers)
    if (p->object().getComponent<VehicleController>()) ++vehicles;
  EXPECT_GE(vehicles, 1u);

  const Camera* camera = w.findFirstWithTag("MainCamera")->getComponent<Camera>();
  ASSERT_NE(camera, nullptr);
  const glm::mat4 viewProj = camera->projectionMatrix(16.0f / 9.0f) * camera->viewMatrix();
  const glm::vec3 eye = camera->transform().position();
  glm::vec3 ahead = camera->transform().forward();
  ahead.y = 0;
  ahead = glm::normalize(ahead);
  auto depth = [&](const glm::vec3& p) { return glm::dot(p - eye, ahead); };
  auto inSight = [&](const glm::vec3& p) {
    const glm::vec4 c = viewProj * glm::vec4(p + glm::vec3(0, 0.9f, 0), 1);
    return c.w > 0 && std::abs(c.x / c.w) < 0.9f && std::abs(c.y / c.w) < 0.9f;
  };
  const auto* shop = w.find("MainManage")->getComponent<mainManage>();

  std::vector<bool> seen(walkers.size(), false), moved(walkers.size(), false);
  for (int frame = 0; frame < 60 * 40; ++frame) {
    app->frame();
    if (frame % 5) continue;
    const SceneObject* preview = shop->zombieTemp.get();
    ASSERT_NE(preview, nullptr);
    const float previewDepth = depth(preview->transform().position()) + kPreviewReach;
    for (size_t i = 0; i < walkers.size(); ++i) {
      const PathWalker* p = walkers[i];
      const glm::vec3 at = p->transform().position();
      const bool vehicle = p->object().getComponent<VehicleController>() != nullptr;
      const float nearest = depth(at) - (vehicle ? kVehicleReach : kPedestrianReach);
      ASSERT_GT(nearest, previewDepth) << p->object().path() << " at frame " << frame;
      seen[i] = seen[i] || inSight(at);
      moved[i] = moved[i] || glm::distance(at, starts[i]) > 1;
    }
  }
  for (size_t i = 0; i < walkers.size(); ++i) {
    EXPECT_TRUE(seen[i]) << walkers[i]->object().path() << " is never in sight";
    if (!walkers[i]->pointPath.empty()) {
      EXPECT_TRUE(moved[i]) << walkers[i]->object().path() << " never walks";
    }
  }
  EXPECT_EQ(errorCount(""), 0);
}

}  // namespace
}  // namespace horde::test
