/*
 * Adds UIData to the class registry under its own name.
 */
#include "game/platform/register_platform.h"

#include "game/platform/ui_data.h"

namespace horde {

void registerPlatformClasses(ClassRegistry& classes) {
  classes.add<UIData>("UIData");
}

}  // namespace horde
