#pragma once
// The on-screen virtual joystick in turn-and-move mode. In every physics step in which the stick
// is deflected by more than deadZone, it turns `target` to face the stick's direction and moves
// it forward by moveSpeed x deflection length x step time. Directions follow the view: stick up
// is viewCamera's forward laid flat on the ground (world +z without a camera), stick right is
// its right. The deflection comes from the control being dragged (UiSystem pointer events: knob
// offset / radius, at most 1) or else from the world's input (driver, keys, gamepad).
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/ui/ui_types.h"

namespace horde {

class Joystick : public Component {
 public:
  float moveSpeed = 5;
  ObjectRef target;      // the object it drives
  ObjectRef viewCamera;  // optional: directions relative to this camera's yaw
  UnitFloat deadZone = 0.1f;
  // Drag radius in the control's units; 0 uses half the smaller side of its rect.
  float radius = 0;
  ObjectRef knob;  // optional: a RectTransform moved with the deflection

  // The deflection in use now (x right, y up; length at most 1).
  Input::Stick deflection() const;
  bool dragging() const { return dragPointer_ >= 0; }

  // Pointer drag in screen pixels (origin top left), from the UI system.
  void beginDrag(int pointer, float x, float y);
  void drag(int pointer, float x, float y);
  void endDrag(int pointer);

  void onCreated() override;
  void onStep() override;
  void onLateUpdate() override;

  static void describe(ClassBuilder<Joystick>& b);

 private:
  float radiusUnits() const;
  int dragPointer_ = -1;
  Input::Stick drag_;
};

}  // namespace horde
