#pragma once
// A demonstration pilot for screenshots and recordings (`--demo`): it taps away the first
// hints, steers the player's horde to the nearest civilian and, when none is left near, to the
// nearest rival leader. Only the input a player has (the joystick, taps) is used; the scene's
// own follow camera keeps the horde in view.
#include "engine/core/world.h"

namespace horde {

class DemoPilot {
 public:
  explicit DemoPilot(World& world) : world_(world) {}
  // Before each frame.
  void beforeFrame();

 private:
  World& world_;
  int frames_ = 0;
};

}  // namespace horde
