#include "game/register_game.h"

#include "game/match/register_match.h"
#include "game/platform/register_platform.h"
#include "game/presentation/register_presentation.h"
#include "game/units/register_units.h"
#include "game/world/register_world.h"

namespace horde {

void registerGameClasses(ClassRegistry& classes) {
  registerUnitClasses(classes);
  registerMatchClasses(classes);
  registerPlatformClasses(classes);
  registerWorldClasses(classes);
  registerPresentationClasses(classes);
}

}  // namespace horde
