#include "engine/physics/internal/contact_grid.h"

#include <cassert>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace horde::physics_detail {

namespace {

constexpr double kClosedFormMinRadius = 0.01;  // below it Bullet's contact thresholds get tiny
constexpr double kDegenerateCore = 0.01;       // nearly crossing cores: Bullet's own rules decide
constexpr double kPad = 0.02;                  // bounds reach past the surface by this much

double maxAbs(const glm::dvec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

bool finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Sets `v` to `n` zeros. Resized rather than assigned: a count that creeps up as a crowd grows
// takes its memory in doublings, not anew at every step.
void zeroes(std::vector<uint32_t>& v, size_t n) {
  v.resize(n);
  std::fill(v.begin(), v.end(), 0u);
}

}  // namespace

void placeVolume(Volume& v, VolumeKind kind, const glm::vec3& position, const glm::quat& rotation,
                 const glm::vec3& dims, int axis, float minExtent) {
  v = Volume{};
  v.kind = kind;
  v.finite = finite(position) && finite(dims) && std::isfinite(rotation.w) &&
             finite(glm::vec3(rotation.x, rotation.y, rotation.z));
  if (!v.finite) return;
  const glm::dvec3 c(position);
  // Float rotation: its error is far below the margin within which Bullet is asked.
  glm::dvec3 extent;
  switch (kind) {
    case VolumeKind::Sphere:
      v.a = v.b = c;
      v.radius = dims.x;
      v.closedForm = v.radius >= kClosedFormMinRadius;
      extent = glm::dvec3(std::max(dims.x, minExtent));
      break;
    case VolumeKind::Capsule: {
      glm::vec3 unit(0.0f);
      unit[axis] = 1.0f;
      const glm::dvec3 half = glm::dvec3(rotation * unit) * static_cast<double>(dims.y);
      v.a = c - half;
      v.b = c + half;
      v.radius = dims.x;
      v.closedForm = v.radius >= kClosedFormMinRadius;
      extent = glm::abs(half) + glm::dvec3(std::max(dims.x, minExtent));
      break;
    }
    case VolumeKind::Box: {
      v.half = glm::dvec3(glm::max(dims, glm::vec3(minExtent)));
      v.axes = glm::dmat3(glm::mat3_cast(rotation));
      extent = glm::abs(v.axes[0]) * v.half.x + glm::abs(v.axes[1]) * v.half.y +
               glm::abs(v.axes[2]) * v.half.z;
      v.a = v.b = c;
      v.closedForm = std::min({v.half.x, v.half.y, v.half.z}) >= kClosedFormMinRadius;
      break;
    }
  }
  const double pad = kPad + 1e-5 * maxAbs(c);
  v.lo = glm::vec3(c - extent - pad);
  v.hi = glm::vec3(c + extent + pad);
  v.finite = finite(v.lo) && finite(v.hi);
}

double segmentDistance(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& q0,
                       const glm::dvec3& q1) {
  const glm::dvec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  constexpr double kTiny = 1e-24;
  double s = 0, t = 0;
  if (a <= kTiny && e <= kTiny) return glm::length(r);
  if (a <= kTiny) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = glm::dot(d1, r);
    if (e <= kTiny) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = glm::dot(d1, d2);
      const double denom = a * e - b * b;  // zero for parallel segments: any s will do
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  return glm::length((p0 + d1 * s) - (q0 + d2 * t));
}

double segmentBoxDistance(const glm::dvec3& p0, const glm::dvec3& p1, const Volume& box) {
  // In the box's frame the squared distance is, between the points where the segment crosses
  // a face plane, a quadratic in the segment parameter: minimise each piece.
  const glm::dmat3 toLocal = glm::transpose(box.axes);
  const glm::dvec3 p = toLocal * (p0 - box.a);
  const glm::dvec3 d = toLocal * (p1 - p0);
  double breaks[8];
  int n = 0;
  breaks[n++] = 0;
  breaks[n++] = 1;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) continue;
    for (double face : {-box.half[i], box.half[i]}) {
      const double t = (face - p[i]) / d[i];
      if (t > 0 && t < 1) breaks[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // at most eight: insertion sort
    for (int j = i; j > 0 && breaks[j - 1] > breaks[j]; --j) std::swap(breaks[j - 1], breaks[j]);
  double best = std::numeric_limits<double>::infinity();
  for (int k = 0; k + 1 < n; ++k) {
    const double t0 = breaks[k], t1 = breaks[k + 1];
    const double mid = 0.5 * (t0 + t1);
    double qa = 0, qb = 0, qc = 0;  // qa t^2 + qb t + qc
    for (int i = 0; i < 3; ++i) {
      const double at = p[i] + mid * d[i];
      double face;
      if (at > box.half[i])
        face = box.half[i];
      else if (at < -box.half[i])
        face = -box.half[i];
      else
        continue;
      const double o = p[i] - face;
      qa += d[i] * d[i];
      qb += 2 * o * d[i];
      qc += o * o;
    }
    double t = qa > 0 ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
    best = std::min(best, (qa * t + qb) * t + qc);
  }
  return std::sqrt(std::max(best, 0.0));
}

Touch closedFormTouch(const Volume& x, const Volume& y) {
  const bool xBox = x.kind == VolumeKind::Box, yBox = y.kind == VolumeKind::Box;
  if (xBox && yBox) return Touch::Unsure;
  double core, degenerate = kDegenerateCore;
  if (xBox || yBox) {
    const Volume& box = xBox ? x : y;
    const Volume& seg = xBox ? y : x;
    core = segmentBoxDistance(seg.a, seg.b, box);
    // Bullet's search calls a box pair degenerate relative to the size of the shapes.
    degenerate += 2e-3 * (glm::length(box.half) + 0.5 * glm::length(seg.b - seg.a) +
                          glm::length(0.5 * (seg.a + seg.b) - box.a));
  } else if (x.a.x == x.b.x && x.a.z == x.b.z && y.a.x == y.b.x && y.a.z == y.b.z) {
    // Upright capsules and balls, the usual case: a gap across and one along the height.
    const double dx = x.a.x - y.a.x, dz = x.a.z - y.a.z;
    const double dy = std::max({0.0, std::min(y.a.y, y.b.y) - std::max(x.a.y, x.b.y),
                                std::min(x.a.y, x.b.y) - std::max(y.a.y, y.b.y)});
    core = std::sqrt(dx * dx + dy * dy + dz * dz);
  } else {
    core = segmentDistance(x.a, x.b, y.a, y.b);
  }
  const double gap = core - x.radius - y.radius;
  // Bullet works in floats: its answer may differ from the exact one by a few units in the
  // last place of the coordinates.
  // (Only a box has a size beyond its core: balls and capsules leave their second line unread.)
  double scale = std::max({maxAbs(x.a), maxAbs(x.b), maxAbs(y.a), maxAbs(y.b)});
  if (xBox || yBox) scale += glm::length(x.half) + glm::length(y.half);
  const double band = 1e-5 + 4e-6 * scale;
  if (core < degenerate || std::abs(gap) <= band) return Touch::Unsure;
  return gap < 0 ? Touch::Touching : Touch::Apart;
}

// ---- grid ----------------------------------------------------------------------------------

namespace {

constexpr int64_t kMaxCellsPerItem = 1024;  // beyond it a collider is tested against all
constexpr double kMaxCellCoordinate = 1 << 30;
}  // namespace

int32_t ContactGrid::cellOf(float v) const {
  // Clamped far out: cells stay ordered like the coordinates, so overlaps still share one.
  return static_cast<int32_t>(
      std::clamp(std::floor(v * inverseCell_), -kMaxCellCoordinate, kMaxCellCoordinate));
}

size_t ContactGrid::hashedBucketOf(int32_t cx, int32_t cz) const {
  uint64_t h = (uint64_t{static_cast<uint32_t>(cx)} << 32) | static_cast<uint32_t>(cz);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<size_t>(h) & (bucketStart_.size() - 2);
}

void ContactGrid::reserve(size_t n) {
  // Cells are about twice a typical collider, so one covers up to four; the buckets are at
  // most twice the cells listed, rounded up to a power of two.
  constexpr size_t kCellsEach = 4;
  items_.reserve(n);
  entries_.reserve(kCellsEach * n);
  size_t buckets = 64;
  while (buckets < 2 * kCellsEach * n) buckets *= 2;
  bucketStart_.reserve(buckets + 1);
}

bool ContactGrid::build() {
  const size_t n = items_.size();
  if (n < 2) return false;
  // Cells about twice a typical collider: a small one covers one to four of them. Very large
  // ones do not count towards the typical size.
  double extents = 0;
  for (const GridItem& it : items_)
    extents += std::min(
        std::max(double{it.hi.x} - double{it.lo.x}, double{it.hi.z} - double{it.lo.z}), 16.0);
  inverseCell_ = 1.0 / std::max(2.0 * extents / static_cast<double>(n), 0.25);

  large_.clear();
  size_t listed = 0;
  int32_t minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN;
  for (uint32_t i = 0; i < n; ++i) {
    GridItem& it = items_[i];
    it.x0 = cellOf(it.lo.x);
    it.x1 = cellOf(it.hi.x);
    it.z0 = cellOf(it.lo.z);
    it.z1 = cellOf(it.hi.z);
    const int64_t cells = (int64_t{it.x1} - it.x0 + 1) * (int64_t{it.z1} - it.z0 + 1);
    it.large = cells > kMaxCellsPerItem;
    if (it.large) {
      large_.push_back(i);
    } else {
      listed += static_cast<size_t>(cells);
      minX = std::min(minX, it.x0);
      maxX = std::max(maxX, it.x1);
      minZ = std::min(minZ, it.z0);
      maxZ = std::max(maxZ, it.z1);
    }
  }
  // Colliders that fill their bounding box get a bucket per cell over it, neighbouring cells
  // side by side in memory; scattered ones are hashed into a table that follows their number.
  size_t buckets = 64;
  while (buckets < 2 * listed) buckets *= 2;
  denseWidth_ = 0;
  if (listed > 0) {
    const int64_t width = int64_t{maxX} - minX + 1, depth = int64_t{maxZ} - minZ + 1;
    if (width * depth <= static_cast<int64_t>(buckets)) {
      denseWidth_ = width;
      originX_ = minX;
      originZ_ = minZ;
      buckets = static_cast<size_t>(width * depth);
    }
  }
  // Calls f(x, z, bucket) for every cell of an item.
  auto forCells = [this](const GridItem& it, auto&& f) {
    if (denseWidth_ > 0) {
      for (int32_t z = it.z0; z <= it.z1; ++z) {
        const size_t row = static_cast<size_t>(int64_t{z - originZ_} * denseWidth_ - originX_);
        for (int32_t x = it.x0; x <= it.x1; ++x) f(x, z, row + static_cast<size_t>(x));
      }
    } else {
      for (int32_t z = it.z0; z <= it.z1; ++z)
        for (int32_t x = it.x0; x <= it.x1; ++x) f(x, z, hashedBucketOf(x, z));
    }
  };
  zeroes(bucketStart_, buckets + 1);
  for (const GridItem& it : items_)
    if (!it.large) forCells(it, [this](int32_t, int32_t, size_t b) { ++bucketStart_[b]; });
  uint32_t sum = 0;
  for (size_t b = 0; b < buckets; ++b) {
    sum += bucketStart_[b];
    bucketStart_[b] = sum;  // the bucket's end for now; filling walks it back to its start
  }
  bucketStart_[buckets] = sum;
  entries_.resize(sum);
  for (size_t i = n; i-- > 0;) {
    const GridItem& it = items_[i];
    if (it.large) continue;
    forCells(it, [&](int32_t x, int32_t z, size_t b) {
      entries_[--bucketStart_[b]] = {static_cast<uint32_t>(i), x, z};
    });
  }
  return true;
}

// ---- touching pairs ------------------------------------------------------------------------

void TouchingPairs::assign(const std::vector<KeyPair>& pairs, size_t slots) {
  zeroes(rowStart_, slots + 1);
  for (const KeyPair& p : pairs) {
    assert((p.a >> 32) < slots && p.a < p.b);
    ++rowStart_[static_cast<size_t>(p.a >> 32)];
  }
  uint32_t sum = 0;
  for (size_t s = 0; s < slots; ++s) {
    sum += rowStart_[s];
    rowStart_[s] = sum;  // the row's end for now; filling walks it back to its start
  }
  rowStart_[slots] = sum;
  rows_.resize(pairs.size());
  for (const KeyPair& p : pairs) rows_[--rowStart_[static_cast<size_t>(p.a >> 32)]] = p;
}

}  // namespace horde::physics_detail
