#pragma once
// Registers the platform classes: UIData.
#include "engine/core/reflect.h"

namespace horde {

void registerPlatformClasses(ClassRegistry& classes);

}  // namespace horde
