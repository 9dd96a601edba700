#pragma once
// A navigation mesh built from boxes: walkable surfaces and blocking obstacles are voxelized,
// turned into convex polygons in square tiles, and joined by point-to-point links where the
// ground itself does not connect (gaps, fences). Built once per scene; queried by the agents.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/nav/nav_settings.h"

namespace horde {

// A box in the local space of `toWorld`: `center` and full `size` per axis.
struct NavBox {
  glm::mat4 toWorld{1.0f};
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
};

// A link between two points of the mesh (world space). `radius` is how far an end may lie from
// the walkable ground and still be joined to it.
struct NavLinkDef {
  glm::vec3 start{0.0f};
  glm::vec3 end{0.0f};
  float radius = 0.5f;
  bool bidirectional = true;
  uint32_t id = 0;  // the caller's name for the link, reported back by linkState
};

struct NavBuildInput {
  std::vector<NavBox> surfaces;   // their top faces are walked on
  std::vector<NavBox> obstacles;  // nothing is walkable inside or on them
  std::vector<NavLinkDef> links;
};

enum class NavLinkState { Connected, StartOffMesh, EndOffMesh };

class NavMesh {
 public:
  struct Impl;

  // Builds the mesh; null with `error` set when there is nothing to build or the build fails.
  static std::unique_ptr<NavMesh> build(const NavBuildInput& input, const NavSettings& settings,
                                        std::string& error);
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  const NavSettings& settings() const;
  int tileCount() const;
  int polygonCount() const;
  glm::vec3 boundsMin() const;
  glm::vec3 boundsMax() const;

  // The closest walkable point within `halfExtents` (per axis) of `p`, if any.
  std::optional<glm::vec3> nearestPoint(const glm::vec3& p, const glm::vec3& halfExtents) const;
  // Whether both ends of the link `id` joined the walkable ground.
  NavLinkState linkState(uint32_t id) const;
  // Corner points of the shortest path between the mesh points nearest to `from` and `to`
  // (ending at the reachable point closest to `to`); empty when either is off the mesh.
  std::vector<glm::vec3> findPath(const glm::vec3& from, const glm::vec3& to) const;

  Impl& impl() { return *impl_; }
  const Impl& impl() const { return *impl_; }

 private:
  explicit NavMesh(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace horde
