#pragma once
// The user interface's runtime: hit testing and pointer input (mouse, touch, tests) and the
// immediate-mode GUI recorder, provided as the world's UiSystem and Gui services.
//
// Draw order: shown root canvases by sort order, then hierarchy order; inside a canvas parents
// before children, later siblings on top. A pointer hits the topmost raycast target under it -
// an enabled Image or Text with raycastTarget, or an enabled Button or Joystick - and the event
// goes to the nearest Button or Joystick on that object or above it. Whatever it hits blocks
// everything below, so a panel stops clicks from reaching the buttons behind it.
// Screen points are pixels with the origin at the top left, y down.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"

namespace horde {

class UiSystem {
 public:
  static constexpr int kMaxPointers = 10;

  // Provides itself and its Gui to `world` and clears the Gui at the start of every drawing
  // phase. Keep it alive while the world runs frames.
  explicit UiSystem(World& world);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  World& world() const { return world_; }
  Gui& gui() { return gui_; }
  Screen screen() const { return screenOf(world_); }

  // The shown root canvases in draw order.
  const std::vector<Canvas*>& canvases();
  // Every shown UI object in draw order, with its placement.
  void forEachDrawn(const std::function<void(SceneObject&, const UiPlacement&)>& fn);
  // The topmost raycast target at a screen point, or null.
  SceneObject* pick(float x, float y);

  // Pointer events; `pointer` tells touches apart (0..kMaxPointers-1; the mouse is 0). A button
  // is clicked when a pointer goes up over the button it went down on; a joystick is dragged
  // from down to up. Touch platforms call pointerCancel after pointerUp (no hover on glass).
  void pointerDown(float x, float y, int pointer = 0);
  void pointerMove(float x, float y, int pointer = 0);
  void pointerUp(float x, float y, int pointer = 0);
  // Ends a pointer without a click (touch cancelled, mouse left the window).
  void pointerCancel(int pointer = 0);

 private:
  struct Target {
    SceneObject* hit = nullptr;
    Button* button = nullptr;
    Joystick* joystick = nullptr;
  };
  struct Pointer {
    bool down = false;
    CompRef<Button> hovered, pressed;
    CompRef<Joystick> joystick;
  };

  Target targetAt(float x, float y);
  void refreshButtonStates(const Pointer& before);
  Pointer* slot(int pointer);

  World& world_;
  Gui gui_;
  std::shared_ptr<Gui*> liveGui_;  // the draw system's way to the Gui; null once this is gone
  std::vector<Canvas*> canvases_;
  std::array<Pointer, kMaxPointers> pointers_;
};

// Creates the UI system for `world` (see UiSystem); keep the result alive while the world runs.
std::unique_ptr<UiSystem> installUi(World& world);

}  // namespace horde
