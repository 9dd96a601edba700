#pragma once
// Nearest-object search with a remembered result: the prey, flight and ranged-target searches
// all go through this one helper. It asks the tag's grid, or walks the tag list (the world's
// NearestSearch setting chooses; both give the same object).
#include <chrono>
#include <limits>
#include <string_view>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/nearest_index.h"
#include "engine/core/world.h"

namespace horde {

// The walk of the whole tag list: the first listed of the nearest objects passing `filter`.
template <class Filter>
SceneObject* scanNearest(World& world, std::string_view tag, const glm::vec3& from,
                         Filter& filter) {
  float best = std::numeric_limits<float>::infinity();
  SceneObject* found = nullptr;
  // The filters only read, so the tag list is walked in place (no per-search copy).
  world.visitWithTag(tag, [&](SceneObject& o) {
    const glm::vec3 d = o.transform().position() - from;
    const float dist2 = glm::dot(d, d);
    if (dist2 < best && filter(o)) {
      found = &o;
      best = dist2;
    }
  });
  return found;
}

// The nearest object for findNearestRemembered, found the way the world's setting says.
template <class Filter>
SceneObject* findNearestIn(World& world, std::string_view tag, const glm::vec3& from,
                           Filter& filter, const TagGrid::Exclusion* exclude) {
  SceneObject* found = nullptr;
  const NearestSearch mode = world.nearestSearch();
  if (mode == NearestSearch::Scan) {
    found = scanNearest(world, tag, from, filter);
  } else if (TagGrid* grid = world.nearestGrid(tag)) {
    found = grid->nearest(from, filter, exclude);
    if (mode == NearestSearch::Checked) {
      SceneObject* scanned = scanNearest(world, tag, from, filter);
      world.noteNearestCheck(tag, from, scanned, found);
      found = scanned;
    }
  } else {
    found = scanNearest(world, tag, from, filter);
  }
  return found;
}

// Walks the active objects tagged `tag` in listing order. A candidate that passes `filter`
// (called as filter(SceneObject&) -> bool, and must only read) replaces `closest` only when its
// squared distance from `from` is strictly smaller than the best seen in this search, so the
// first listed wins a tie. `closest` is not cleared first: when nothing qualifies, an earlier
// result stays. Returns closest.get() (null when it never was set or its object is gone).
template <class Filter>
SceneObject* findNearestRemembered(World& world, std::string_view tag, const glm::vec3& from,
                                   ObjectRef& closest, Filter&& filter,
                                   const TagGrid::Exclusion* exclude = nullptr) {
  NearestStats& stats = world.nearestStats();
  ++stats.searches;
  SceneObject* found;
  if (world.nearestTiming()) {
    const auto start = std::chrono::steady_clock::now();
    found = findNearestIn(world, tag, from, filter, exclude);
    stats.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } else {
    found = findNearestIn(world, tag, from, filter, exclude);
  }
  if (found) closest = found->ref();
  return closest.get();
}

// The same search, with a filter that rejects every object whose group field (`field`) holds
// `group`: the grid skips that group's objects without asking the filter. Code that writes a
// group field during a step calls World::nearestRegrouped on the object; writes made between
// steps (the driver, files) are found by the first such search of the next step.
template <class Filter>
SceneObject* findNearestOutside(World& world, std::string_view tag, const glm::vec3& from,
                                ObjectRef& closest, TagGrid::GroupField field,
                                const ObjectRef& group, Filter&& filter) {
  const TagGrid::Exclusion exclude{field, group, world.stepCount()};
  return findNearestRemembered(world, tag, from, closest, filter, &exclude);
}

}  // namespace horde
