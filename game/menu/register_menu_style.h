#pragma once
#include "engine/core/reflect.h"

namespace horde {

// Registers the skin pieces: `Modules`, `StyleInfo` and `RandomStyleEnemy`.
void registerMenuStyleClasses(ClassRegistry& classes);

}  // namespace horde
