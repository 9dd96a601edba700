/*
 * Adds the four skin classes under explicit strings, so renaming a C++ type does not by itself
 * change the name it is registered under.
 */
#include "game/menu/register_menu_style.h"

#include "game/menu/modules.h"
#include "game/menu/random_style_enemy.h"
#include "game/menu/style_info.h"
#include "game/menu/style_shop.h"

namespace horde {

void registerMenuStyleClasses(ClassRegistry& classes) {
  classes.add<Modules>("Modules");
  classes.add<StyleInfo>("StyleInfo");
  classes.add<RandomStyleEnemy>("RandomStyleEnemy");
  classes.add<styleShop>("styleShop");
}

}  // namespace horde
