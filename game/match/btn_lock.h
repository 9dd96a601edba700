#pragma once
// The cooldown overlay of one skill button: an image over the button that fills when the skill
// is used and drains to empty over the cooldown, after which the skill is ready again.
//
// Wiring in a scene: the skill button names gameManage.btnRecover (or btnAddZombie) as its
// handler with no argument, and the btnLock sits on the button's object or below it. At start
// the overlay takes that handler over, so a click calls the skill with this overlay (a button's
// argument is text and cannot name an object). Tests and the driver call the skill operations
// directly with the overlay's object ({"id": N}).
#include <string>

#include "engine/core/world.h"
#include "engine/ui/image.h"

namespace horde {

class gameManage;

class btnLock : public Component {
 public:
  CompRef<Image> lockShow;  // the overlay; fill 0 (empty) to 1 (full)
  float CD = 0;             // cooldown in seconds of the skill last started here
  std::string btnName;      // "btnRecover" or "btnAddZombie"
  bool coolingDown = false;
  CompRef<gameManage> gm;  // found by tag at start

  // Fills the overlay and starts the drain.
  void begin();

  void onStart() override;
  void onStep() override;

  static void describe(ClassBuilder<btnLock>& b);

 private:
  void adoptButton();
  bool badCdReported_ = false;
};

}  // namespace horde
