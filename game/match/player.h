#pragma once
// The player's horde, on the player's marker (named "playerTarget", tagged "Player"): creates the
// first zombies, keeps the live count, spreads the formation points as the horde grows, sets the
// joystick's speed from the saved upgrade and reports the lost match when the count reaches 0.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/joystick.h"

namespace horde {

class player : public Component {
 public:
  std::vector<float> speedLevel;     // move speed per speed upgrade level (built by begin)
  int zombieCount = 0;               // zombies created at the start of the match
  std::string zombieColor;           // skin texture of every zombie of the horde
  ObjectRef targetPoints;            // parent of the formation points; its scale spreads them
  ObjectRef jiantou;                 // arrow, hidden when the horde is lost
  std::vector<ObjectRef> zombieObj;  // zombie kind templates (set by the match before begin)
  CompRef<Joystick> joystick;
  int zombieCountTemp = 0;  // live number of zombies in the horde
  int level = 0;            // saved level limited to the number of kinds

  // Starts the horde: starting size (the extra-zombie bonus lasts one match), kinds allowed by
  // the level, the first zombies, the formation scale and the joystick speed.
  void begin();
  // One zombie of a random allowed kind at the marker (at the nearest point of the navigation
  // mesh when the marker stands off it, e.g. inside a building), counted, not rescaled.
  void createZombie();
  // targetPoints scale = count / 10 + 1 on every axis.
  void scaleCheck();
  // A zombie joined the horde (bitten civilian or taken-over zombie).
  void zombieAdd();
  // A zombie of the horde died; at 0 the arrow goes and the match is lost.
  void zombieDown();
  // One more zombie (the add-zombie skill).
  void addZombie();

  static void describe(ClassBuilder<player>& b);

 private:
  // Where a new zombie stands: the navigation mesh point nearest to the marker.
  glm::vec3 spawnPoint() const;
};

}  // namespace horde
