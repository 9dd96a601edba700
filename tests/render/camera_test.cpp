// Cameras: world-to-screen projection and screen rays in pixels with the origin at the bottom
// left, for perspective and orthographic cameras and any screen size.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/camera.h"
#include "engine/core/screen.h"
#include "tests/render/render_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Compares axis by axis with one absolute tolerance, so for a projected point it bounds pixels in
// x and y but world units of distance in z. The checks are EXPECTs: an axis that is off does not
// hide the other two.
void expectNear(const glm::vec3& a, const glm::vec3& b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

struct Pose {
  glm::vec3 position;
  glm::vec3 euler;  // degrees
  bool orthographic;
};

class CameraTest : public RenderTest {
 protected:
  // Each call adds another object to the world, so the looping tests destroy their camera before
  // making the next one. The reference is good only while that object lives. Field of view,
  // orthographic size and clip planes keep their defaults.
  Camera& camera(const Pose& p) {
    SceneObject& o = world.createObject("camera");
    o.transform().setPosition(p.position);
    o.transform().setEulerAngles(p.euler);
    auto& c = o.addComponent<Camera>();
    c.orthographic = p.orthographic;
    return c;
  }
};

TEST_F(CameraTest, PointStraightAheadLandsAtTheScreenCentre) {
  // The poses mix the three angles, with a 90° pitch among them, where forward is vertical.
  const Pose poses[] = {
      {{0, 0, 0}, {0, 0, 0}, false},      {{5, 12, -3}, {35, 0, 0}, false},
      {{-8, 20, 4}, {50, 135, 0}, false}, {{1, 2, 3}, {-20, -70, 15}, false},
      {{0, 10, 0}, {90, 0, 0}, true},     {{3, 4, 5}, {10, 200, 0}, true},
  };
  for (const Pose& p : poses) {
    Camera& c = camera(p);
    for (float d : {0.5f, 10.0f, 300.0f}) {
      const glm::vec3 ahead = c.transform().position() + c.transform().forward() * d;
      // The tolerance widens with distance because float error does: 0.01 up to distance 10, 0.3
      // at 300.
      expectNear(c.worldToScreenPoint(ahead), glm::vec3(640, 360, d),
                 1e-2f * std::max(1.0f, d / 10), "distance " + std::to_string(d));
    }
    world.destroy(c.object());
    world.frame(0.1);
  }
}

TEST_F(CameraTest, RightIsRightAndUpIsUp) {
  Camera& c = camera({{2, 3, 4}, {20, 60, 0}, false});
  const Transform& t = c.transform();
  const glm::vec3 ahead = t.position() + t.forward() * 10.0f;
  const glm::vec3 right = c.worldToScreenPoint(ahead + t.right());
  const glm::vec3 up = c.worldToScreenPoint(ahead + t.up());
  EXPECT_GT(right.x, 640);
  // The point moved along one camera axis, so the other screen coordinate must stay at the centre.
  EXPECT_NEAR(right.y, 360, 1e-2f);
  EXPECT_GT(up.y, 360);
  EXPECT_NEAR(up.x, 640, 1e-2f);
  // Behind the camera the distance is negative.
  EXPECT_LT(c.worldToScreenPoint(t.position() - t.forward() * 5.0f).z, 0);
}

TEST_F(CameraTest, PerspectiveFollowsTheFieldOfViewAndAspect) {
  Camera& c = camera({{0, 0, 0}, {0, 0, 0}, false});
  // The angle is the vertical one. At depth 10 the half-height is 10 · tan 45° = 10 and the
  // half-width 10 · 16/9 ≈ 17.8, so x = 10 lands at 640 + 360 = 1000.
  c.fieldOfView = 90;
  // At 45° above the axis a point sits on the top edge; 45° to the side it sits 1 / aspect of
  // the half-width from the centre.
  expectNear(c.worldToScreenPoint({0, 10, 10}), glm::vec3(640, 720, 10), 1e-2f, "top");
  expectNear(c.worldToScreenPoint({10, 0, 10}), glm::vec3(640 + 640 * 9.0f / 16, 360, 10), 1e-2f,
             "side");
  // The next projection uses the changed fields, with no frame in between. Size 5 is half the
  // visible height: y = 2.5 lands at 360 + 180 = 540, whatever the distance, which z still
  // reports.
  c.orthographic = true;
  c.orthographicSize = 5;
  expectNear(c.worldToScreenPoint({0, 5, 10}), glm::vec3(640, 720, 10), 1e-2f, "ortho top");
  expectNear(c.worldToScreenPoint({0, 2.5f, 50}), glm::vec3(640, 540, 50), 1e-2f, "ortho far");
}

TEST_F(CameraTest, ScreenSizeComesFromTheScreenService) {
  Camera& c = camera({{0, 0, 0}, {0, 0, 0}, false});
  EXPECT_EQ(c.screenSize(), glm::vec2(1280, 720));
  Screen screen{800, 600};
  world.provide<Screen>(&screen);
  expectNear(c.worldToScreenPoint({0, 0, 7}), glm::vec3(400, 300, 7), 1e-3f, "service");
  // A size passed by the caller wins over the service for that call: the centre of 100 × 50 is
  // (50, 25).
  expectNear(c.worldToScreenPoint({0, 0, 7}, {100, 50}), glm::vec3(50, 25, 7), 1e-3f, "given");
}

TEST_F(CameraTest, ScreenRaysGoThroughTheirPixel) {
  for (bool ortho : {false, true}) {
    Camera& c = camera({{3, 8, -2}, {30, 45, 0}, ortho});
    const Transform& t = c.transform();
    const Ray centre = c.screenPointToRay({640, 360});
    expectNear(centre.direction, t.forward(), 1e-4f, "centre direction");
    // Rays start on the near plane, not at the camera's position.
    expectNear(centre.origin, t.position() + t.forward() * c.nearClip, 1e-3f, "centre origin");
    for (const glm::vec2 pixel : {glm::vec2(0, 0), glm::vec2(100, 600), glm::vec2(1280, 720)}) {
      const Ray r = c.screenPointToRay(pixel);
      EXPECT_NEAR(glm::length(r.direction), 1, 1e-5f);
      // Round trip: a point on the ray must project back to the pixel it came from. Its z is not
      // compared, since that is distance along forward and not length along the ray.
      const glm::vec3 back = c.worldToScreenPoint(r.point(20));
      EXPECT_NEAR(back.x, pixel.x, 0.05f) << (ortho ? "ortho" : "perspective");
      EXPECT_NEAR(back.y, pixel.y, 0.05f) << (ortho ? "ortho" : "perspective");
      if (ortho) expectNear(r.direction, t.forward(), 1e-4f, "ortho direction");
    }
    world.destroy(c.object());
    world.frame(0.1);
  }
}

TEST_F(CameraTest, MainCameraIsFoundByTag) {
  EXPECT_EQ(Camera::findMain(world), nullptr);
  camera({{0, 0, 0}, {0, 0, 0}, false});
  // The untagged camera made first stays in the world, so picking simply the first camera would
  // fail here.
  Camera& main = camera({{0, 0, 0}, {0, 0, 0}, false});
  main.object().setTag("MainCamera");
  EXPECT_EQ(Camera::findMain(world), &main);
}

TEST_F(CameraTest, SettingsThatCannotProjectAreReported) {
  struct Case {
    std::function<void(Camera&)> set;
    const char* error;
  };
  // Both ends of the angle's range are excluded: the tangent of the half angle is 0 at 0° and
  // unbounded at 180°. The last case also turns orthographic on, since the size is used by that
  // projection.
  const Case cases[] = {
      {[](Camera& c) { c.fieldOfView = 0; }, "fieldOfView"},
      {[](Camera& c) { c.fieldOfView = 180; }, "fieldOfView"},
      {[](Camera& c) { c.nearClip = 0; }, "nearClip"},
      {[](Camera& c) { c.farClip = 0.1f; }, "farClip"},
      {[](Camera& c) { c.orthographic = true, c.orthographicSize = 0; }, "orthographicSize"},
  };
  for (const Case& k : cases) {
    SceneObject& templ = world.createTemplate(std::string("cam_") + k.error);
    k.set(templ.addComponent<Camera>());
    const size_t mark = world.log().size();
    // The settings go on a template, and the report is expected when a live copy is made of it:
    // exactly one line, naming the field.
    world.instantiate(templ);
    EXPECT_THAT(errorsSince(mark), ElementsAre(HasSubstr(k.error))) << k.error;
  }
  Camera fine;
  EXPECT_EQ(fine.settingsProblem(), "");
}

}  // namespace
}  // namespace horde::test
