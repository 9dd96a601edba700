#pragma once
// Spatial index of the objects of one tag: a uniform grid over the x-z plane, kept exact under
// moves, for the nearest-object searches. A search gives the same object as walking the tag list
// (smallest squared distance, the lower creation serial on a tie: tag lists are in that order).
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/scene_object.h"

namespace horde {

class TagGrid {
 public:
  TagGrid() = default;
  TagGrid(const TagGrid&) = delete;
  TagGrid& operator=(const TagGrid&) = delete;

  // The object now carries this grid's tag / no longer does (or goes away).
  void add(SceneObject& o);
  void remove(SceneObject& o);
  // The object's local position or parent changed: the entry keeps the new values, so that a
  // rebuild reads this table alone (not every object).
  void moved(uint32_t entry, const glm::vec3& localPosition, bool root) {
    Entry& e = entries_[entry];
    e.position = localPosition;
    e.root = root;
    if (e.dirty) return;
    e.dirty = true;
    dirty_.push_back(entry);
  }
  size_t size() const { return entries_.size() - removed_; }

  // The active, not destroying object nearest to `from` that passes `filter`, or null. Only
  // objects whose squared distance is a finite number can be chosen, as in the list walk.
  template <class Filter>
  SceneObject* nearest(const glm::vec3& from, Filter& filter);

 private:
  struct Entry {
    SceneObject* object;  // null once removed (until the next rebuild compacts)
    uint64_t id;
    glm::vec3 position;  // the object's local position: its world one when `root`
    bool root;
    bool dirty;  // not in the cells, or placed there at an older position
  };
  struct Item {
    glm::vec3 position;  // where the object stood at the rebuild
    uint32_t entry;
  };
  struct Best {
    float dist2 = std::numeric_limits<float>::infinity();
    uint64_t id = 0;
    SceneObject* object = nullptr;
  };

  bool stale() const {
    const size_t n = size();
    return !built_ || dirty_.size() > looseAtBuild_ + 32 + n / 8 || removed_ > 32 + n / 4;
  }
  void rebuild();
  int cellX(float x) const;
  int cellZ(float z) const;
  template <class Filter>
  void consider(Best& best, SceneObject* o, const glm::vec3& p, const glm::vec3& from,
                Filter& filter) const {
    const glm::vec3 d = p - from;
    const float dist2 = glm::dot(d, d);
    // The list walk keeps the first listed of equals; entries here come in any order.
    if (!(dist2 < best.dist2 || (best.object && dist2 == best.dist2 && o->id() < best.id))) return;
    if (!o->activeInHierarchy() || o->destroying() || !filter(*o)) return;
    best = {dist2, o->id(), o};
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> dirty_;  // entries to check at their live position in every search
  size_t removed_ = 0;
  size_t looseAtBuild_ = 0;  // entries that stay out of the cells (children, far away)
  bool built_ = false;
  // The cells, row by row (z major): items of cell c are items_[cellStart_[c] .. [c + 1]).
  std::vector<uint32_t> cellStart_;
  std::vector<Item> items_;
  double originX_ = 0, originZ_ = 0, cell_ = 1, inverseCell_ = 1;
  double slack_ = 0;  // how far a placed item may lie outside its cell through rounding
  int nx_ = 0, nz_ = 0;
};

template <class Filter>
SceneObject* TagGrid::nearest(const glm::vec3& from, Filter& filter) {
  // A non-finite origin gives no finite distance: nothing can be chosen.
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.z)) return nullptr;
  if (stale()) rebuild();
  Best best;
  for (uint32_t e : dirty_) {
    const Entry& en = entries_[e];
    if (!en.object) continue;
    consider(best, en.object, en.root ? en.position : en.object->transform().position(), from,
             filter);
  }
  if (items_.empty()) return best.object;

  // Rings of cells around the one under `from` (clamped into the grid), until every cell left
  // lies farther than the best found.
  const int sx = cellX(from.x), sz = cellZ(from.z);
  for (int r = 0;; ++r) {
    const int x0 = sx - r, x1 = sx + r, z0 = sz - r, z1 = sz + r;
    for (int z = std::max(z0, 0); z <= std::min(z1, nz_ - 1); ++z) {
      const bool edgeRow = z == z0 || z == z1;
      for (int x = std::max(x0, 0); x <= std::min(x1, nx_ - 1); ++x) {
        if (!edgeRow && x != x0 && x != x1) {
          x = x1 - 1;  // the inside of the ring was searched before
          continue;
        }
        const size_t c = static_cast<size_t>(z) * static_cast<size_t>(nx_) + static_cast<size_t>(x);
        for (uint32_t i = cellStart_[c]; i < cellStart_[c + 1]; ++i) {
          const Item& it = items_[i];
          const Entry& en = entries_[it.entry];
          if (!en.dirty && en.object) consider(best, en.object, it.position, from, filter);
        }
      }
    }
    // The nearest any unsearched cell can be, along x or z.
    double lower = std::numeric_limits<double>::infinity();
    if (x0 > 0) lower = std::min(lower, from.x - (originX_ + double(x0) * cell_));
    if (x1 < nx_ - 1) lower = std::min(lower, (originX_ + double(x1 + 1) * cell_) - from.x);
    if (z0 > 0) lower = std::min(lower, from.z - (originZ_ + double(z0) * cell_));
    if (z1 < nz_ - 1) lower = std::min(lower, (originZ_ + double(z1 + 1) * cell_) - from.z);
    if (lower == std::numeric_limits<double>::infinity()) break;  // the whole grid is searched
    lower -= slack_;
    // The float squared distance may round below the true one by a few parts in 10^7.
    if (best.object && lower > 0 && lower * lower * (1 - 1e-5) > double(best.dist2)) break;
  }
  return best.object;
}

}  // namespace horde
