#pragma once
// Advertisement buttons: BtnAD asks the host for an advertisement while the ad switch is on;
// PasueBtnAD (the pause button) asks whatever the switch says.
#include "engine/core/world.h"

namespace horde {

class EnableAD : public Component {
 public:
  void BtnAD();
  void PasueBtnAD();

  static void describe(ClassBuilder<EnableAD>& b);
};

}  // namespace horde
