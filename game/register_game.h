#pragma once
// Registers the game's own component classes with a world's class registry.
#include "engine/core/reflect.h"

namespace horde {

void registerGameClasses(ClassRegistry& classes);

}  // namespace horde
