/*
 * Picks one registered skin at random on start and copies its properties into the renderer's
 * material, leaving the registry unchanged.
 */
#include "game/menu/random_style_enemy.h"

#include "engine/render/mesh_renderer.h"
#include "game/menu/modules.h"

namespace horde {

void RandomStyleEnemy::onStart() {
  const auto& skins = Modules::matStyles;
  if (!skins || skins->empty()) return;
  // The pick is used as an index, so this relies on range leaving out its upper bound; the check
  // above ensures there is at least one skin.
  const int pick = world().random().range(0, static_cast<int>(skins->size()));
  MeshRenderer* renderer = object().getComponent<MeshRenderer>();
  if (!renderer) {
    world().log().error("RandomStyleEnemy on '" + object().path() +
                        "': no MeshRenderer; the skin is not applied");
    return;
  }
  renderer->material().copyPropertiesFrom((*skins)[static_cast<size_t>(pick)]);
}

}  // namespace horde
