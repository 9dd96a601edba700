/*
 * Defines the match offer's instance pointer, null until a GameAD is created.
 */
#include "game/platform/game_ad.h"

namespace horde {

GameAD* GameAD::_Instance = nullptr;

}  // namespace horde
