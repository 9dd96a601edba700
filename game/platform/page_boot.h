#pragma once
// The minimal boot: goes straight to the menu scene "main", without a loading screen.
#include "engine/core/world.h"

namespace horde {

class PageBoot : public Component {
 public:
  void onStart() override;

  static void describe(ClassBuilder<PageBoot>& b);
};

}  // namespace horde
