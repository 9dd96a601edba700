#include "engine/core/nearest_index.h"

#include <cassert>

namespace horde {

namespace {

constexpr int kMaxCells = 256;     // per axis
constexpr float kFar = 1e6f;       // objects farther out stay out of the cells
constexpr size_t kPerCell = 2;     // objects per cell the grid aims at
constexpr size_t kMaxGroups = 32;  // objects of further groups share the ungrouped cells
constexpr uint16_t kLoose = std::numeric_limits<uint16_t>::max();  // not filed in any cells
// How far a filed object may move, in cells, before it leaves its cell: most moves of a step
// then only update the item, at the price of searching the drift around each ring.
constexpr double kDriftCells = 0.5;

bool placeable(bool root, const glm::vec3& p) {
  // A child's position follows its parent's moves, which the grid does not see.
  return root && std::fabs(p.x) <= kFar && std::fabs(p.z) <= kFar && std::isfinite(p.y);
}

// Room for `n` and half as much again: the cell lists follow a growing horde, and a list that
// grew to the exact count would be reallocated at the next rebuild.
template <class V>
void reserveFor(V& v, size_t n) {
  if (v.capacity() < n) v.reserve(n + n / 2);
}

}  // namespace

TagGrid::TagGrid() {
  // The group lists are small and bounded: their room is taken once, not as groups appear.
  cells_.reserve(kMaxGroups + 1);
  groupKeys_.reserve(kMaxGroups);
  order_.reserve(kMaxGroups + 1);
  memberStart_.reserve(kMaxGroups + 2);
}

void TagGrid::reserve(size_t n) {
  // Every per-entry list takes its room with the entries, as objects join: a rebuild, which
  // comes with a search, then takes none of its own.
  entries_.reserve(n);
  dirty_.reserve(n);
  groupOf_.reserve(n);
  members_.reserve(n);
  items_.reserve(n);
  cellStarts_.reserve(n + kMaxGroups + 1);
}

void TagGrid::add(SceneObject& o) {
  if (entries_.size() == entries_.capacity())
    reserve(std::max<size_t>(64, 2 * entries_.capacity()));
  Transform& t = o.transform();
  assert(!t.grid_);
  t.grid_ = this;
  t.gridEntry_ = static_cast<uint32_t>(entries_.size());
  const glm::vec3& p = t.localPosition();
  entries_.push_back({&o, o.id(), p, p.x, p.z, nullptr, 0, 0, t.parent() == nullptr, false});
  markDirty(t.gridEntry_);
}

void TagGrid::remove(SceneObject& o) {
  Transform& t = o.transform();
  assert(t.grid_ == this && entries_[t.gridEntry_].object == &o);
  entries_[t.gridEntry_].object = nullptr;
  t.grid_ = nullptr;
  ++removed_;
}

int TagGrid::Cells::cellX(float x) const {
  const double c = std::floor((double(x) - originX) * inverseCell);
  return static_cast<int>(std::clamp(c, 0.0, double(nx - 1)));
}

int TagGrid::Cells::cellZ(float z) const {
  const double c = std::floor((double(z) - originZ) * inverseCell);
  return static_cast<int>(std::clamp(c, 0.0, double(nz - 1)));
}

void TagGrid::setGrouping(GroupField field) {
  if (field == groupField_) return;
  groupField_ = field;
  for (Entry& e : entries_) e.groupField = nullptr;
  built_ = false;  // every entry is filed again by its group
}

void TagGrid::checkGroups(uint64_t epoch) {
  // Group fields written by code announce it (regrouped); this catches the other writes, made
  // between steps (the driver, files), before the first search of a step relies on the groups.
  if (epoch == checkedEpoch_) return;
  checkedEpoch_ = epoch;
  if (!built_) return;  // the rebuild reads every group anew
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.dirty || !e.object) continue;
    const Cells& c = cells_[e.cells];
    if (c.grouped && !(*e.groupField == c.group)) markDirty(i);
  }
}

void TagGrid::rebuild() {
  // Drop removed entries; the survivors learn their new places.
  size_t kept = 0;
  for (const Entry& e : entries_) {
    if (!e.object) continue;
    e.object->transform().gridEntry_ = static_cast<uint32_t>(kept);
    entries_[kept] = e;
    entries_[kept++].dirty = false;
  }
  entries_.resize(kept);
  removed_ = 0;
  dirty_.clear();
  built_ = true;

  // Each placeable entry's group: the first grid holds those without one.
  std::vector<ObjectRef>& groups = groupKeys_;
  groups.clear();
  groupOf_.resize(entries_.size());  // room taken as the entries joined (reserve)
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!placeable(e.root, e.position)) {
      markDirty(i);
      groupOf_[i] = kLoose;
      continue;
    }
    e.anchorX = e.position.x;
    e.anchorZ = e.position.z;
    // A component added after the object joined the grid is looked for again.
    if (groupField_ && !e.groupField) e.groupField = groupField_(*e.object);
    size_t g = 0;
    if (e.groupField) {
      const ObjectRef& key = *e.groupField;
      auto it = std::find(groups.begin(), groups.end(), key);
      if (it != groups.end()) {
        g = static_cast<size_t>(it - groups.begin()) + 1;
      } else if (groups.size() < kMaxGroups) {
        groups.push_back(key);
        g = groups.size();
      }
    }
    groupOf_[i] = static_cast<uint16_t>(g);
  }
  looseAtBuild_ = dirty_.size();

  // Counting sort of the filed entries by group, in creation order within each.
  const size_t groupCount = groups.size() + 1;
  memberStart_.assign(groupCount + 1, 0);
  for (uint16_t g : groupOf_)
    if (g != kLoose) ++memberStart_[g + 1u];
  for (size_t g = 0; g < groupCount; ++g) memberStart_[g + 1] += memberStart_[g];
  const size_t filed = memberStart_[groupCount];
  members_.resize(filed);
  items_.resize(filed);
  // memberStart_[g] runs ahead as entries are placed, then is moved back one group.
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (groupOf_[i] != kLoose) members_[memberStart_[groupOf_[i]]++] = i;
  for (size_t g = groupCount; g > 0; --g) memberStart_[g] = memberStart_[g - 1];
  memberStart_[0] = 0;

  cells_.resize(groupCount);
  cellStarts_.clear();
  for (size_t g = 0; g < groupCount; ++g) {
    Cells& c = cells_[g];
    c.grouped = g > 0;
    c.group = g > 0 ? groups[g - 1] : ObjectRef();
    const uint32_t first = memberStart_[g];
    build(c, static_cast<uint16_t>(g),
          std::span<const uint32_t>(members_.data() + first, memberStart_[g + 1] - first), first);
  }
}

void TagGrid::build(Cells& c, uint16_t index, std::span<const uint32_t> members,
                    uint32_t firstItem) {
  c.cellBase = static_cast<uint32_t>(cellStarts_.size());
  c.itemCount = static_cast<uint32_t>(members.size());
  if (members.empty()) {
    c.nx = c.nz = 0;
    cellStarts_.push_back(firstItem);
    return;
  }
  double minX = entries_[members[0]].position.x, maxX = minX;
  double minZ = entries_[members[0]].position.z, maxZ = minZ;
  for (uint32_t i : members) {
    const glm::vec3& p = entries_[i].position;
    minX = std::min(minX, double(p.x));
    maxX = std::max(maxX, double(p.x));
    minZ = std::min(minZ, double(p.z));
    maxZ = std::max(maxZ, double(p.z));
  }
  c.minX = minX;
  c.maxX = maxX;
  c.minZ = minZ;
  c.maxZ = maxZ;

  // Square cells holding about kPerCell objects each on a uniform spread.
  const double spanX = maxX - minX, spanZ = maxZ - minZ;
  const double cells = double(std::max<size_t>(1, members.size() / kPerCell));
  double cell =
      spanX > 0 && spanZ > 0 ? std::sqrt(spanX * spanZ / cells) : std::max(spanX, spanZ) / cells;
  cell = std::max({cell, spanX / (kMaxCells - 1), spanZ / (kMaxCells - 1), 1e-3});
  c.originX = minX;
  c.originZ = minZ;
  c.cell = cell;
  c.inverseCell = 1.0 / cell;
  c.drift = static_cast<float>(cell * kDriftCells);
  c.nx = std::min(kMaxCells, static_cast<int>(spanX * c.inverseCell) + 1);
  c.nz = std::min(kMaxCells, static_cast<int>(spanZ * c.inverseCell) + 1);
  // Rounding in the cell arithmetic may put an item a hair outside its cell, and the drift test
  // in float a hair beyond the drift.
  const double extent =
      std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minZ), std::fabs(maxZ)});
  c.slack = cell * 1e-6 + extent * 1e-6;

  // Counting sort of the members into the cells, which start at the group's first item.
  const size_t cellCount = static_cast<size_t>(c.nx) * static_cast<size_t>(c.nz);
  reserveFor(cellStarts_, c.cellBase + cellCount + 1);
  cellStarts_.resize(c.cellBase + cellCount + 1, 0);
  uint32_t* start = &cellStarts_[c.cellBase];
  start[0] = firstItem;
  for (uint32_t i : members) {
    const glm::vec3& p = entries_[i].position;
    ++start[static_cast<size_t>(c.cellZ(p.z)) * c.nx + c.cellX(p.x) + 1];
  }
  for (size_t k = 0; k < cellCount; ++k) start[k + 1] += start[k];
  // start[k] runs ahead as items are placed, then is moved back one cell.
  for (uint32_t i : members) {
    Entry& e = entries_[i];
    const size_t k = static_cast<size_t>(c.cellZ(e.position.z)) * c.nx + c.cellX(e.position.x);
    e.cells = index;
    e.item = start[k]++;
    items_[e.item] = {e.position, i};
  }
  for (size_t k = cellCount; k > 0; --k) start[k] = start[k - 1];
  start[0] = firstItem;
}

}  // namespace horde
