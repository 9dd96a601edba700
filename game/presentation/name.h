#pragma once
// A floating name label (3D text on the child "nameText") that follows its parent object every
// physics step, shows `nameText` in a palette colour drawn once, and removes itself once the
// parent is gone.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace horde {

class name : public Component {
 public:
  ObjectRef parentObj;           // the followed object
  std::vector<Color> colorList;  // the palette
  std::string nameText;          // text to show (rich text)

  void onStart() override;
  void onStep() override;

  static void describe(ClassBuilder<name>& b);
};

}  // namespace horde
