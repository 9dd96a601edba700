// The city's classes as files write them: bad values name the file, object and field; the
// shipped templates and the scene fragment hold what the walkers, the view and the skins need,
// and the walkers' paths keep to the streets of the shipped district.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/anim/animator.h"
#include "engine/data/scene_files.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/rect_transform.h"
#include "game/presentation/mini_map_controller.h"
#include "game/world/human_controller.h"
#include "game/world/vehicle_controller.h"
#include "tests/game/city/city_test_support.h"
#include "tests/game/city/fragment.h"
#include "tests/support/template_text.h"

namespace horde::test {
namespace {

using nlohmann::json;
// Fixture that adds a file reader over the shipped asset root to the city fixture, so tests load
// the same templates the game does. Its other helpers, such as the world, the renderer and the
// animator, come from the base fixture.
class CityData : public CityTest {
 protected:
  SceneObject* load(const std::string& path, const std::string& text) {
    return loadTemplateText(world, files, path, text);
  }
  // The base fixture is built before this member, so the world and its class registry already
  // exist when the reader takes them.
  SceneFiles files{AssetRoot(AssetRoot::defaultRoot()), world.classes()};
};

TEST_F(CityData, BadFilesNameTheFileObjectAndField) {
  struct Case {
    const char* component;
    const char* needle;
  };
  // Each row holds one bad value, so a refusal can only come from that field. The two sizeMap rows
  // zero one axis each, which catches a check that looks at x alone. 3000000000 lies above
  // 2147483647, the largest signed 32-bit integer. speedMove is listed for two reasons: in
  // HumanController files may not set it, in VehicleController they may, but not below zero.
  for (const Case& c : {
           // Fields only code writes.
           Case{R"({"type": "HumanController", "pointOrigin": [0, 0, 0]})", "pointOrigin"},
           Case{R"({"type": "HumanController", "speedMove": 3})", "speedMove"},
           Case{R"({"type": "VehicleController", "isRotating": false})", "isRotating"},
           Case{R"({"type": "cameraRay", "hitObj": []})", "hitObj"},
           Case{R"({"type": "smoothFollow", "posTempX": 1})", "posTempX"},
           Case{R"({"type": "MiniMapController", "tyLe": [1, 1]})", "tyLe"},
           // Wrong types and refused values.
           Case{R"({"type": "HumanController", "typeHuman": "walking"})", "typeHuman"},
           Case{R"({"type": "HumanController", "pointPath": [[1, 2]]})", "pointPath"},
           Case{R"({"type": "HumanController", "isMale": 1})", "isMale"},
           Case{R"({"type": "VehicleController", "speedMove": -2})", "speedMove"},
           Case{R"({"type": "MiniMapController", "sizeMap": [0, 200]})", "sizeMap"},
           Case{R"({"type": "MiniMapController", "sizeMap": [200, 0]})", "sizeMap"},
           Case{R"({"type": "MiniMapController", "timeUpdate": -1})", "timeUpdate"},
           Case{R"({"type": "MiniMapController", "iconPeo": "city/minimap_people"})", "iconPeo"},
           Case{R"({"type": "smoothFollow", "smoothTime": -0.1})", "smoothTime"},
           Case{R"({"type": "Modules", "styleTextures": ["skins/red", "../secret"]})",
                "styleTextures"},
           Case{R"({"type": "Modules", "styleMaterial": "/abs"})", "styleMaterial"},
           Case{R"({"type": "StyleInfo", "indexStyle": 1.5})", "indexStyle"},
           Case{R"({"type": "StyleInfo", "costStyle": 3000000000})", "costStyle"},
       })
    expectComponentRefused(world, files, c.component, c.needle);
}

TEST_F(CityData, ShippedWalkerTemplatesAreReadyToWalk) {
  for (const char* path : {"city/pedestrian_m", "city/pedestrian_f"}) {
    SCOPED_TRACE(path);
    SceneObject* t = files.loadTemplate(world, path);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer; a template that
    // fails to load ends the whole test.
    ASSERT_NE(t, nullptr);
    const auto* h = t->getComponent<HumanController>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->fixedAni, "") << "type-specific states";
    // The expected value comes from the path's suffix, so a template added to this list must end
    // in _m exactly when it is male.
    EXPECT_EQ(h->isMale, std::string(path).ends_with("_m"));
    ASSERT_NE(t->getComponent<Animator>(), nullptr);
    EXPECT_EQ(t->getComponent<Animator>()->controller, "human");
    EXPECT_TRUE(t->compareTag("Untagged")) << "not a civilian, not a zombie";
    EXPECT_EQ(t->getComponentInChildren<Collider>(), nullptr) << "takes no part in fights";
  }
  for (const char* path : {"city/car", "city/van", "city/bus"}) {
    SCOPED_TRACE(path);
    SceneObject* t = files.loadTemplate(world, path);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getComponent<VehicleController>(), nullptr);
    EXPECT_GT(t->getComponent<VehicleController>()->speedMove, 0);
    EXPECT_NE(t->getComponentInChildren<MeshRenderer>(), nullptr);
    EXPECT_EQ(t->getComponentInChildren<Collider>(), nullptr);
  }
}

TEST_F(CityData, ShippedMinimapShowsTheWholeDistrict) {
  SceneObject* t = files.loadTemplate(world, "city/minimap");
  ASSERT_NE(t, nullptr);
  const auto* map = t->getComponent<MiniMapController>();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(t->getComponent<RectTransform>(), nullptr);
  for (const ObjectRef& icon : {map->iconYou, map->iconPeo}) {
    // The reference has to be set before it is dereferenced below; an unset icon stops the test
    // here.
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isTemplate());
    ASSERT_NE(icon->getComponent<RectTransform>(), nullptr);
    // Anchored at the centre: the world origin is the middle of the minimap.
    EXPECT_EQ(icon->getComponent<RectTransform>()->anchorMin, glm::vec2(0.5f, 0.5f));
    // With both anchors on the same point the icon is pinned to it and does not stretch with the
    // map's size.
    EXPECT_EQ(icon->getComponent<RectTransform>()->anchorMax, glm::vec2(0.5f, 0.5f));
  }
  // The district's ground spans its whole sizeMap, walls included.
  const json district = readJsonFile(AssetRoot::defaultRoot() / "templates/city/district.json");
  for (const json& o : district["object"]["children"]) {
    if (o.value("name", "") != "Ground") continue;
    // The map is flat, so sizeMap.y is compared with the ground's z scale (index 2), and the
    // height at index 1 is left out. The size may exceed the ground by at most 4 units: a ground
    // 200 wide accepts 200 to 204.
    EXPECT_GE(map->sizeMap.x, o["scale"][0].get<float>());
    EXPECT_LE(map->sizeMap.x, o["scale"][0].get<float>() + 4);
    EXPECT_GE(map->sizeMap.y, o["scale"][2].get<float>());
    EXPECT_LE(map->sizeMap.y, o["scale"][2].get<float>() + 4);
  }
}

TEST_F(CityData, TheShippedLooksFadeAndRestore) {
  const Material* on = render->material("Touming").get();
  const Material* off = render->material("ToumingOff").get();
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  EXPECT_GE(on->renderQueue, kTransparentQueue);
  // The limit is 0.99 instead of 1, so an alpha that is only a rounding error below solid does not
  // count as see-through.
  EXPECT_LT(on->color(kMainColor).a, 0.99f);
  EXPECT_LT(off->renderQueue, kTransparentQueue);
  EXPECT_EQ(off->color(kMainColor).a, 1.0f);
  // Neither carries a main texture: every occluder keeps its own.
  EXPECT_EQ(on->mainTexture(), "");
  EXPECT_EQ(off->mainTexture(), "");
}

TEST_F(CityData, FragmentControllerHasEveryPedestrianState) {
  const json fragment = cityFragment();
  const json& file = fragment.at("files").at("assets/anim/human.json");
  // The fragment keeps the controller as parsed JSON, while the animator takes text, so it is
  // written back to text first.
  auto controller = anim->addText("fragment/human", file.dump());
  for (const char* state : {"HumanIdle00", "HumanIdle01", "HumanIdle04", "HumanIdle05",
                            "HumanWalkingM01", "HumanWalkingF01", "HumanRunningM01",
                            "HumanRunningF01", "HumanDying1", "HumanDying2", "HumanDying3"})
    EXPECT_GE(controller->findState(state), 0) << state;
  // defaultState is an index into states, so it is resolved to a name before comparing.
  EXPECT_EQ(controller->states[static_cast<size_t>(controller->defaultState)].name, "HumanIdle00");
}

// Segment p-q against the rectangle [lo, hi] in the xz plane (slab test).
bool segmentMeetsBox(glm::vec2 p, glm::vec2 q, glm::vec2 lo, glm::vec2 hi) {
  // The part of the segment still inside every slab looked at so far, as fractions of the way from
  // p to q.
  float t0 = 0, t1 = 1;
  const glm::vec2 d = q - p;
  for (int axis = 0; axis < 2; ++axis) {
    // No movement along this axis, so dividing by it would be meaningless: the segment is either
    // within the slab for its whole length or misses the box. A segment of zero length takes this
    // branch on both axes and becomes a point-in-box test.
    if (std::fabs(d[axis]) < 1e-9f) {
      if (p[axis] < lo[axis] || p[axis] > hi[axis]) return false;
      continue;
    }
    // Fractions at which the line crosses the two sides. From (0, 0) to (10, 0) against the box
    // (4, -1) to (6, 1), x gives 0.4 and 0.6, z is parallel and inside, and the result is a hit.
    float a = (lo[axis] - p[axis]) / d[axis], b = (hi[axis] - p[axis]) / d[axis];
    // A segment running in the negative direction meets the hi side first.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    // Only a strictly empty range is a miss, so touching an edge or corner counts as meeting the
    // box.
    if (t0 > t1) return false;
  }
  return true;
}

TEST_F(CityData, FragmentWalkersKeepToTheStreetsOfTheDistrict) {
  struct Box {
    std::string name;
    glm::vec2 lo, hi;
  };
  std::vector<Box> boxes;
  const json district = readJsonFile(AssetRoot::defaultRoot() / "templates/city/district.json");
  for (const json& o : district["object"]["children"]) {
    if (o.value("tag", "") != "obj") continue;
    // The boxes are built from position and scale alone, which gives the true outline only for an
    // unrotated object.
    ASSERT_FALSE(o.contains("rotation")) << o["name"];
    const glm::vec2 c(o["position"][0].get<float>(), o["position"][2].get<float>());
    const glm::vec2 half(o["scale"][0].get<float>() / 2, o["scale"][2].get<float>() / 2);
    boxes.push_back({o["name"].get<std::string>(), c - half, c + half});
  }
  // Without this, a district whose tags had changed would yield no boxes and every route would
  // pass.
  ASSERT_GT(boxes.size(), 10u);

  const json fragment = cityFragment();
  int walkers = 0;
  for (const json& root : fragment.at("game").at("objects")) {
    for (const json& w : root.value("children", json::array())) {
      const std::string templ = w.at("template").get<std::string>();
      // Everything but the two pedestrian templates counts as a vehicle, so a new pedestrian
      // template gets the wider clearance until it is named here.
      const bool vehicle = templ != "city/pedestrian_m" && templ != "city/pedestrian_f";
      // Boxes grow by this on each side, so the body can be treated as a point: a wall from x 4 to
      // 6 blocks a vehicle's centre from 2.7 to 7.3.
      const float clearance = vehicle ? 1.3f : 0.3f;  // half the body's width
      // The route starts at the walker's own position, so the way to its first path point is
      // checked too.
      std::vector<glm::vec2> route{{w["position"][0].get<float>(), w["position"][2].get<float>()}};
      // The path is read from the first component, so the controller has to come first in the
      // fragment's list. A walker without a path keeps a route of one point.
      for (const json& p : w["components"][0].value("pointPath", json::array()))
        route.emplace_back(p[0].get<float>(), p[2].get<float>());
      ++walkers;
      for (size_t i = 0; i + 1 < route.size(); ++i)
        for (const Box& b : boxes)
          EXPECT_FALSE(segmentMeetsBox(route[i], route[i + 1], b.lo - clearance, b.hi + clearance))
              << w["name"] << " leg " << i << " runs through " << b.name;
      // A route of one point has no legs, so the start is tested by itself as a segment of zero
      // length.
      for (const Box& b : boxes)
        EXPECT_FALSE(segmentMeetsBox(route[0], route[0], b.lo - clearance, b.hi + clearance))
            << w["name"] << " starts inside " << b.name;
    }
  }
  // Guards against a fragment with few or no walkers, for which the loops above would have little
  // to check.
  EXPECT_GE(walkers, 6);
}

}  // namespace
}  // namespace horde::test
