#pragma once
// The ranged kind's projectile: turns once toward its aimed zombie, flies straight, and damages
// the first enemy zombie it enters.
#include "engine/core/world.h"

namespace horde {

class bullet : public Component {
 public:
  ObjectRef target;     // shooter's horde: passed through, credited with hits
  ObjectRef targetAtk;  // the zombie aimed at
  float speed = 0;      // units per second
  float atkCount = 0;   // damage of a hit

  void onStart() override;
  void onUpdate() override;
  void onTriggerEnter(Component& otherCollider) override;

  static void describe(ClassBuilder<bullet>& b);

 private:
  bool spent_ = false;  // hit someone already; its removal waits for the end of the frame
};

}  // namespace horde
