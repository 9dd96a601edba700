/*
 * Requests the scene by name on start and declares no fields or operations.
 */
#include "game/platform/page_boot.h"

namespace horde {

void PageBoot::describe(ClassBuilder<PageBoot>& b) {
  (void)b;
}

void PageBoot::onStart() {
  world().loadScene("main");
}

}  // namespace horde
