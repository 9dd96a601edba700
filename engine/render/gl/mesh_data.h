#pragma once
// CPU-side meshes of the renderer: flat-shaded low-poly triangles with a colour multiplier, a
// glow amount and a rigid part per vertex. Parts let the vertex shader pose a figure (walk,
// lunge, fall) without skinning; each vertex carries the pivot its part turns around.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace horde {

// Rigid parts of a figure; everything that is not a figure uses Body.
enum class MeshPart : uint8_t { Body, Head, ArmLeft, ArmRight, LegLeft, LegRight };

struct MeshVertex {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0, 1, 0};
  glm::vec2 uv{0.5f, 0.5f};
  glm::vec4 color{1, 1, 1, 0};  // rgb multiplies the texture; a is the glow (0 lit, 1 self-lit)
  glm::vec3 pivot{0.0f};        // where the vertex's part turns
  float part = 0;               // MeshPart as a float (a vertex attribute)
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
  float hipHeight = 0;  // figures: where the upper body bends and the legs hang
  bool figure = false;  // posed by the animator

  // Recomputes the bounds from the vertices.
  void updateBounds();
};

// Appends flat-shaded shapes to a mesh; the current colour, part and pivot go on every vertex.
class MeshBuilder {
 public:
  explicit MeshBuilder(MeshData& out) : m_(out) {}

  MeshBuilder& color(glm::vec3 rgb, float glow = 0) {
    color_ = glm::vec4(rgb, glow);
    return *this;
  }
  MeshBuilder& part(MeshPart p, glm::vec3 pivot) {
    part_ = static_cast<float>(p);
    pivot_ = pivot;
    return *this;
  }
  // Texture coordinates of the next shapes: every vertex maps into this rectangle.
  MeshBuilder& uvRect(glm::vec2 min, glm::vec2 max) {
    uvMin_ = min;
    uvMax_ = max;
    return *this;
  }

  // One triangle / quad (counter-clockwise seen from the front), normal from the winding.
  void triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
  void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d);
  // An axis-aligned box around `center`.
  void box(glm::vec3 center, glm::vec3 size);
  // A box whose top face is moved by `topShift` and scaled by `topScale` (tapered limbs, roofs).
  void taperedBox(glm::vec3 center, glm::vec3 size, glm::vec2 topScale, glm::vec3 topShift);
  // A prism of `sides` along y from `baseY` to `baseY + height`, radii at bottom and top (0 top
  // makes a cone).
  void prism(glm::vec3 baseCenter, float height, float radiusBottom, float radiusTop, int sides);
  // A low-poly ball (latitude-longitude with few rings).
  void ball(glm::vec3 center, glm::vec3 radii, int rings, int sides);
  // A flat ring in the xz plane at height y.
  void ring(glm::vec3 center, float innerRadius, float outerRadius, int sides);
  // A prism along x (wheels): a cylinder of `sides` around the x axis.
  void wheel(glm::vec3 center, float radius, float width, int sides);

 private:
  void vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv);
  glm::vec2 uvOf(glm::vec2 t) const { return uvMin_ + (uvMax_ - uvMin_) * t; }

  MeshData& m_;
  glm::vec4 color_{1, 1, 1, 0};
  float part_ = 0;
  glm::vec3 pivot_{0.0f};
  glm::vec2 uvMin_{0.0f}, uvMax_{1.0f};
};

}  // namespace horde
