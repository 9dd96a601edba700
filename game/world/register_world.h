#pragma once
// Registers the rival, civilian and spawner components: `enemy`, `people`, `create`.
#include "engine/core/reflect.h"

namespace horde {

void registerWorldClasses(ClassRegistry& classes);

}  // namespace horde
