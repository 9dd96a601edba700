#pragma once
// A zombie's health bar: drawn in the immediate-mode GUI above the zombie for 3 seconds after
// a hit or a heal, a black background with a fill as long as the share of health left (red for
// the player's horde, green for rivals), sized by the zombie's full health and the screen width.
#include <string>

#include "engine/core/world.h"

namespace horde {

class HPshow : public Component {
 public:
  float HP = 100;            // health shown; the zombie writes it
  bool isPlayer = false;     // picks the fill texture
  float HPAll = 0;           // full health, taken 0.1 s after start; no bar while 0
  bool bloodPlayDO = false;  // the bar is shown
  ObjectRef cameraOBJ;       // the object tagged "MainCamera"
  std::string blood_red;     // fill texture, player's side
  std::string blood_green;   // fill texture, rival side
  std::string blood_black;   // background texture

  void onStart() override;
  void onGui() override;

  // Lowers HP and shows the bar for 3 s; a hit to 0 or below hides it at once.
  void hit(float HPdown);
  // Shows the bar for 3 s (the caller has written the new HP).
  void recover();

  Task waitHP();
  Task waitBloodPlay();

  static void describe(ClassBuilder<HPshow>& b);

 private:
  bool cameraReported_ = false;
};

}  // namespace horde
