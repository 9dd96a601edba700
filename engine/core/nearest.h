#pragma once
// Nearest-object search with a remembered result: the prey, flight and ranged-target searches
// all go through this one helper, so that a spatial index can later replace the walk here.
#include <limits>
#include <string_view>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.h"

namespace horde {

// Walks the active objects tagged `tag` in listing order. A candidate that passes `filter`
// (called as filter(SceneObject&) -> bool) replaces `closest` only when its squared distance
// from `from` is strictly smaller than the best seen in this search, so the first listed wins a
// tie. `closest` is not cleared first: when nothing qualifies, an earlier result stays.
// Returns closest.get() (null when it never was set or its object is gone).
template <class Filter>
SceneObject* findNearestRemembered(World& world, std::string_view tag, const glm::vec3& from,
                                   ObjectRef& closest, Filter&& filter) {
  float best = std::numeric_limits<float>::infinity();
  // The filters only read, so the tag list is walked in place (no per-search copy).
  world.visitWithTag(tag, [&](SceneObject& o) {
    const glm::vec3 d = o.transform().position() - from;
    const float dist2 = glm::dot(d, d);
    if (dist2 < best && filter(o)) {
      closest = o.ref();
      best = dist2;
    }
  });
  return closest.get();
}

}  // namespace horde
