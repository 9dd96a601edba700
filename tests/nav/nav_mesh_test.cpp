// The mesh build from boxes: what is walkable, what blocks, how links join the ground, and the
// errors of an input that cannot make a mesh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/nav/nav_mesh.h"
#include "tests/nav/nav_test_support.h"

namespace horde::test {
namespace {

using ::testing::HasSubstr;

NavBox slab(glm::vec3 center, glm::vec3 size) {
  return {glm::translate(glm::mat4(1.0f), center), glm::vec3(0.0f), size};
}
// A walkable slab with its top face at height 0.
NavBox groundBox(float x, float z, float sx, float sz) {
  return slab({x, -0.1f, z}, {sx, 0.2f, sz});
}

std::unique_ptr<NavMesh> buildOk(const NavBuildInput& in, NavSettings s = {}) {
  std::string error;
  auto mesh = NavMesh::build(in, s, error);
  EXPECT_TRUE(mesh) << error;
  return mesh;
}

// Walkable ground right under `p` (the nearest mesh point may be farther than the search box).
bool onMesh(const NavMesh& m, glm::vec3 p) {
  const auto q = m.nearestPoint(p, {0.05f, 1.0f, 0.05f});
  return q && flatDistance(*q, p) < 0.01f;
}

TEST(NavMeshBuild, FlatGroundIsWalkableInsideTheAgentRadius) {
  NavBuildInput in;
  in.surfaces.push_back(groundBox(0, 0, 20, 20));
  auto mesh = buildOk(in);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->tileCount(), 1);
  EXPECT_TRUE(onMesh(*mesh, {0, 0, 0}));
  EXPECT_TRUE(onMesh(*mesh, {9.0f, 0, 9.0f}));
  // The edge keeps the agent radius (rounded up to whole cells) free.
  EXPECT_FALSE(onMesh(*mesh, {9.8f, 0, 0}));
  const auto p = mesh->nearestPoint({3, 1.5f, 3}, {1, 2, 1});
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->y, 0.0f, 0.01f);
}

TEST(NavMeshBuild, ObstacleBlocksAndPathGoesAround) {
  NavBuildInput in;
  in.surfaces.push_back(groundBox(0, 0, 30, 30));
  // A wall across the middle, open at the +x end.
  in.obstacles.push_back(slab({-3, 1.5f, 0}, {24, 3, 1}));
  auto mesh = buildOk(in);
  ASSERT_TRUE(mesh);
  EXPECT_FALSE(onMesh(*mesh, {0, 0, 0}));  // inside the wall's footprint
  const auto path = mesh->findPath({0, 0, -5}, {0, 0, 5});
  ASSERT_GE(path.size(), 3u);
  EXPECT_NEAR(path.back().z, 5.0f, 0.05f);
  // Every leg stays clear of the wall: the path turns round its open end at x > 9.
  bool passedEnd = false;
  for (const glm::vec3& c : path) passedEnd |= c.x > 9.0f;
  EXPECT_TRUE(passedEnd);
  for (size_t i = 1; i < path.size(); ++i) {
    const glm::vec3 a = path[i - 1], b = path[i];
    if ((a.z < -0.5f && b.z > 0.5f) || (a.z > 0.5f && b.z < -0.5f)) {
      const float t = (0.0f - a.z) / (b.z - a.z);
      EXPECT_GT(a.x + t * (b.x - a.x), 9.0f) << "leg " << i << " crosses the wall";
    }
  }
}

TEST(NavMeshBuild, LowOverhangBlocksButAHighOneLetsAgentsThrough) {
  struct Case {
    float gap;  // between the ground and the underside of the overhang
    bool walkable;
  };
  for (const Case c : {Case{1.0f, false}, Case{3.0f, true}}) {
    NavBuildInput in;
    in.surfaces.push_back(groundBox(0, 0, 20, 20));
    in.obstacles.push_back(slab({0, c.gap + 0.5f, 0}, {6, 1, 6}));
    auto mesh = buildOk(in);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(onMesh(*mesh, {0, 0, 0}), c.walkable) << "gap " << c.gap;
  }
}

TEST(NavMeshBuild, BoxesAreSolidNotHollowShells) {
  // Faces alone would leave room to walk inside a tall block or under a thick platform.
  NavBuildInput in;
  in.surfaces.push_back(groundBox(0, 0, 40, 20));
  in.obstacles.push_back(slab({-10, 5, 0}, {8, 10, 8}));  // a building 10 m tall
  in.surfaces.push_back(slab({10, 2, 0}, {8, 4, 8}));     // a platform 4 m thick
  auto mesh = buildOk(in);
  ASSERT_TRUE(mesh);
  EXPECT_FALSE(onMesh(*mesh, {-10, 0, 0}));
  EXPECT_FALSE(onMesh(*mesh, {10, 0, 0}));
  EXPECT_TRUE(onMesh(*mesh, {10, 4, 0}));     // its top is ground
  EXPECT_FALSE(onMesh(*mesh, {-10, 10, 0}));  // a roof is not
  const auto top = mesh->nearestPoint({10, 4.5f, 0}, {0.1f, 1.0f, 0.1f});
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->y, 4.0f, 0.2f);
}

TEST(NavMeshBuild, TransformPlacesRotatesAndScalesTheBox) {
  NavBuildInput in;
  // A unit box scaled to 40 x 0.2 x 4 and turned 90 degrees: it runs along z.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), {5, -0.1f, 0});
  m = glm::rotate(m, glm::radians(90.0f), {0, 1, 0});
  m = glm::scale(m, {40, 0.2f, 4});
  in.surfaces.push_back({m, glm::vec3(0.0f), glm::vec3(1.0f)});
  auto mesh = buildOk(in);
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(onMesh(*mesh, {5, 0, 15}));
  EXPECT_FALSE(onMesh(*mesh, {15, 0, 0}));
  EXPECT_GT(mesh->tileCount(), 1);  // 40 m is more than one 32 m tile
}

TEST(NavMeshBuild, CitySizedGroundIsTiled) {
  NavBuildInput in;
  in.surfaces.push_back(groundBox(0, 0, 200, 200));
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      in.obstacles.push_back(slab({-80.0f + i * 40, 10, -80.0f + j * 40}, {20, 20, 20}));
  auto mesh = buildOk(in);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->tileCount(), 49);  // 200 m in tiles of 32 m: 7 x 7
  // Across tile borders, round the blocks, corner to corner.
  const auto path = mesh->findPath({-95, 0, -95}, {95, 0, 95});
  ASSERT_FALSE(path.empty());
  EXPECT_LT(flatDistance(path.back(), {95, 0, 95}), 0.05f);
}

TEST(NavMeshBuild, LinkJoinsGroundOnBothSidesOfAGap) {
  struct Case {
    const char* what;
    glm::vec3 start, end;
    NavLinkState state;
  };
  const Case cases[] = {
      {"across the gap", {-1.2f, 0, 0}, {1.2f, 0, 0}, NavLinkState::Connected},
      {"end in the air", {-1.2f, 0, 0}, {0, 0, 0}, NavLinkState::EndOffMesh},
      {"start far away", {-1.2f, 0, 30}, {1.2f, 0, 0}, NavLinkState::StartOffMesh},
  };
  for (const Case& c : cases) {
    NavBuildInput in;
    in.surfaces.push_back(groundBox(-6, 0, 10, 10));  // x from -11 to -1
    in.surfaces.push_back(groundBox(6, 0, 10, 10));   // x from 1 to 11
    in.links.push_back({c.start, c.end, 0.8f, true, 7});
    auto mesh = buildOk(in);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->linkState(7), c.state) << c.what;
  }
}

TEST(NavMeshBuild, PathUsesALinkWhereTheGroundDoesNotConnect) {
  NavBuildInput in;
  in.surfaces.push_back(groundBox(-6, 0, 10, 10));
  in.surfaces.push_back(groundBox(6, 0, 10, 10));
  auto without = buildOk(in);
  ASSERT_TRUE(without);
  // No link: the path ends at the near edge of the first slab.
  auto stuck = without->findPath({-5, 0, 0}, {5, 0, 0});
  ASSERT_FALSE(stuck.empty());
  EXPECT_LT(stuck.back().x, -1.0f);
  in.links.push_back({{-1.2f, 0, 0}, {1.2f, 0, 0}, 0.8f, false, 1});
  auto with = buildOk(in);
  ASSERT_TRUE(with);
  auto across = with->findPath({-5, 0, 0}, {5, 0, 0});
  ASSERT_FALSE(across.empty());
  EXPECT_LT(flatDistance(across.back(), {5, 0, 0}), 0.05f);
  // One way only: no way back.
  auto back = with->findPath({5, 0, 0}, {-5, 0, 0});
  ASSERT_FALSE(back.empty());
  EXPECT_GT(back.back().x, 1.0f);
}

TEST(NavMeshBuild, InputThatMakesNoMeshIsAnError) {
  struct Case {
    const char* what;
    NavBuildInput in;
    NavSettings settings;
    const char* message;
  };
  NavSettings tiny;
  tiny.cellSize = 0;
  NavBuildInput covered;
  covered.surfaces.push_back(groundBox(0, 0, 10, 10));
  covered.obstacles.push_back(slab({0, 3, 0}, {12, 6, 12}));
  NavBuildInput huge;
  huge.surfaces.push_back(groundBox(0, 0, 1e5f, 1e5f));
  NavBuildInput plain;
  plain.surfaces.push_back(groundBox(0, 0, 10, 10));
  const Case cases[] = {
      {"no surface", {}, {}, "no walkable surface"},
      {"all covered", covered, {}, "nothing is walkable"},
      {"too large", huge, {}, "too large"},
      {"bad settings", plain, tiny, "cell sizes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(NavMesh::build(c.in, c.settings, error), nullptr) << c.what;
    EXPECT_THAT(error, HasSubstr(c.message)) << c.what;
  }
}

}  // namespace
}  // namespace horde::test
