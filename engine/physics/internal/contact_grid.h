#pragma once
// Our own contact search for trigger entries: colliders' volumes, a grid over x/z that yields
// each pair of nearby colliders once, a closed-form touch test (balls, capsules, and either
// against a box), and a set of touching pairs. No Bullet here; the physics world asks Bullet's
// narrow phase wherever the closed form cannot be sure to give Bullet's answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

namespace horde::physics_detail {

enum class VolumeKind { Sphere, Capsule, Box };

// A placed collider: balls and capsules as a segment swept by a ball (a ball's segment has no
// length); `lo`/`hi` bound any shape, padded so every touch Bullet could see is inside.
// A box is its center `a`, its axes (columns of `axes`) and half extents.
struct alignas(64) Volume {
  // What the closed-form test reads of a ball or capsule comes first: one cache line, read at
  // random for every pair in a crowd.
  VolumeKind kind = VolumeKind::Sphere;
  bool closedForm = false;  // of a size the closed-form test handles
  bool finite = false;      // NaN or infinite poses never touch anything
  double radius = 0;
  glm::dvec3 a{0.0}, b{0.0};
  glm::dvec3 half{0.0};
  glm::dmat3 axes{1.0};
  glm::vec3 lo{0.0f}, hi{0.0f};
};
static_assert(offsetof(Volume, half) <= 64, "a ball's or capsule's test reads one cache line");

// `dims` as the physics world keeps them: x radius (ball, capsule), y half the capsule's
// straight part; half extents for a box. `minExtent` is the smallest size Bullet is given.
// Fills `out` in place (it is large, and placed for every moving collider every step).
void placeVolume(Volume& out, VolumeKind kind, const glm::vec3& position, const glm::quat& rotation,
                 const glm::vec3& dims, int axis, float minExtent);

double segmentDistance(const glm::dvec3& p0, const glm::dvec3& p1, const glm::dvec3& q0,
                       const glm::dvec3& q1);

// Distance from the segment p0-p1 to a box (0 when they meet).
double segmentBoxDistance(const glm::dvec3& p0, const glm::dvec3& p1, const Volume& box);

// Unsure: too close to the surface (or to a degenerate overlap) for float rounding to agree,
// or two boxes.
enum class Touch { Apart, Touching, Unsure };
Touch closedFormTouch(const Volume& x, const Volume& y);

// A collider as the grid holds it: bounds, and what the pair test needs without looking it up.
struct GridItem {
  glm::vec3 lo, hi;
  uint64_t objectId;
  uint32_t slot, gen;
  bool trigger;
  bool moved;  // since the last step
  // Set by the grid: the cells it covers, or `large` when they are too many to list.
  int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  bool large = false;
};

// Rebuilt every step from the colliders in the world: cells over x/z, laid out densely over the
// colliders' bounding box when they fill it, else hashed into a table, so its size follows the
// colliders however far apart they are.
class ContactGrid {
 public:
  void clear() { items_.clear(); }
  void add(const GridItem& item) { items_.push_back(item); }
  // Room for `n` colliders, each over the few cells a collider of the crowd's size covers.
  void reserve(size_t n);

  // Calls visit(x, y) once for every pair whose bounds overlap, at least one a trigger, of two
  // different objects.
  template <class Visit>
  void forEachPair(Visit&& visit) {
    if (!build()) return;
    auto candidates = [](const GridItem& x, const GridItem& y) {
      return (x.trigger || y.trigger) && x.objectId != y.objectId && x.lo.x <= y.hi.x &&
             y.lo.x <= x.hi.x && x.lo.z <= y.hi.z && y.lo.z <= x.hi.z && x.lo.y <= y.hi.y &&
             y.lo.y <= x.hi.y;
    };
    for (size_t bucket = 0; bucket + 1 < bucketStart_.size(); ++bucket) {
      const uint32_t begin = bucketStart_[bucket], end = bucketStart_[bucket + 1];
      for (uint32_t i = begin; i < end; ++i) {
        const Entry& ei = entries_[i];
        const GridItem& x = items_[ei.item];
        for (uint32_t j = i + 1; j < end; ++j) {
          const Entry& ej = entries_[j];
          if (ej.cx != ei.cx || ej.cz != ei.cz) continue;  // another cell in the same bucket
          const GridItem& y = items_[ej.item];
          // A pair shares every cell of its overlap: only the overlap's first cell visits.
          if (std::max(x.x0, y.x0) != ei.cx || std::max(x.z0, y.z0) != ei.cz) continue;
          if (candidates(x, y)) visit(x, y);
        }
      }
    }
    for (uint32_t l : large_) {
      const GridItem& x = items_[l];
      for (uint32_t k = 0; k < items_.size(); ++k) {
        const GridItem& y = items_[k];
        if (k == l || (y.large && k < l)) continue;  // two large ones meet once
        if (candidates(x, y)) visit(x, y);
      }
    }
  }

 private:
  struct Entry {
    uint32_t item;
    int32_t cx, cz;
  };
  bool build();
  int32_t cellOf(float v) const;
  size_t hashedBucketOf(int32_t cx, int32_t cz) const;

  std::vector<GridItem> items_;
  std::vector<uint32_t> large_;        // items covering too many cells, tested against all
  std::vector<uint32_t> bucketStart_;  // per bucket, into entries_; one more at the end
  std::vector<Entry> entries_;         // bucket by bucket
  double inverseCell_ = 1;
  int64_t denseWidth_ = 0;  // cells across the dense layout; 0 when hashed
  int32_t originX_ = 0, originZ_ = 0;
};

// Two collider keys (slot << 32 | generation), the smaller first.
struct KeyPair {
  uint64_t a = 0, b = 0;
  auto operator<=>(const KeyPair&) const = default;
};

// The pairs touching after a step, in rows by the slot of their first key: a look-up reads a
// row of a few neighbouring entries, where a hash set spread over the memory would miss cache.
class TouchingPairs {
 public:
  bool contains(const KeyPair& p) const {
    const size_t slot = static_cast<size_t>(p.a >> 32);
    if (slot + 1 >= rowStart_.size()) return false;  // a slot newer than the pairs
    for (uint32_t i = rowStart_[slot], end = rowStart_[slot + 1]; i < end; ++i)
      if (rows_[i] == p) return true;
    return false;
  }
  // Replaces the pairs by `pairs` (each once); every key's slot is below `slots`.
  void assign(const std::vector<KeyPair>& pairs, size_t slots);
  void reserve(size_t pairs, size_t slots) {
    rows_.reserve(pairs);
    rowStart_.reserve(slots + 1);
  }
  size_t size() const { return rows_.size(); }

 private:
  std::vector<KeyPair> rows_;
  std::vector<uint32_t> rowStart_;  // per slot, into rows_; one more at the end
};

}  // namespace horde::physics_detail
