#include "game/register_game.h"

namespace horde {

void registerGameClasses(ClassRegistry& classes) {
  // The game's components join here as they are written.
  (void)classes;
}

}  // namespace horde
