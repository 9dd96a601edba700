#pragma once
#include "engine/core/reflect.h"

namespace horde {

// Registers the scenery walkers `HumanController` and `VehicleController`.
void registerWalkerClasses(ClassRegistry& classes);

}  // namespace horde
