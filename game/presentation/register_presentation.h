#pragma once
// Registers the presentation components (`HPshow`, `name`, `soundResources`, `existTime`) and
// the animation-state behaviour `sound`.
#include "engine/anim/state_behaviour.h"
#include "engine/core/reflect.h"

namespace horde {

void registerPresentationClasses(ClassRegistry& classes);
// Register before the first animation controller is loaded.
void registerPresentationBehaviours(AnimBehaviourRegistry& behaviours);

}  // namespace horde
