#pragma once
// Dresses its object in a random skin of the registry (Modules::matStyles) once, before its
// first frame: the skin's property values go into the object's own renderer material, so
// objects that share the material keep theirs. With no skins registered it does nothing.
#include "engine/core/world.h"

namespace horde {

class RandomStyleEnemy : public Component {
 public:
  void onStart() override;

  static void describe(ClassBuilder<RandomStyleEnemy>&) {}
};

}  // namespace horde
