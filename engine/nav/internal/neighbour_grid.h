#pragma once
// Inside the navigation module only: a uniform grid over agent positions (x, z), rebuilt every
// step by a counting sort into buffers that are reused, for neighbour queries.
//
// The grid hands out places in its cell order (rows of cells, row by row), not the caller's
// indices: a caller that keeps its per-point data in that order (see sorted()) reads a run of
// neighbouring cells as one stretch of memory, which keeps queries in dense crowds cheap.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace horde {

class NeighbourGrid {
 public:
  // `cellSize` is a wish: over a wide, thinly peopled area the cells grow so that the grid has
  // at most a few cells per point.
  void build(const std::vector<glm::vec2>& points, float cellSize) {
    sorted_.resize(points.size());
    if (points.empty()) return;
    glm::vec2 lo = points[0], hi = points[0];
    for (const glm::vec2& p : points) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    origin_ = lo;
    const double maxCells = std::max<double>(256.0, 8.0 * static_cast<double>(points.size()));
    double cell = std::max(1e-3, static_cast<double>(cellSize));
    const double w = static_cast<double>(hi.x - lo.x), h = static_cast<double>(hi.y - lo.y);
    for (int i = 0; i < 200 && (w / cell + 1) * (h / cell + 1) > maxCells; ++i) cell *= 1.5;
    inv_ = static_cast<float>(1.0 / cell);
    width_ = static_cast<int>(w / cell) + 1;
    height_ = static_cast<int>(h / cell) + 1;
    const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // Resized rather than assigned: a count that creeps up as the crowd grows takes its
    // memory in doublings, not anew at every step.
    start_.resize(cells + 1);
    std::fill(start_.begin(), start_.end(), 0u);
    cellOf_.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const int x = column(points[i].x), z = row(points[i].y);
      cellOf_[i] = static_cast<uint32_t>(z * width_ + x);
      ++start_[cellOf_[i] + 1];
    }
    for (size_t c = 0; c < cells; ++c) start_[c + 1] += start_[c];
    fill_.resize(cells);
    std::copy(start_.begin(), start_.end() - 1, fill_.begin());
    for (size_t i = 0; i < points.size(); ++i)
      sorted_[fill_[cellOf_[i]]++] = static_cast<uint32_t>(i);
  }

  // Room for `n` points and the most cells that many are given.
  void reserve(size_t n) {
    const size_t cells = std::max<size_t>(256, 8 * n);
    start_.reserve(cells + 1);
    fill_.reserve(cells);
    cellOf_.reserve(n);
    sorted_.reserve(n);
  }

  // The caller's index of the point at each place, in cell order.
  const std::vector<uint32_t>& sorted() const { return sorted_; }

  // Calls f(place) for every point in the cells that the circle p ± range touches (a superset
  // of the points within `range`, each once). The range is cut to four cells.
  template <class F>
  void query(glm::vec2 p, float range, F&& f) const {
    if (sorted_.empty()) return;
    const float cell = 1.0f / inv_;
    range = std::min(range, 4.0f * cell);
    const int z0 = row(p.y - range), z1 = row(p.y + range);
    for (int z = z0; z <= z1; ++z) {
      // The part of the circle in this row of cells.
      const float top = origin_.y + static_cast<float>(z) * cell;
      const float dz = std::max({0.0f, top - p.y, p.y - (top + cell)});
      if (dz > range) continue;
      const float half = std::sqrt(range * range - dz * dz);
      const size_t base = static_cast<size_t>(z) * static_cast<size_t>(width_);
      const uint32_t end = start_[base + static_cast<size_t>(column(p.x + half)) + 1];
      for (uint32_t k = start_[base + static_cast<size_t>(column(p.x - half))]; k < end; ++k) f(k);
    }
  }

 private:
  int column(float x) const {
    return std::clamp(static_cast<int>(std::floor((x - origin_.x) * inv_)), 0, width_ - 1);
  }
  int row(float z) const {
    return std::clamp(static_cast<int>(std::floor((z - origin_.y) * inv_)), 0, height_ - 1);
  }

  glm::vec2 origin_{0.0f};
  float inv_ = 1.0f;
  int width_ = 1, height_ = 1;
  std::vector<uint32_t> start_, fill_, cellOf_, sorted_;
};

}  // namespace horde
