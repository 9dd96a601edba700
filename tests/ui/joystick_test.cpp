// The virtual joystick turns its target to the stick's direction (relative to the camera's yaw)
// and moves it forward by moveSpeed x deflection x step time in every physics step.
#include <glm/geometric.hpp>

#include "engine/ui/joystick.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

// Steers a marker through a Joystick and checks where it stands after whole physics steps. The
// stick's deflection comes either from world.input() or from pointer events on the pad, and a drag
// takes over from the input until it ends. The fixture links the marker by reference and sets
// speed 4, so a full deflection covers 0.08 units per step. Directions are world axes unless
// camera() has linked a view camera.
class JoystickTest : public UiTest {
 protected:
  JoystickTest() {
    pad = &rect("Pad", canvas(), {-400, -150}, {200, 200});
    stick = &pad->addComponent<Joystick>();
    marker = &world.createObject("playerTarget");
    stick->target = marker->ref();
    stick->moveSpeed = 4;
  }
  // Runs whole physics steps of 0.02 s.
  void steps(int n) {
    // The expected distances hold only if each 0.02 s frame runs exactly one physics step, so the
    // count is checked here. A failed ASSERT leaves only this helper, and the calling test goes
    // on.
    const uint64_t before = world.stepCount();
    for (int i = 0; i < n; ++i) world.frame(0.02);
    ASSERT_EQ(world.stepCount(), before + static_cast<uint64_t>(n));
  }
  // Every call adds another camera object and points the stick at the new one. Earlier cameras are
  // not destroyed here.
  SceneObject& camera(float pitch, float yaw) {
    SceneObject& cam = world.createObject("Main Camera");
    cam.transform().setPosition({0, 10, -10});
    cam.transform().setEulerAngles({pitch, yaw, 0});
    stick->viewCamera = cam.ref();
    return cam;
  }
  void expectNear(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
  }

  SceneObject* pad = nullptr;
  Joystick* stick = nullptr;
  SceneObject* marker = nullptr;
};

TEST_F(JoystickTest, TurnsAndMovesRelativeToTheCameraYaw) {
  // Yaw 90 turns +z into +x, so stick up gives (1, 0, 0) and stick right gives (0, 0, -1). Pitch
  // must neither shorten nor tilt the movement: at pitch 90 the camera's forward has no horizontal
  // part, yet up still means +z at full length.
  const struct {
    const char* name;
    bool withCamera;
    float pitch, yaw;
    Input::Stick stick;
    glm::vec3 direction;
  } cases[] = {
      {"no camera, up is +z", false, 0, 0, {0, 1}, {0, 0, 1}},
      {"no camera, right is +x", false, 0, 0, {1, 0}, {1, 0, 0}},
      {"camera pitched down, yaw 0", true, 45, 0, {0, 1}, {0, 0, 1}},
      {"camera yawed 90, up is its forward", true, 45, 90, {0, 1}, {1, 0, 0}},
      {"camera yawed 90, right is its right", true, 45, 90, {1, 0}, {0, 0, -1}},
      {"camera yawed 180, down is toward it", true, 30, 180, {0, -1}, {0, 0, 1}},
      {"camera looking straight down", true, 90, 0, {0, 1}, {0, 0, 1}},
      {"diagonal", false, 0, 0, {0.6f, 0.8f}, {0.6f, 0, 0.8f}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.withCamera)
      camera(k.pitch, k.yaw);
    else
      stick->viewCamera = {};
    // Only the position is reset. The rotation carries over from the case before, so the stick
    // itself has to produce the expected forward direction.
    marker->transform().setPosition({0, 0, 0});
    world.input().setJoystick(k.stick);
    steps(5);
    // Length 1 for every case: 5 steps x 0.02 s x speed 4 = 0.4.
    expectNear(marker->transform().position(), k.direction * 0.4f);
    expectNear(marker->transform().forward(), k.direction);
  }
}

TEST_F(JoystickTest, DistanceScalesWithTheDeflectionLength) {
  // Full deflection covers 0.4 in five steps, so 0.3 covers 0.12 whatever its sign. A deflection
  // of 0.05 would give 0.02 by the same rule but must give 0: very small deflections count as
  // none.
  const struct {
    Input::Stick stick;
    float distance;
  } cases[] = {{{0, 1}, 0.4f}, {{0, 0.5f}, 0.2f}, {{-0.3f, 0}, 0.12f}, {{0, 0.05f}, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.stick.x + k.stick.y);
    marker->transform().setPosition({0, 0, 0});
    world.input().setJoystick(k.stick);
    steps(5);
    EXPECT_NEAR(glm::length(marker->transform().position()), k.distance, 1e-5);
  }
}

TEST_F(JoystickTest, ZeroStickNeitherMovesNorTurns) {
  marker->transform().setPosition({1, 0, 2});
  marker->transform().setEulerAngles({0, 33, 0});
  const glm::quat turned = marker->transform().rotation();
  world.input().setJoystick({0, 0});
  steps(10);
  expectNear(marker->transform().position(), {1, 0, 2});
  // The dot product of two unit quaternions is 1 when they are the same rotation.
  EXPECT_NEAR(glm::dot(marker->transform().rotation(), turned), 1, 1e-6);
  // Moves again from where it stands, and not at all once its target is gone.
  world.input().setJoystick({0, 1});
  steps(1);
  // One step adds 4 x 0.02 = 0.08 on z and nothing on x although the marker faced 33 degrees
  // before, so the turn does not bend the first step.
  expectNear(marker->transform().position(), {1, 0, 2.08f});
  world.destroy(*marker);
  steps(2);
}

TEST_F(JoystickTest, DraggingTheControlDeflectsItAndReleaseHandsBackToInput) {
  // With the input at zero, any deflection below can only come from the drag.
  world.input().setJoystick({0, 0});
  const glm::vec2 c = centreOf(*pad);  // radius 100 px: half the 200 x 200 rect
  ui->pointerDown(c.x + 50, c.y);
  EXPECT_NEAR(stick->deflection().x, 0.5f, 1e-5);
  EXPECT_NEAR(stick->deflection().y, 0, 1e-5);
  // Screen y grows downwards while the stick's y grows upwards, so a smaller pixel y is a positive
  // deflection.
  ui->pointerMove(c.x, c.y - 300);  // up, beyond the edge: clamped to length 1
  EXPECT_NEAR(stick->deflection().x, 0, 1e-5);
  EXPECT_NEAR(stick->deflection().y, 1, 1e-5);
  steps(5);
  expectNear(marker->transform().position(), {0, 0, 0.4f});

  ui->pointerUp(c.x, c.y - 300);
  EXPECT_FALSE(stick->dragging());
  world.input().setJoystick({1, 0});
  // The input's value shows at once, with no frame in between.
  EXPECT_NEAR(stick->deflection().x, 1, 1e-5);
}

TEST_F(JoystickTest, DragIsMeasuredInCanvasUnitsOnAnyScreen) {
  // The screen is set before centreOf, because the pad's pixel centre depends on it. 60 px out of
  // a 120 px radius is then half a deflection on each axis.
  screen = {1920, 1080};  // 1.5 pixels per canvas unit
  stick->radius = 80;     // 120 px
  SceneObject& knob = rect("Knob", *pad, {0, 0}, {60, 60});
  stick->knob = knob.ref();
  const glm::vec2 c = centreOf(*pad);
  ui->pointerDown(c.x - 60, c.y + 60);
  EXPECT_NEAR(stick->deflection().x, -0.5f, 1e-5);
  EXPECT_NEAR(stick->deflection().y, -0.5f, 1e-5);
  frame();
  // The knob moves in the frame, not in the pointer call, and in canvas units: -0.5 x 80 = -40.
  EXPECT_EQ(knob.getComponent<RectTransform>()->anchoredPosition, glm::vec2(-40, -40));
  ui->pointerCancel();
  frame();
  EXPECT_EQ(knob.getComponent<RectTransform>()->anchoredPosition, glm::vec2(0, 0));
}

TEST_F(JoystickTest, AHiddenJoystickDrivesNothing) {
  world.input().setJoystick({0, 1});
  // Hiding the pad has to cut off both sources: the input's full deflection and a press on the
  // place where the pad was.
  pad->setActive(false);
  steps(5);
  expectNear(marker->transform().position(), {0, 0, 0});
  const glm::vec2 c = centreOf(*pad);
  ui->pointerDown(c.x + 50, c.y);
  EXPECT_FALSE(stick->dragging());
}

}  // namespace
}  // namespace horde::test
