#pragma once
// A scenery vehicle: walks its path (see PathWalker) at `speedMove`, turning at 100 degrees per
// second; a speed of 0 parks it. No animation.
#include "game/world/path_walker.h"

namespace horde {

class VehicleController : public PathWalker {
 public:
  void onCreated() override;

  // Back at the start, heading for the first point.
  void ResetVehicle();
  // Stops for good.
  void Die() { isDeath = true; }

  static void describe(ClassBuilder<VehicleController>& b);

 protected:
  bool standsStill() const override { return speedMove == 0; }
  float turnDegreesPerSecond() const override { return 100; }
};

}  // namespace horde
