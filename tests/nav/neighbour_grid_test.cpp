// The grid behind the agents' neighbour search: every point within the range of a query is
// reported, and once, however the points are spread (a dense clump, a few points over a wide
// area that make the cells grow, points on cell borders, all on one spot).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/nav/internal/neighbour_grid.h"

namespace horde::test {
namespace {

struct GridCase {
  std::string name;
  std::function<std::vector<glm::vec2>()> points;
  float cellSize;
  float range;
};

void PrintTo(const GridCase& c, std::ostream* os) {
  *os << c.name;
}

// A small deterministic spread in [0, 1).
float unit(uint32_t i, uint32_t salt) {
  const uint32_t h = (i * 2654435761u) ^ (salt * 40503u + 0x9e3779b9u);
  return static_cast<float>((h * 747796405u) >> 8) / static_cast<float>(1u << 24);
}

std::vector<glm::vec2> spread(int n, float side, glm::vec2 at = {0, 0}) {
  std::vector<glm::vec2> p;
  for (int i = 0; i < n; ++i) p.push_back(at + glm::vec2(unit(i, 1), unit(i, 2)) * side);
  return p;
}

class NeighbourGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(NeighbourGridTest, ReportsEveryPointInRangeOnce) {
  const GridCase& c = GetParam();
  const std::vector<glm::vec2> pts = c.points();
  NeighbourGrid grid;
  // Built twice: the second build reuses the buffers of the first, as every step does.
  grid.build(spread(37, 500.0f, {-900, 40}), 0.3f);
  grid.build(pts, c.cellSize);
  std::vector<uint32_t> order = grid.sorted();
  ASSERT_EQ(order.size(), pts.size());
  std::sort(order.begin(), order.end());
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i) << "not a permutation";

  for (size_t q = 0; q < pts.size(); ++q) {
    std::vector<int> seen(pts.size(), 0);
    grid.query(pts[q], c.range, [&](uint32_t place) { ++seen[grid.sorted()[place]]; });
    for (size_t i = 0; i < pts.size(); ++i) {
      ASSERT_LE(seen[i], 1) << "point " << i << " reported twice to query " << q;
      const glm::vec2 d = pts[i] - pts[q];
      if (d.x * d.x + d.y * d.y <= c.range * c.range) {
        ASSERT_EQ(seen[i], 1) << "point " << i << " in range of " << q << " missed";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Spreads, NeighbourGridTest,
    ::testing::Values(
        GridCase{"DenseClump",
                 [] {
                   return spread(600, 12.0f, {-30, 7});
                 },
                 0.55f, 1.1f},
        GridCase{"FewOverAWideArea",
                 [] {
                   auto p = spread(40, 3000.0f, {-1500, -1500});
                   p.push_back({10.0f, 10.0f});
                   p.push_back({10.9f, 10.2f});
                   return p;
                 },
                 0.55f, 1.1f},
        GridCase{"OnCellBorders",
                 [] {
                   std::vector<glm::vec2> p;
                   for (int i = -6; i <= 6; ++i)
                     for (int j = -6; j <= 6; ++j)
                       p.push_back(glm::vec2(static_cast<float>(i), static_cast<float>(j)) * 0.5f);
                   return p;
                 },
                 0.5f, 1.0f},
        GridCase{"AllOnOneSpot", [] { return std::vector<glm::vec2>(20, glm::vec2(3, -4)); }, 0.55f,
                 1.1f},
        GridCase{"RangeWiderThanCells", [] { return spread(300, 8.0f); }, 0.3f, 1.1f}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace horde::test
