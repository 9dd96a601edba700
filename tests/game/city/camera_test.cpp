// The match camera: it trails the followed object at its scene offset without turning, and the
// occluders (tag "obj") on the sight line turn see-through and solid again once they leave it.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/presentation/camera_ray.h"
#include "game/presentation/smooth_follow.h"
#include "tests/game/city/city_test_support.h"

namespace horde::test {
namespace {

using CameraFollow = CityTest;

TEST_F(CameraFollow, TrailsTheTargetAndComesToRestAtTheOffsetWithoutTurning) {
  SceneObject& marker = world.createObject("playerTarget");
  marker.transform().setPosition({4, 0, -3});
  SceneObject& cam = world.createObject("Main Camera");
  cam.transform().setPosition({4, 10, -13});
  cam.transform().setEulerAngles({45, 0, 0});
  const glm::quat rotation = cam.transform().rotation();
  auto& follow = cam.addComponent<smoothFollow>();
  follow.target = marker.ref();
  follow.smoothTime = 0.3f;
  frames(1);
  EXPECT_FLOAT_EQ(follow.posTempX, 0);
  EXPECT_FLOAT_EQ(follow.posTempY, 10);
  EXPECT_FLOAT_EQ(follow.posTempZ, -10);

  // The marker runs off at 6 units a second; the camera lags behind but keeps up.
  float worstLag = 0;
  for (int i = 0; i < 90; ++i) {
    marker.transform().translate({6 * static_cast<float>(kFrame), 0, 0});
    frames(1);
    const glm::vec3 goal = marker.transform().position() + glm::vec3(0, 10, -10);
    worstLag = std::max(worstLag, glm::distance(cam.transform().position(), goal));
    EXPECT_EQ(cam.transform().rotation(), rotation);
  }
  EXPECT_GT(worstLag, 0.5f) << "a spring, not a rigid attachment";
  EXPECT_LT(worstLag, 6 * 0.3f * 1.5f);

  // Stopped: the camera settles at the offset.
  run(3);
  const glm::vec3 rest = marker.transform().position() + glm::vec3(0, 10, -10);
  EXPECT_LT(glm::distance(cam.transform().position(), rest), 1e-3f);
  EXPECT_LT(glm::length(follow.velocity), 1e-2f);
  EXPECT_EQ(cam.transform().rotation(), rotation);
}

TEST_F(CameraFollow, WithoutTargetReportsAndStays) {
  SceneObject& cam = world.createObject("Main Camera");
  cam.transform().setPosition({1, 2, 3});
  cam.addComponent<smoothFollow>();
  const size_t mark = world.log().size();
  frames(10);
  EXPECT_EQ(cam.transform().position(), glm::vec3(1, 2, 3));
  const auto errors = errorsSince(mark);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("smoothFollow"), std::string::npos);
}

// A camera 10 up and 10 back looking 45 degrees down at the origin, over a floor, with the ray
// along its sight line.
class Occluders : public CityTest {
 protected:
  static constexpr double kStep = 0.02;

  Occluders() {
    cam.transform().setPosition({0, 10, -10});
    cam.transform().setEulerAngles({45, 0, 0});
    ray = &cam.addComponent<cameraRay>();
    ray->pointStartRay = cam.ref();
    floor.transform().setPosition({0, -1, 0});
    floor.addComponent<BoxCollider>().size = {100, 1, 100};
    floor.addComponent<MeshRenderer>().materialPath = "ToumingOff";
  }

  // A box tagged "obj" at `at` with its own main texture `texture`.
  SceneObject& occluder(const std::string& n, glm::vec3 at, const std::string& texture,
                        SceneObject* parent = nullptr, bool renderer = true) {
    SceneObject& o = world.createObject(n, parent);
    o.setTag("obj");
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>().size = {2, 2, 2};
    if (renderer) look(o, texture);
    return o;
  }
  static void look(SceneObject& o, const std::string& texture) {
    auto& r = o.addComponent<MeshRenderer>();
    r.materialPath = "ToumingOff";
    r.material().setMainTexture(texture);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  // The first step places the new colliders; the ray of the second one sees them.
  void firstSteps() { steps(2); }
  static const Material& drawn(const SceneObject& o) {
    return *o.getComponent<MeshRenderer>()->drawnMaterial();
  }
  // See-through: the values of "Touming" with the object's own texture.
  void expectSeeThrough(const SceneObject& o, const std::string& texture) {
    SCOPED_TRACE(o.name() + " see-through");
    const Material& m = drawn(o);
    EXPECT_TRUE(m.isKeywordEnabled("FADE"));
    EXPECT_EQ(m.renderQueue, kTransparentQueue);
    EXPECT_LT(m.color(kMainColor).a, 1.0f);
    EXPECT_EQ(m.mainTexture(), texture);
  }
  void expectSolid(const SceneObject& o, const std::string& texture) {
    SCOPED_TRACE(o.name() + " solid");
    const Material& m = drawn(o);
    EXPECT_FALSE(m.isKeywordEnabled("FADE"));
    EXPECT_EQ(m.renderQueue, kOpaqueQueue);
    EXPECT_EQ(m.color(kMainColor).a, 1.0f);
    EXPECT_EQ(m.mainTexture(), texture);
  }
  std::vector<SceneObject*> hitObjects() const {
    std::vector<SceneObject*> out;
    for (const ObjectRef& r : ray->hitObj) out.push_back(r.get());
    return out;
  }

  SceneObject& cam = world.createObject("Main Camera");
  SceneObject& floor = world.createObject("floor");
  cameraRay* ray = nullptr;
};

TEST_F(Occluders, AnOccluderOnTheSightLineFadesWithItsHierarchyAndComesBackWhenItLeaves) {
  SceneObject& house = occluder("house", {0, 5, -5}, "facade_red");
  SceneObject& sign = world.createObject("sign", &house);  // untagged child
  look(sign, "sign_blue");
  SceneObject& aside = occluder("aside", {20, 5, -5}, "facade_green");
  firstSteps();
  EXPECT_EQ(hitObjects(), std::vector<SceneObject*>{&house});
  expectSeeThrough(house, "facade_red");
  expectSeeThrough(sign, "sign_blue");
  expectSolid(aside, "facade_green");
  // The floor is hit too but carries no tag "obj": its look stays the shared one.
  EXPECT_FALSE(floor.getComponent<MeshRenderer>()->hasOwnMaterial());

  steps(5);  // staying on the ray keeps it see-through
  expectSeeThrough(house, "facade_red");

  house.transform().setPosition({-20, 5, -5});
  steps(2);  // the ray sees colliders where the last step put them
  EXPECT_TRUE(hitObjects().empty());
  expectSolid(house, "facade_red");
  expectSolid(sign, "sign_blue");
}

TEST_F(Occluders, OnlyTheOccluderThatLeftIsRestored) {
  SceneObject& near = occluder("near", {0, 7, -7}, "a");
  SceneObject& far = occluder("far", {0, 3, -3}, "b");
  firstSteps();
  EXPECT_EQ(hitObjects(), (std::vector<SceneObject*>{&near, &far}));  // hit order
  expectSeeThrough(near, "a");
  expectSeeThrough(far, "b");
  near.transform().setPosition({30, 7, -7});
  steps(2);
  EXPECT_EQ(hitObjects(), std::vector<SceneObject*>{&far});
  expectSolid(near, "a");
  expectSeeThrough(far, "b");
}

TEST_F(Occluders, AnOccluderInsideOneThatLeftStaysFaded) {
  // The tower is an occluder of its own below the block: when the block leaves the ray, its
  // restore covers the tower, which is faded again after it.
  SceneObject& block = occluder("block", {0, 7, -7}, "b");
  SceneObject& tower = occluder("tower", {0, 3, -3}, "t", &block);
  firstSteps();
  EXPECT_EQ(hitObjects(), (std::vector<SceneObject*>{&block, &tower}));
  block.transform().setPosition({30, 7, -7});
  tower.transform().setPosition({0, 3, -3});
  steps(2);
  EXPECT_EQ(hitObjects(), std::vector<SceneObject*>{&tower});
  expectSolid(block, "b");
  expectSeeThrough(tower, "t");
}

TEST_F(Occluders, AStepWithoutAnyHitLeavesFadedOccludersFaded) {
  SceneObject& house = occluder("house", {0, 5, -5}, "facade");
  firstSteps();
  expectSeeThrough(house, "facade");
  floor.setActive(false);
  house.transform().setPosition({0, 5, 40});
  steps(3);
  EXPECT_EQ(hitObjects(), std::vector<SceneObject*>{&house});
  expectSeeThrough(house, "facade");
  floor.setActive(true);  // a hit again: now the house is restored
  steps(2);
  expectSolid(house, "facade");
}

TEST_F(Occluders, AnUntaggedHitIsFadedOnlyAsPartOfAnOccluder) {
  // An untagged box with a tagged parent off the ray: the box alone on the ray is not faded.
  SceneObject& parent = occluder("block", {25, 5, 0}, "p");
  SceneObject& part = world.createObject("part", &parent);
  part.transform().setPosition({0, 5, -5});
  part.addComponent<BoxCollider>().size = {2, 2, 2};
  look(part, "q");
  firstSteps();
  bool partOnRay = false;
  for (const RayHit& h : physics->raycastAll(cam.transform().position(), cam.transform().forward()))
    partOnRay |= h.object == &part;
  ASSERT_TRUE(partOnRay);
  EXPECT_TRUE(hitObjects().empty());
  expectSolid(part, "q");
}

TEST_F(Occluders, AnOccluderWithoutRendererStillFadesItsChildren) {
  SceneObject& group = occluder("group", {0, 5, -5}, "", nullptr, false);
  SceneObject& wallA = world.createObject("wallA", &group);
  look(wallA, "wa");
  SceneObject& inner = world.createObject("inner", &wallA);
  look(inner, "wi");
  const size_t mark = world.log().size();
  firstSteps();
  expectSeeThrough(wallA, "wa");
  expectSeeThrough(inner, "wi");
  EXPECT_TRUE(errorsSince(mark).empty());
}

TEST_F(Occluders, AnOccluderRemovedBeforeTheNextStepIsSkipped) {
  SceneObject& gone = occluder("gone", {0, 7, -7}, "g");
  SceneObject& stays = occluder("stays", {0, 3, -3}, "s");
  firstSteps();
  ASSERT_EQ(ray->hitObj.size(), 2u);
  world.destroy(gone);
  const size_t mark = world.log().size();
  steps(3);
  EXPECT_EQ(hitObjects(), std::vector<SceneObject*>{&stays});
  expectSeeThrough(stays, "s");
  EXPECT_TRUE(errorsSince(mark).empty());
}

TEST_F(Occluders, StandStillWhilePaused) {
  SceneObject& house = occluder("house", {0, 5, -5}, "h");
  firstSteps();
  world.setTimeScale(0);
  house.transform().setPosition({40, 5, -5});
  steps(10);
  expectSeeThrough(house, "h");  // no physics step: no new ray
  world.setTimeScale(1);
  steps(2);
  expectSolid(house, "h");
}

}  // namespace
}  // namespace horde::test
