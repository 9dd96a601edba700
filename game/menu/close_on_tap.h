#pragma once
// Closes a panel when it is tapped: the panel's full-screen button calls btnClose. Used by the
// menu's no-money notice, which the shop only ever shows.
#include "engine/core/world.h"

namespace horde {

class closeOnTap : public Component {
 public:
  ObjectRef panel;  // the object to hide; its own object when not set

  void btnClose();

  static void describe(ClassBuilder<closeOnTap>& b);
};

}  // namespace horde
