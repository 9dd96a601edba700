#include "game/presentation/sound.h"

#include "engine/anim/animator.h"
#include "game/presentation/sound_resources.h"

namespace horde {

void sound::onStateEnter(Animator& animator, std::string_view state) {
  World& w = animator.world();
  // Drawn on every entry, so the random sequence does not depend on the scene.
  const int r = w.random().range(0, 100);
  SceneObject* gm = w.findFirstWithTag("gameManage");
  soundResources* player = gm ? gm->getComponent<soundResources>() : nullptr;
  if (!player) {
    w.log().error("sound on '" + animator.object().path() + "' state '" + std::string(state) +
                  "': no soundResources on an object tagged gameManage; '" + str + "' not played");
    return;
  }
  if (gl > static_cast<float>(r)) player->play(str);
}

void sound::describe(BehaviourBuilder<sound>& b) {
  b.field("str", &sound::str).field("gl", &sound::gl);
}

}  // namespace horde
