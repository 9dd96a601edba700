#pragma once
// Registers the match classes: gameManage, player, btnLock.
#include "engine/core/reflect.h"

namespace horde {

void registerMatchClasses(ClassRegistry& classes);

}  // namespace horde
