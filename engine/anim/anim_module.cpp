/*
 * Connects the animation module to a game by registering the Animator class and providing a
 * controller library to the world.
 */
#include "engine/anim/anim_module.h"

#include "engine/anim/animator.h"

namespace horde {

void registerAnimClasses(ClassRegistry& classes) {
  classes.add<Animator>("Animator");
}

std::unique_ptr<AnimControllerLibrary> installAnimation(World& world, AssetRoot root) {
  auto library = std::make_unique<AnimControllerLibrary>(std::move(root));
  world.provide<AnimControllerLibrary>(library.get());
  return library;
}

}  // namespace horde
