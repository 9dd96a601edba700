#pragma once
// Spatial index of the objects of one tag: uniform grids over the x-z plane, kept exact under
// moves, for the nearest-object searches. A search gives the same object as walking the tag list
// (smallest squared distance, the lower creation serial on a tie: tag lists are in that order).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "engine/core/handle.h"
#include "engine/core/scene_object.h"

namespace horde {

class TagGrid {
 public:
  // Where an object keeps the group it belongs to (a horde, say), or null for none. The field
  // lives in a component, so it lasts as long as the object.
  using GroupField = const ObjectRef* (*)(const SceneObject&);
  // A group a search's filter rejects wholesale: every object whose group field holds `group`.
  // `epoch` changes whenever group fields may have been written unannounced (a step begins).
  struct Exclusion {
    GroupField field;
    ObjectRef group;
    uint64_t epoch;
  };

  TagGrid();
  TagGrid(const TagGrid&) = delete;
  TagGrid& operator=(const TagGrid&) = delete;

  // Room for `n` objects, for a grid made over a whole tag list at once.
  void reserve(size_t n);
  // Room for `more` objects past the entries the grid holds now.
  void roomFor(size_t more) {
    if (entries_.capacity() < entries_.size() + more) reserve(entries_.size() + more);
  }
  // The object now carries this grid's tag / no longer does (or goes away).
  void add(SceneObject& o);
  void remove(SceneObject& o);
  // The object's local position or parent changed. A root object that stays near where the
  // last rebuild filed it keeps its cell (searches allow for the drift); otherwise it is checked
  // at its live position in every search until the next rebuild.
  void moved(uint32_t entry, const glm::vec3& localPosition, bool root) {
    Entry& e = entries_[entry];
    e.position = localPosition;
    e.root = root;
    if (e.dirty) return;
    Cells& c = cells_[e.cells];
    if (root && std::fabs(localPosition.x - e.anchorX) <= c.drift &&
        std::fabs(localPosition.z - e.anchorZ) <= c.drift) {
      items_[e.item].position = localPosition;
      return;
    }
    markDirty(entry);
  }
  // The object's group field was written: it leaves its group's cells until the next rebuild.
  void regrouped(uint32_t entry) {
    if (!entries_[entry].dirty) markDirty(entry);
  }
  size_t size() const { return entries_.size() - removed_; }

  // The active, not destroying object nearest to `from` that passes `filter`, or null. Only
  // objects whose squared distance is a finite number can be chosen, as in the list walk. With
  // an exclusion, the filter must reject every object of the excluded group; the grid then
  // skips that group's cells.
  template <class Filter>
  SceneObject* nearest(const glm::vec3& from, Filter& filter, const Exclusion* exclude = nullptr);

 private:
  struct Entry {
    SceneObject* object;  // null once removed (until the next rebuild compacts)
    uint64_t id;
    glm::vec3 position;           // the object's local position: its world one when `root`
    float anchorX, anchorZ;       // where the last rebuild filed it
    const ObjectRef* groupField;  // found at a rebuild; null: no group
    uint32_t item;                // its item in items_, within cells_[cells]'s range
    uint16_t cells;
    bool root;
    bool dirty;  // not in the cells, or filed there at an older position or group
  };
  struct Item {
    glm::vec3 position;  // the live position while the entry is clean
    uint32_t entry;
  };
  // One grid of the entries of one group. Its cells and items are ranges of the shared lists,
  // which keep their room however the groups are numbered from one rebuild to the next.
  struct Cells {
    ObjectRef group;
    bool grouped = false;  // false: the objects without a group field
    // Items of cell k: items_[cellStarts_[cellBase + k] .. cellStarts_[cellBase + k + 1]).
    uint32_t cellBase = 0;
    uint32_t itemCount = 0;
    double originX = 0, originZ = 0, cell = 1, inverseCell = 1;
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;  // where the items were filed
    double slack = 0;  // how far a filed item may lie outside its cell through rounding
    float drift = 0;   // how far a clean entry may move from where it was filed
    int nx = 0, nz = 0;
    int cellX(float x) const;
    int cellZ(float z) const;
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
  void markDirty(uint32_t entry) {
    entries_[entry].dirty = true;
    dirty_.push_back(entry);
  }
  void rebuild();
  void setGrouping(GroupField field);
  void checkGroups(uint64_t epoch);
  void build(Cells& c, uint16_t index, std::span<const uint32_t> members, uint32_t firstItem);
  template <class Filter>
  void search(const Cells& c, const glm::vec3& from, Best& best, Filter& filter) const;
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
  // The nearest a point of the box [minX, maxX] x [minZ, maxZ], grown by the drift, may be.
  double boxDistance(const Cells& c, const glm::vec3& from) const {
    const double dx = std::max({c.minX - c.drift - from.x, from.x - (c.maxX + c.drift), 0.0});
    const double dz = std::max({c.minZ - c.drift - from.z, from.z - (c.maxZ + c.drift), 0.0});
    return std::sqrt(dx * dx + dz * dz) - c.slack;
  }
  static bool below(double lower, const Best& best) {
    // The float squared distance may round below the true one by a few parts in 10^7.
    return !best.object || lower <= 0 || lower * lower * (1 - 1e-5) <= double(best.dist2);
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> dirty_;  // entries to check at their live position in every search
  size_t removed_ = 0;
  size_t looseAtBuild_ = 0;  // entries that stay out of the cells (children, far away)
  bool built_ = false;
  GroupField groupField_ = nullptr;
  // The step whose unannounced group writes were last looked for (none yet: no step has it).
  uint64_t checkedEpoch_ = std::numeric_limits<uint64_t>::max();
  std::vector<Cells> cells_;  // one per group; the first holds the objects without one
  std::vector<uint32_t> cellStarts_;
  std::vector<Item> items_;
  // At a rebuild: each entry's group (kLoose: not filed), and the filed entries by group.
  std::vector<uint16_t> groupOf_;
  std::vector<uint32_t> members_;
  std::vector<uint32_t> memberStart_;  // group g's entries: members_[start[g] .. start[g + 1])
  std::vector<ObjectRef> groupKeys_;   // the groups met at a rebuild
  std::vector<std::pair<double, uint32_t>> order_;  // the groups by distance, per search
};

template <class Filter>
void TagGrid::search(const Cells& c, const glm::vec3& from, Best& best, Filter& filter) const {
  // Rings of cells around the one under `from` (clamped into the grid), until every cell left
  // lies farther than the best found. An item may lie up to the drift outside its cell.
  const int sx = c.cellX(from.x), sz = c.cellZ(from.z);
  for (int r = 0;; ++r) {
    const int x0 = sx - r, x1 = sx + r, z0 = sz - r, z1 = sz + r;
    for (int z = std::max(z0, 0); z <= std::min(z1, c.nz - 1); ++z) {
      const bool edgeRow = z == z0 || z == z1;
      for (int x = std::max(x0, 0); x <= std::min(x1, c.nx - 1); ++x) {
        if (!edgeRow && x != x0 && x != x1) {
          x = x1 - 1;  // the inside of the ring was searched before
          continue;
        }
        const size_t k =
            static_cast<size_t>(z) * static_cast<size_t>(c.nx) + static_cast<size_t>(x);
        const uint32_t* start = &cellStarts_[c.cellBase + k];
        for (uint32_t i = start[0]; i < start[1]; ++i) {
          const Item& it = items_[i];
          const Entry& en = entries_[it.entry];
          if (!en.dirty && en.object) consider(best, en.object, it.position, from, filter);
        }
      }
    }
    // The nearest any unsearched cell can be, along x or z.
    double lower = std::numeric_limits<double>::infinity();
    if (x0 > 0) lower = std::min(lower, from.x - (c.originX + double(x0) * c.cell));
    if (x1 < c.nx - 1) lower = std::min(lower, (c.originX + double(x1 + 1) * c.cell) - from.x);
    if (z0 > 0) lower = std::min(lower, from.z - (c.originZ + double(z0) * c.cell));
    if (z1 < c.nz - 1) lower = std::min(lower, (c.originZ + double(z1 + 1) * c.cell) - from.z);
    if (lower == std::numeric_limits<double>::infinity()) break;  // the whole grid is searched
    if (!below(lower - c.drift - c.slack, best)) break;
  }
}

template <class Filter>
SceneObject* TagGrid::nearest(const glm::vec3& from, Filter& filter, const Exclusion* exclude) {
  // A non-finite origin gives no finite distance: nothing can be chosen.
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(from.z)) return nullptr;
  if (exclude) {
    setGrouping(exclude->field);
    checkGroups(exclude->epoch);
  }
  if (stale()) rebuild();
  Best best;
  for (uint32_t e : dirty_) {
    const Entry& en = entries_[e];
    if (!en.object) continue;
    // The live group field, when it holds the excluded group, rejects as the filter would.
    if (exclude && en.groupField && *en.groupField == exclude->group) continue;
    consider(best, en.object, en.root ? en.position : en.object->transform().position(), from,
             filter);
  }
  // The groups' grids nearest first, each skipped once it lies farther than the best found.
  order_.clear();
  for (uint32_t g = 0; g < cells_.size(); ++g) {
    const Cells& c = cells_[g];
    if (c.itemCount == 0 || (exclude && c.grouped && c.group == exclude->group)) continue;
    order_.emplace_back(boxDistance(c, from), g);
  }
  if (order_.size() > 1) std::sort(order_.begin(), order_.end());
  for (const auto& [lower, g] : order_) {
    if (!below(lower, best)) break;
    search(cells_[g], from, best, filter);
  }
  return best.object;
}

}  // namespace horde
