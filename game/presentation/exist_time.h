#pragma once
// Removes its scene object eTime seconds of game time after the object's first frame.
#include "engine/core/world.h"

namespace horde {

class existTime : public Component {
 public:
  float eTime = 2;  // lifetime in seconds

  void onStart() override;

  static void describe(ClassBuilder<existTime>& b);
};

}  // namespace horde
