#pragma once
// The civilian spawner: adds one civilian, of a template drawn uniformly, at a spawn point drawn
// uniformly, at intervals of createCD ± a third, for as long as it exists. It keeps no count.
#include <vector>

#include "engine/core/world.h"

namespace horde {

class create : public Component {
 public:
  float createCD = 0;                        // mean interval between two civilians
  std::vector<ObjectRef> people;             // civilian templates
  double timeTemp = 0;                       // next civilian after this time
  std::vector<ObjectRef> createPeoplePoint;  // spawn points, collected at start
  ObjectRef createPoint;                     // the spawn point used last

  void onStart() override;
  void onStep() override;

  static void describe(ClassBuilder<create>& b);
};

}  // namespace horde
