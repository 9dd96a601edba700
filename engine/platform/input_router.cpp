/*
 * Passes window events on to the game: keys to the world's input, pointers to its UiSystem,
 * gamepad buttons to the scene's Button components. Stick events are only stored; beforeFrame
 * merges them with the held keys into the world's joystick, so it belongs after the frame's events
 * and before the world uses the joystick.
 */
#include "engine/platform/input_router.h"

#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

namespace horde {

bool clickButtonByOperation(World& world, std::initializer_list<std::string_view> operations) {
  const ClassInfo* info = world.classes().find(typeid(Button));
  if (!info) return false;
  const std::vector<SceneObject*> objects = world.objects();
  // Operations form the outer loop, so their order beats creation order: with btnPause and
  // btnResume both clickable, Start pauses.
  for (std::string_view op : operations)
    for (SceneObject* o : objects)
      for (const auto& c : o->components())
        if (&c->classInfo() == info) {
          // The exact class info matched, which is what makes this static_cast valid.
          auto& b = static_cast<Button&>(*c);
          // A matching button that is not clickable is passed over. Returning right after the
          // click means the object list is not walked further, whatever the click changed.
          if (b.onClickOperation == op && b.clickable()) return b.click();
        }
  return false;
}

void InputRouter::beforeFrame() {
  const Input& in = world_.input();
  float x = 0, y = 0;
  if (in.keyHeld(Key::D) || in.keyHeld(Key::Right)) x += 1;
  if (in.keyHeld(Key::A) || in.keyHeld(Key::Left)) x -= 1;
  if (in.keyHeld(Key::W) || in.keyHeld(Key::Up)) y += 1;
  if (in.keyHeld(Key::S) || in.keyHeld(Key::Down)) y -= 1;
  // Keys win over the pad. Opposite keys cancel to zero, and then the pad steers.
  if (x == 0 && y == 0) {
    x = padX_;
    y = padY_;
  }
  const float len = std::hypot(x, y);
  if (len > 0) {
    // D and W together give (1, 1), length 1.41, and are scaled to about (0.71, 0.71), so
    // diagonals are no stronger. A half-tilted stick keeps its 0.5.
    const float k = len > 1 ? 1 / len : 1;
    world_.input().setJoystick({x * k, y * k});
    steering_ = true;
  } else if (steering_) {
    // Only a stick this router set is released, never one the driver or a drag holds.
    world_.input().setJoystick({0, 0});
    steering_ = false;
  }
}

void InputRouter::onFocus(bool focused) {
  // The list below matches what keyOf can return; a key added there has to be added here, or it
  // may stay held.
  if (focused) return;
  // Keys released while the window was away never arrive: let go of everything.
  for (Key k : {Key::A, Key::D, Key::S, Key::W, Key::Escape, Key::Delete, Key::Insert, Key::Space,
                Key::Enter, Key::Up, Key::Down, Key::Left, Key::Right, Key::F11})
    world_.input().release(k);
  // A stick still tilted steers again only after its next event.
  padX_ = padY_ = 0;
  if (UiSystem* ui = world_.service<UiSystem>())
    for (int p = 0; p < UiSystem::kMaxPointers; ++p) ui->pointerCancel(p);
}

void InputRouter::onKey(Key key, bool down) {
  if (down)
    world_.input().press(key);
  else
    world_.input().release(key);
}

void InputRouter::onPointer(PointerPhase phase, float x, float y, int pointer) {
  UiSystem* ui = world_.service<UiSystem>();
  if (!ui) return;
  switch (phase) {
    case PointerPhase::Down:
      ui->pointerDown(x, y, pointer);
      break;
    case PointerPhase::Move:
      ui->pointerMove(x, y, pointer);
      break;
    case PointerPhase::Up:
      ui->pointerUp(x, y, pointer);
      break;
    case PointerPhase::Cancel:
      ui->pointerCancel(pointer);
      break;
  }
}

void InputRouter::onGamepadStick(float x, float y) {
  padX_ = x;
  padY_ = y;
}

void InputRouter::onGamepadButton(GamepadButton button, bool down) {
  if (!down) return;
  // The hook is tested first because calling an empty std::function throws.
  if (gamepadHook && gamepadHook(button)) return;
  switch (button) {
    case GamepadButton::X:
      clickButtonByOperation(world_, {"btnRecover"});
      break;
    case GamepadButton::Y:
      clickButtonByOperation(world_, {"btnAddZombie"});
      break;
    case GamepadButton::Start:
      clickButtonByOperation(world_, {"btnPause", "btnResume"});
      break;
    case GamepadButton::A:
      clickButtonByOperation(world_, {"btnNext", "btnResume", "btnRestart", "btnPlay"});
      break;
    case GamepadButton::B:
      clickButtonByOperation(world_, {"btnMain"});
      break;
    case GamepadButton::Back:
      world_.input().press(Key::Escape);
      break;
    default:
      break;
  }
}

}  // namespace horde
