#pragma once
// Inside the navigation module only: a hashed uniform grid over agent positions (x, z), rebuilt
// every step by a counting sort into buffers that are reused, for neighbour queries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace horde {

class NeighbourGrid {
 public:
  void build(const std::vector<glm::vec2>& points, float cellSize) {
    inv_ = 1.0f / cellSize;
    size_t buckets = 64;
    while (buckets < points.size() * 2) buckets <<= 1;
    mask_ = static_cast<uint32_t>(buckets - 1);
    start_.assign(buckets + 1, 0);
    cellOf_.resize(points.size());
    items_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      cellOf_[i] = bucket(cellCoord(points[i].x), cellCoord(points[i].y));
      ++start_[cellOf_[i] + 1];
    }
    for (size_t b = 0; b < buckets; ++b) start_[b + 1] += start_[b];
    fill_.assign(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < points.size(); ++i)
      items_[fill_[cellOf_[i]]++] = static_cast<uint32_t>(i);
  }

  // Calls f(index) for every point in the cells that the square p ± range touches (a superset
  // of the points within `range`; hash collisions add strangers the caller filters out). The
  // range is cut to two cells.
  template <class F>
  void query(glm::vec2 p, float range, F&& f) const {
    if (items_.empty()) return;
    range = std::min(range, 2.0f / inv_);
    const int x0 = cellCoord(p.x - range), x1 = cellCoord(p.x + range);
    const int z0 = cellCoord(p.y - range), z1 = cellCoord(p.y + range);
    uint32_t visited[25];
    int n = 0;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const uint32_t b = bucket(x, z);
        // Two cells of the square can share a bucket: visit each bucket once.
        if (std::find(visited, visited + n, b) != visited + n) continue;
        visited[n++] = b;
        for (uint32_t k = start_[b]; k < start_[b + 1]; ++k) f(items_[k]);
      }
  }

 private:
  int cellCoord(float v) const { return static_cast<int>(std::floor(v * inv_)); }
  uint32_t bucket(int x, int z) const {
    return (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u) & mask_;
  }

  float inv_ = 1.0f;
  uint32_t mask_ = 0;
  std::vector<uint32_t> start_, fill_, cellOf_, items_;
};

}  // namespace horde
