/*
 * Defines the menu offer's instance pointer, null until a MainAD is created.
 */
#include "game/platform/main_ad.h"

namespace horde {

MainAD* MainAD::_Instance = nullptr;

}  // namespace horde
