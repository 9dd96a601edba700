/*
 * Adds three view components to the class registry passed in, each under a string equal to its
 * type name.
 */
#include "game/presentation/register_view.h"

#include "game/presentation/camera_ray.h"
#include "game/presentation/mini_map_controller.h"
#include "game/presentation/smooth_follow.h"

namespace horde {

void registerViewClasses(ClassRegistry& classes) {
  classes.add<smoothFollow>("smoothFollow");
  classes.add<cameraRay>("cameraRay");
  classes.add<MiniMapController>("MiniMapController");
}

}  // namespace horde
