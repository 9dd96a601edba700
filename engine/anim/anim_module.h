#pragma once
// Wiring of the animation module into a game: its component classes and its service.
#include <memory>

#include "engine/anim/anim_library.h"
#include "engine/core/world.h"

namespace horde {

// Registers `Animator`.
void registerAnimClasses(ClassRegistry& classes);

// Makes a controller library over `root` and provides it to the world. The caller keeps it
// alive longer than the world, and registers the game's state behaviour classes in
// `behaviours()` before the first scene loads.
std::unique_ptr<AnimControllerLibrary> installAnimation(World& world, AssetRoot root);

}  // namespace horde
