#include "engine/core/nearest_index.h"

#include <algorithm>
#include <cassert>

namespace horde {

namespace {

constexpr int kMaxCells = 256;  // per axis
constexpr float kFar = 1e6f;    // objects farther out stay out of the cells
constexpr size_t kPerCell = 2;  // objects per cell the grid aims at

bool placeable(bool root, const glm::vec3& p) {
  // A child's position follows its parent's moves, which the grid does not see.
  return root && std::fabs(p.x) <= kFar && std::fabs(p.z) <= kFar && std::isfinite(p.y);
}

}  // namespace

void TagGrid::add(SceneObject& o) {
  Transform& t = o.transform();
  assert(!t.grid_);
  t.grid_ = this;
  t.gridEntry_ = static_cast<uint32_t>(entries_.size());
  entries_.push_back({&o, o.id(), t.localPosition(), t.parent() == nullptr, true});
  dirty_.push_back(t.gridEntry_);
}

void TagGrid::remove(SceneObject& o) {
  Transform& t = o.transform();
  assert(t.grid_ == this && entries_[t.gridEntry_].object == &o);
  entries_[t.gridEntry_].object = nullptr;
  t.grid_ = nullptr;
  ++removed_;
}

int TagGrid::cellX(float x) const {
  const double c = std::floor((double(x) - originX_) * inverseCell_);
  return static_cast<int>(std::clamp(c, 0.0, double(nx_ - 1)));
}

int TagGrid::cellZ(float z) const {
  const double c = std::floor((double(z) - originZ_) * inverseCell_);
  return static_cast<int>(std::clamp(c, 0.0, double(nz_ - 1)));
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
  items_.clear();
  built_ = true;

  double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  size_t placed = 0;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    const glm::vec3& p = e.position;
    if (!placeable(e.root, p)) {
      e.dirty = true;
      dirty_.push_back(i);
      continue;
    }
    if (placed++ == 0) {
      minX = maxX = p.x;
      minZ = maxZ = p.z;
    } else {
      minX = std::min(minX, double(p.x));
      maxX = std::max(maxX, double(p.x));
      minZ = std::min(minZ, double(p.z));
      maxZ = std::max(maxZ, double(p.z));
    }
  }
  looseAtBuild_ = dirty_.size();
  if (placed == 0) {
    nx_ = nz_ = 0;
    cellStart_.assign(1, 0);
    return;
  }

  // Square cells holding about kPerCell objects each on a uniform spread.
  const double spanX = maxX - minX, spanZ = maxZ - minZ;
  const double cells = double(std::max<size_t>(1, placed / kPerCell));
  double cell =
      spanX > 0 && spanZ > 0 ? std::sqrt(spanX * spanZ / cells) : std::max(spanX, spanZ) / cells;
  cell = std::max({cell, spanX / (kMaxCells - 1), spanZ / (kMaxCells - 1), 1e-3});
  originX_ = minX;
  originZ_ = minZ;
  cell_ = cell;
  inverseCell_ = 1.0 / cell;
  nx_ = std::min(kMaxCells, static_cast<int>(spanX * inverseCell_) + 1);
  nz_ = std::min(kMaxCells, static_cast<int>(spanZ * inverseCell_) + 1);
  // Rounding in the cell arithmetic may put an item a hair outside its cell.
  slack_ = cell * 1e-6 +
           (std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minZ), std::fabs(maxZ)})) * 1e-9;

  // Counting sort of the placed entries into the cells.
  const size_t cellCount = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
  cellStart_.assign(cellCount + 1, 0);
  for (const Entry& e : entries_) {
    if (e.dirty) continue;
    const glm::vec3& p = e.position;
    ++cellStart_[static_cast<size_t>(cellZ(p.z)) * nx_ + cellX(p.x) + 1];
  }
  for (size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
  items_.resize(placed);
  // cellStart_[c] runs ahead as items are placed, then is moved back one cell.
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.dirty) continue;
    const glm::vec3& p = e.position;
    const size_t c = static_cast<size_t>(cellZ(p.z)) * nx_ + cellX(p.x);
    items_[cellStart_[c]++] = {p, i};
  }
  for (size_t c = cellCount; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
}

}  // namespace horde
