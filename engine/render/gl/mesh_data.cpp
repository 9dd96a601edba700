/*
 * Turns simple shapes into flat-shaded triangle lists. Solid shapes are split into faces that end
 * in triangle() or quad(), where the normal is taken from the winding and the corners are stamped
 * with the builder's current colour, part, pivot and texture rectangle. Faces share no vertices,
 * because a shared corner would need one normal for several directions. The builder only appends
 * and does not touch the bounds, so updateBounds() has to run after the last shape or after
 * positions are changed.
 */
#include "engine/render/gl/mesh_data.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace horde {

namespace {
constexpr float kPi = 3.14159265358979f;
}

void MeshData::updateBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = glm::vec3(0.0f);
    return;
  }
  // Starting from a real vertex keeps the box tight: heights from 2 to 3 give a minimum of 2,
  // where starting from zero would give 0.
  boundsMin = boundsMax = vertices.front().position;
  for (const MeshVertex& v : vertices) {
    boundsMin = glm::min(boundsMin, v.position);
    boundsMax = glm::max(boundsMax, v.position);
  }
}

void MeshBuilder::vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  MeshVertex v;
  v.position = p;
  v.normal = n;
  v.uv = uv;
  v.color = color_;
  v.pivot = pivot_;
  v.part = part_;
  m_.vertices.push_back(v);
}

// The cross product gives the facing side, so swapping two corners flips the face. A face without
// area adds neither vertices nor indices.
void MeshBuilder::triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // Written as a negated comparison so that a NaN length is rejected as well.
  if (!(len > 1e-12f)) return;  // degenerate (a cone's tip side, a zero-size box)
  n /= len;
  const auto base = static_cast<uint32_t>(m_.vertices.size());
  vertex(a, n, uvOf({0, 0}));
  vertex(b, n, uvOf({1, 0}));
  vertex(c, n, uvOf({0.5f, 1}));
  m_.indices.insert(m_.indices.end(), {base, base + 1, base + 2});
}

// Splits along the diagonal from a to c and gives all four corners one normal, so the corners
// should lie in one plane.
void MeshBuilder::quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  glm::vec3 n = glm::cross(b - a, c - a);
  // When a and b or b and c coincide, the first triangle has no area and the second supplies the
  // normal. This happens on the sides of a tapered box whose top shrinks to an edge.
  if (glm::length(n) < 1e-12f) n = glm::cross(c - a, d - a);
  const float len = glm::length(n);
  if (!(len > 1e-12f)) return;
  n /= len;
  const auto base = static_cast<uint32_t>(m_.vertices.size());
  vertex(a, n, uvOf({0, 0}));
  vertex(b, n, uvOf({1, 0}));
  vertex(c, n, uvOf({1, 1}));
  vertex(d, n, uvOf({0, 1}));
  m_.indices.insert(m_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshBuilder::box(glm::vec3 center, glm::vec3 size) {
  taperedBox(center, size, {1, 1}, {0, 0, 0});
}

// Corners run in the same order at bottom and top, so equal indices form the upright edges.
// topScale.y scales along z. A size of (2, 1, 2) with a top scale of 0.5 gives a top face of 1 by
// 1.
void MeshBuilder::taperedBox(glm::vec3 c, glm::vec3 size, glm::vec2 topScale, glm::vec3 shift) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 b[4] = {{c.x - h.x, c.y - h.y, c.z - h.z},
                          {c.x + h.x, c.y - h.y, c.z - h.z},
                          {c.x + h.x, c.y - h.y, c.z + h.z},
                          {c.x - h.x, c.y - h.y, c.z + h.z}};
  const float tx = h.x * topScale.x, tz = h.z * topScale.y;
  const glm::vec3 tc = glm::vec3(c.x, c.y + h.y, c.z) + shift;
  const glm::vec3 t[4] = {{tc.x - tx, tc.y, tc.z - tz},
                          {tc.x + tx, tc.y, tc.z - tz},
                          {tc.x + tx, tc.y, tc.z + tz},
                          {tc.x - tx, tc.y, tc.z + tz}};
  quad(t[0], t[3], t[2], t[1]);  // top (+y)
  quad(b[0], b[1], b[2], b[3]);  // bottom (-y)
  quad(b[0], t[0], t[1], b[1]);  // back (-z)
  quad(b[2], t[2], t[3], b[3]);  // front (+z)
  quad(b[1], t[1], t[2], b[2]);  // right (+x)
  quad(b[3], t[3], t[0], b[0]);  // left (-x)
}

// Base is the centre of the bottom face, not of the shape. With a top radius of 0 the sides become
// single triangles and the top cap is left out.
void MeshBuilder::prism(glm::vec3 base, float height, float rb, float rt, int sides) {
  const glm::vec3 top = base + glm::vec3(0, height, 0);
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    const glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    if (rt > 0)
      quad(base + d0 * rb, top + d0 * rt, top + d1 * rt, base + d1 * rb);
    else
      triangle(base + d0 * rb, top, base + d1 * rb);
    if (rt > 0) triangle(top, top + d1 * rt, top + d0 * rt);
    triangle(base, base + d0 * rb, base + d1 * rb);
  }
}

// Rings run from the south pole (ring 0) to the north pole. The first and last bands use triangles
// because two of their corners meet at the pole, so at least 2 rings are needed. With 4 rings and
// 7 sides that makes 14 triangles and 14 quads.
void MeshBuilder::ball(glm::vec3 c, glm::vec3 r, int rings, int sides) {
  auto at = [&](int ring, int side) {
    const float lat = kPi * static_cast<float>(ring) / static_cast<float>(rings) - kPi / 2;
    const float lon = 2 * kPi * static_cast<float>(side) / static_cast<float>(sides);
    return c + r * glm::vec3(std::cos(lat) * std::cos(lon), std::sin(lat),
                             std::cos(lat) * std::sin(lon));
  };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < sides; ++j) {
      const glm::vec3 a = at(i, j), b = at(i, j + 1), cc = at(i + 1, j + 1), d = at(i + 1, j);
      if (i == 0)
        triangle(a, d, cc);
      else if (i == rings - 1)
        triangle(a, d, b);
      else
        quad(a, d, cc, b);
    }
}

// The winding makes the ring face up (+y) only, so with back faces culled it cannot be seen from
// below.
void MeshBuilder::ring(glm::vec3 c, float ri, float ro, int sides) {
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    const glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    quad(c + d0 * ri, c + d1 * ri, c + d1 * ro, c + d0 * ro);
  }
}

// Here c is the middle of the width, unlike prism(), which starts at its base. The two caps use
// opposite windings so that both face outwards.
void MeshBuilder::wheel(glm::vec3 c, float r, float w, int sides) {
  const glm::vec3 hx(w * 0.5f, 0, 0);
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    const glm::vec3 d0(0, std::cos(a0) * r, std::sin(a0) * r);
    const glm::vec3 d1(0, std::cos(a1) * r, std::sin(a1) * r);
    quad(c - hx + d0, c - hx + d1, c + hx + d1, c + hx + d0);
    triangle(c + hx, c + hx + d0, c + hx + d1);
    triangle(c - hx, c - hx + d1, c - hx + d0);
  }
}

}  // namespace horde
