#pragma once
// Desktop input into the game: mouse and touches drive the UI system's pointers (buttons, the
// on-screen joystick); the arrow keys and WASD, or a gamepad's left stick, steer through the
// world input's joystick; every key the game knows goes to World::input() (the debug keys
// Delete, Insert, A, Escape among them); gamepad buttons click the scene's buttons by the
// operation they are wired to (X recover, Y add zombies, Start pause/resume, A the first
// dialog button, B the main menu) unless a hook takes them first.
#include <functional>
#include <string_view>

#include "engine/core/world.h"
#include "engine/platform/desktop_window.h"

namespace horde {

class InputRouter : public WindowEvents {
 public:
  explicit InputRouter(World& world) : world_(world) {}

  // Sees a gamepad button press first; returning true stops the default click.
  std::function<bool(GamepadButton)> gamepadHook;

  // Before each frame: the held keys or the gamepad stick become the world's joystick.
  void beforeFrame();
  bool quitRequested() const { return quit_; }

  void onQuit() override { quit_ = true; }
  void onFocus(bool focused) override;
  void onKey(Key key, bool down) override;
  void onPointer(PointerPhase phase, float x, float y, int pointer) override;
  void onGamepadStick(float x, float y) override;
  void onGamepadButton(GamepadButton button, bool down) override;

 private:
  World& world_;
  bool quit_ = false;
  float padX_ = 0, padY_ = 0;
  bool steering_ = false;  // this router set the joystick last frame
};

// Clicks the first clickable button (in creation order) whose scene-wired operation is one of
// `operations`, trying them in order; false when none is clickable.
bool clickButtonByOperation(World& world, std::initializer_list<std::string_view> operations);

}  // namespace horde
