// Desktop input routed into the game: keys and the gamepad steer, debug keys reach the world
// input, gamepad buttons click the scene's buttons.
#include <gtest/gtest.h>

#include "engine/platform/input_router.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace horde {
namespace {

// Feeds raw device events to an InputRouter and reads the results from the world's input and from
// click counters. Key and gamepad stick events are remembered, and beforeFrame turns them into the
// joystick value, so steering tests call it before looking. Gamepad buttons and pointers act on
// the scene's buttons, whose clicks are counted without running another frame. Losing focus clears
// what is held.
class RouterTest : public ::testing::Test {
 protected:
  RouterTest() : world_(WorldDef{.echoLog = false}) {
    registerUiClasses(world_.classes());
    ui_ = installUi(world_);
  }
  // The listener keeps the bare pointer, so the counter has to live for as long as the button can
  // be clicked.
  Button& button(const std::string& op, int* clicks) {
    SceneObject& o = world_.createObject(op);
    auto& b = o.addComponent<Button>();
    b.onClickOperation = op;
    b.addListener([clicks] { ++*clicks; });
    return b;
  }
  // The world hands out its input through a non-const call, hence the cast in this const reader.
  Input::Stick stick() const { return const_cast<World&>(world_).input().joystick(); }

  World world_;
  std::unique_ptr<UiSystem> ui_;
  // Built from world_, so it must be declared after it: members are constructed in order and
  // destroyed in reverse, and the router goes first.
  InputRouter router_{world_};
};

TEST_F(RouterTest, HeldKeysSteerAndReleaseTheStick) {
  // Opposite keys cancel, as A and D give 0. Two keys at right angles are scaled to length 1: 1 /
  // sqrt(2) is about 0.7071, so diagonals are no faster.
  struct Case {
    std::vector<Key> held;
    float x, y;
  } cases[] = {
      {{Key::W}, 0, 1},
      {{Key::Down}, 0, -1},
      {{Key::D}, 1, 0},
      {{Key::Left}, -1, 0},
      {{Key::W, Key::D}, 0.70710677f, 0.70710677f},
      {{Key::A, Key::D}, 0, 0},
  };
  for (const Case& c : cases) {
    for (Key k : c.held) router_.onKey(k, true);
    router_.beforeFrame();
    EXPECT_NEAR(stick().x, c.x, 1e-5f);
    EXPECT_NEAR(stick().y, c.y, 1e-5f);
    for (Key k : c.held) router_.onKey(k, false);
    // Releasing the last key must write one zero to the stick, or the player would keep walking.
    router_.beforeFrame();
    EXPECT_EQ(stick().x, 0);
    EXPECT_EQ(stick().y, 0);
  }
}

TEST_F(RouterTest, AStickSetElsewhereIsLeftAlone) {
  world_.input().setJoystick({0.3f, 0.4f});  // the driver or a drag
  // With no key or gamepad stick in use the router must write nothing here; a zero each frame
  // would wipe out the value set above.
  router_.beforeFrame();
  EXPECT_FLOAT_EQ(stick().x, 0.3f);
}

TEST_F(RouterTest, GamepadStickSteersUnlessKeysDo) {
  router_.onGamepadStick(0.6f, -0.8f);
  router_.beforeFrame();
  EXPECT_FLOAT_EQ(stick().x, 0.6f);
  EXPECT_FLOAT_EQ(stick().y, -0.8f);
  // The gamepad stick is still at (0.6, -0.8) here; the key replaces its value instead of adding
  // to it, so y becomes 1.
  router_.onKey(Key::W, true);
  router_.beforeFrame();
  EXPECT_FLOAT_EQ(stick().y, 1);
  router_.onKey(Key::W, false);
  // Both sources must be at rest before the joystick returns to zero.
  router_.onGamepadStick(0, 0);
  router_.beforeFrame();
  EXPECT_EQ(stick().y, 0);
}

TEST_F(RouterTest, DebugKeysGoDownInTheNextFrame) {
  for (Key k : {Key::Delete, Key::Insert, Key::A, Key::Escape}) {
    router_.onKey(k, true);
    // The frame between the two key events is what lets keyDown see the press.
    world_.frame(1.0 / 60);
    EXPECT_TRUE(world_.input().keyDown(k));
    router_.onKey(k, false);
    world_.frame(1.0 / 60);
    EXPECT_FALSE(world_.input().keyDown(k));
    EXPECT_FALSE(world_.input().keyHeld(k));
  }
}

TEST_F(RouterTest, LosingFocusLetsGoOfEverything) {
  router_.onKey(Key::W, true);
  router_.onGamepadStick(1, 0);
  router_.onFocus(false);
  // The held key is dropped at once, while the joystick follows at the next beforeFrame.
  EXPECT_FALSE(world_.input().keyHeld(Key::W));
  router_.beforeFrame();
  EXPECT_EQ(stick().x, 0);
}

TEST_F(RouterTest, GamepadButtonsClickButtonsByTheirOperation) {
  int recover = 0, add = 0, pause = 0, resume = 0;
  button("btnRecover", &recover);
  button("btnAddZombie", &add);
  Button& p = button("btnPause", &pause);
  button("btnResume", &resume);
  router_.onGamepadButton(GamepadButton::X, true);
  router_.onGamepadButton(GamepadButton::X, false);  // releases do nothing
  router_.onGamepadButton(GamepadButton::Y, true);
  EXPECT_EQ(recover, 1);
  EXPECT_EQ(add, 1);
  // Start: pause while it can be clicked, else resume.
  router_.onGamepadButton(GamepadButton::Start, true);
  EXPECT_EQ(pause, 1);
  // An inactive pause button cannot be clicked, so Start moves on to the resume button and the
  // pause count stays at 1.
  p.object().setActive(false);
  router_.onGamepadButton(GamepadButton::Start, true);
  EXPECT_EQ(resume, 1);
  EXPECT_EQ(pause, 1);
  // A hook may take a press first.
  router_.gamepadHook = [](GamepadButton b) { return b == GamepadButton::X; };
  router_.onGamepadButton(GamepadButton::X, true);
  EXPECT_EQ(recover, 1);
  // The result tells whether a button was clicked; an unknown operation gives false.
  EXPECT_FALSE(clickButtonByOperation(world_, {"noSuchOperation"}));
}

TEST_F(RouterTest, PointersClickCanvasButtons) {
  SceneObject& root = world_.createObject("Canvas");
  root.addComponent<Canvas>();
  SceneObject& o = world_.createObject("B", &root);
  o.addComponent<RectTransform>();  // 100 x 100 in the middle of 1280 x 720
  o.addComponent<Image>();
  int clicks = 0;
  o.addComponent<Button>().addListener([&] { ++clicks; });
  world_.frame(1.0 / 60);
  // Touch pointer 3 goes down and up on the button: a click; one that misses is none.
  router_.onPointer(PointerPhase::Down, 640, 360, 3);
  router_.onPointer(PointerPhase::Up, 640, 360, 3);
  // A cancel after the release must not add a second click.
  router_.onPointer(PointerPhase::Cancel, 640, 360, 3);
  EXPECT_EQ(clicks, 1);
  router_.onPointer(PointerPhase::Down, 10, 10, 0);
  router_.onPointer(PointerPhase::Up, 10, 10, 0);
  EXPECT_EQ(clicks, 1);
  // Down on it, dragged away and released elsewhere: no click.
  router_.onPointer(PointerPhase::Down, 640, 360, 0);
  router_.onPointer(PointerPhase::Move, 10, 10, 0);
  router_.onPointer(PointerPhase::Up, 10, 10, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(router_.quitRequested());
  router_.onQuit();
  EXPECT_TRUE(router_.quitRequested());
}

}  // namespace
}  // namespace horde
