#pragma once
#include "engine/core/reflect.h"

namespace horde {

// Registers the view components: `smoothFollow`, `cameraRay` and `MiniMapController`.
void registerViewClasses(ClassRegistry& classes);

}  // namespace horde
