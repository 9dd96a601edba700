/*
 * Passes one class registry through the registration functions of the game's parts, so a world
 * needs a single call to know their components. The animation behaviour `sound` is not included:
 * registerPresentationBehaviours puts it into a different registry.
 */
#include "game/register_game.h"

#include "game/match/register_match.h"
#include "game/menu/register_menu.h"
#include "game/menu/register_menu_style.h"
#include "game/platform/register_platform.h"
#include "game/presentation/register_presentation.h"
#include "game/presentation/register_view.h"
#include "game/units/register_units.h"
#include "game/world/register_walkers.h"
#include "game/world/register_world.h"

namespace horde {

void registerGameClasses(ClassRegistry& classes) {
  registerUnitClasses(classes);
  registerMatchClasses(classes);
  registerPlatformClasses(classes);
  registerWorldClasses(classes);
  registerPresentationClasses(classes);
  registerMenuClasses(classes);
  registerWalkerClasses(classes);
  registerViewClasses(classes);
  registerMenuStyleClasses(classes);
}

}  // namespace horde
