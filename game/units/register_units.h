#pragma once
// Registers the zombie unit classes (zombie, atk, bullet) with a world's class registry.
#include "engine/core/reflect.h"

namespace horde {

void registerUnitClasses(ClassRegistry& classes);

}  // namespace horde
