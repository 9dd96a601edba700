#pragma once
// A rival horde's leader object. It creates the rival's starting zombies, roams between walk
// points, charges the player's marker or nearby prey for a few seconds at a time, grows with
// its live zombie count and, when the last zombie is gone, reports the defeat to the match,
// removes its labels and, 3 seconds later, itself.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace horde {

class enemy final : public Component {
 public:
  int zombieCount = 0;  // zombies to create at start (2 at level 1)
  int level = 0;        // clamped to the number of kinds at start
  float speed = 0;      // forward speed, units per second
  float turnCD = 0;     // mean interval between walk-point picks
  double timeTemp_turn = 0;
  float checkCD = 0;                 // mean interval between prey checks
  float checkDist = 0;               // bound of the prey search, a squared length
  float checkPlayerDist = 0;         // the marker is charged below this distance
  std::vector<ObjectRef> zombieObj;  // the match's zombie kinds, in order
  std::string zombieColor;           // texture given to every zombie body of this rival
  std::string nameText;              // display name (rich text)
  ObjectRef nameInUI;                // entry in the on-screen list of names; may be absent
  double timeTemp_check = 0;
  PooledVector<ObjectRef> enemyWalkPoint;  // collected once, 1 s after start
  ObjectRef target;                        // current steering goal
  bool fireDO = false;                     // chasing
  int zombieCountTemp = 0;                 // live zombies
  bool beginDO = false;                    // the start delay has passed
  ObjectRef nameObj;                       // the name label
  ObjectRef closest;                       // latest successful prey search

  void onStart() override;
  void onStep() override;

  // One more live zombie / one fewer; the call that leaves the count at 0 or below starts the
  // defeat (reported once).
  void zombieAdd();
  void zombieDown();
  // Nearest active object tagged `str` within checkDist (squared) of the leader, not the leader
  // itself; returns the remembered `closest` (null if it no longer exists).
  SceneObject* FindClosester(std::string str);
  // Uniform scale (count / 10) + 1.
  void scaleCheck();

  Task waitBegin();
  Task waitFireOver(int timeCount);
  Task waitDestroy();

  static void describe(ClassBuilder<enemy>& b);

 private:
  void createZombies();
  void roam(double now);
  void preyCheck(double now);
  void chase(SceneObject& prey, int seconds);
  void move();
  double jittered(float mean);

  bool defeated_ = false;
};

}  // namespace horde
