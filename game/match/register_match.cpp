/*
 * Adds the three match components to a class registry, each under the same text as its class name.
 */
#include "game/match/register_match.h"

#include "game/match/btn_lock.h"
#include "game/match/game_manage.h"
#include "game/match/player.h"

namespace horde {

void registerMatchClasses(ClassRegistry& classes) {
  classes.add<gameManage>("gameManage");
  classes.add<player>("player");
  classes.add<btnLock>("btnLock");
}

}  // namespace horde
