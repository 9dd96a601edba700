/*
 * Binds the presentation types to the string names the registries know them by. Components go into
 * the class registry; the animation-state behaviour goes into a separate one, through its own
 * function.
 */
#include "game/presentation/register_presentation.h"

#include "game/presentation/exist_time.h"
#include "game/presentation/hp_show.h"
#include "game/presentation/name.h"
#include "game/presentation/sound.h"
#include "game/presentation/sound_resources.h"

namespace horde {

void registerPresentationClasses(ClassRegistry& classes) {
  classes.add<HPshow>("HPshow");
  classes.add<name>("name");
  classes.add<soundResources>("soundResources");
  classes.add<existTime>("existTime");
}

void registerPresentationBehaviours(AnimBehaviourRegistry& behaviours) {
  behaviours.add<sound>("sound");
}

}  // namespace horde
