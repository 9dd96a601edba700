/*
 * Hands the registry eight classes, each under the spelling of its C++ name, including the
 * lower-case first letters of mainManage and closeOnTap. The skin classes are added separately by
 * registerMenuStyleClasses.
 */
#include "game/menu/register_menu.h"

#include "game/menu/close_on_tap.h"
#include "game/menu/main_manage.h"
#include "game/platform/enable_ad.h"
#include "game/platform/game_ad.h"
#include "game/platform/main_ad.h"
#include "game/platform/page_boot.h"
#include "game/platform/start_game.h"
#include "game/platform/vireo_ad.h"

namespace horde {

void registerMenuClasses(ClassRegistry& classes) {
  classes.add<mainManage>("mainManage");
  classes.add<closeOnTap>("closeOnTap");
  classes.add<MainAD>("MainAD");
  classes.add<GameAD>("GameAD");
  classes.add<VireoAD>("VireoAD");
  classes.add<EnableAD>("EnableAD");
  classes.add<StartGame>("StartGame");
  classes.add<PageBoot>("PageBoot");
}

}  // namespace horde
