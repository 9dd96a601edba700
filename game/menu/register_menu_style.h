#pragma once
#include "engine/core/reflect.h"

namespace horde {

// Registers the skin pieces: `Modules`, `StyleInfo`, `RandomStyleEnemy` and the menu's skin
// row `styleShop`.
void registerMenuStyleClasses(ClassRegistry& classes);

}  // namespace horde
