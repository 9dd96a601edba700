// Generated meshes, textures and figure poses: what the renderer draws before any GL is
// involved.
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/render/gl/mesh_library.h"
#include "engine/render/gl/pose.h"
#include "engine/render/gl/texture_gen.h"

namespace horde {
namespace {

// Builds meshes, textures and poses as plain data and checks them on the CPU, with no window or GL
// context. Meshes come from buildMesh by id, and generatedMeshNamed turns a scene field's text
// into that id. Texture paths go through generateTexture for pixels, skinColorOf for the horde's
// colour and textureTiling for how the picture is laid. Animation states go through poseKindOf to
// a kind, which poseOf then evaluates at a time counted in clip lengths. The limits are mostly
// tolerances, so shapes and colours can be retuned within them.
TEST(GeneratedMeshes, EveryMeshIsWellFormed) {
  for (int i = 0; i < kGeneratedMeshCount; ++i) {
    const auto id = static_cast<GeneratedMesh>(i);
    SCOPED_TRACE(generatedMeshName(id));
    const MeshData m = buildMesh(id);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // The bound is strict: with 24 vertices the highest valid index is 23, and 24 would read past
    // the vertex data.
    for (uint32_t k : m.indices) ASSERT_LT(k, m.vertices.size());
    for (const MeshVertex& v : m.vertices) {
      ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                  std::isfinite(v.position.z));
      ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
      ASSERT_GE(v.color.a, 0.0f);
      ASSERT_LE(v.color.a, 1.0f);
    }
    // The printed name must lead back to the same id, so a new mesh needs its name known to the
    // lookup as well as to the name table.
    EXPECT_EQ(generatedMeshNamed(generatedMeshName(id)), id);
  }
}

// Width (x extent), forward reach (max z) and glow of a figure.
struct Silhouette {
  // Height is the top bound measured from y = 0, not from the lowest vertex, which holds for
  // figures standing on the ground. The glow is a flag, 0 or 1, kept as a float beside the sizes.
  float width, height, reach, glowAboveHead;
};

// Vertex alpha tells glowing parts from lit ones, split at 0.5. The first pass must finish before
// the second, since the glow is judged against the highest lit vertex. With a lit top at 1.80, a
// glowing vertex at 1.84 does not count and one at 1.86 does, so glowing eyes or hands are
// ignored.
Silhouette silhouette(GeneratedMesh id) {
  const MeshData m = buildMesh(id);
  Silhouette s{m.boundsMax.x - m.boundsMin.x, m.boundsMax.y, m.boundsMax.z, 0};
  float top = 0;  // of the lit body
  for (const MeshVertex& v : m.vertices)
    if (v.color.a < 0.5f) top = std::max(top, v.position.y);
  for (const MeshVertex& v : m.vertices)
    if (v.color.a > 0.5f && v.position.y > top + 0.05f) s.glowAboveHead = 1;
  return s;
}

TEST(GeneratedMeshes, ZombieKindsHaveTheirOwnSilhouettes) {
  const Silhouette plain = silhouette(GeneratedMesh::Zombie0);
  const Silhouette ranged = silhouette(GeneratedMesh::Zombie1);
  const Silhouette berserker = silhouette(GeneratedMesh::Zombie2);
  const Silhouette healer = silhouette(GeneratedMesh::Zombie3);
  const Silhouette area = silhouette(GeneratedMesh::Zombie4);
  EXPECT_GT(ranged.reach, plain.reach + 0.3f) << "arms held forward";
  // A ratio, not a fixed margin: if the plain figure were 0.8 wide, this one would have to be
  // wider than 1.04.
  EXPECT_GT(berserker.width, plain.width * 1.3f) << "bulky";
  EXPECT_GT(berserker.height, plain.height) << "bigger";
  EXPECT_EQ(healer.glowAboveHead, 1) << "a glowing halo";
  EXPECT_EQ(plain.glowAboveHead, 0);
  EXPECT_GT(area.width, berserker.width) << "the widest";
  EXPECT_LT(area.height, berserker.height);
}

TEST(GeneratedMeshes, FiguresStandOnTheGroundWithPartsToPose) {
  for (GeneratedMesh id : {GeneratedMesh::Zombie0, GeneratedMesh::Zombie1, GeneratedMesh::Zombie2,
                           GeneratedMesh::Zombie3, GeneratedMesh::Zombie4, GeneratedMesh::Civilian0,
                           GeneratedMesh::Civilian1}) {
    SCOPED_TRACE(generatedMeshName(id));
    const MeshData m = buildMesh(id);
    // The far version keeps the figure's size with far fewer triangles.
    const MeshData far = buildMesh(id, true);
    // Asks for under three quarters of the near version's indices without dividing: if the near
    // mesh has 1200, the far one must stay below 900.
    EXPECT_LT(far.indices.size() * 4, m.indices.size() * 3);
    EXPECT_NEAR(far.boundsMin.y, 0.0f, 0.02f);
    EXPECT_NEAR(far.boundsMax.y, m.boundsMax.y, 0.05f);
    EXPECT_NEAR(far.boundsMax.x - far.boundsMin.x, m.boundsMax.x - m.boundsMin.x, 0.1f);
    EXPECT_TRUE(m.figure);
    EXPECT_NEAR(m.boundsMin.y, 0.0f, 0.02f);
    EXPECT_GT(m.hipHeight, 0.4f);
    EXPECT_LT(m.hipHeight, m.boundsMax.y);
    // Parts are stored as floats on the vertices; casting them to int and collecting them in a set
    // counts the distinct ones. A limb merged into the body would leave fewer than six.
    std::set<int> parts;
    for (const MeshVertex& v : m.vertices) parts.insert(static_cast<int>(v.part));
    EXPECT_EQ(parts.size(), 6u) << "body, head, two arms, two legs";
    // Legs hang from the hip: their pivots sit at hip height.
    for (const MeshVertex& v : m.vertices)
      if (v.part == static_cast<float>(MeshPart::LegLeft)) {
        // The pivot is the point a limb turns about, so one stray vertex would tear away from its
        // leg when posed.
        ASSERT_NEAR(v.pivot.y, m.hipHeight, 1e-4f);
      }
  }
  EXPECT_FALSE(buildMesh(GeneratedMesh::Car).figure);
}

// Walks the enum by number from Building to Van, so the values between those two must stay
// contiguous and be props. A mesh inserted in that range is held to the same box.
TEST(GeneratedMeshes, PropsFillTheUnitBoxLikeTheCube) {
  // Scenes size props by their object's scale, as they would a cube: a prop built in metres
  // would come out that many times too big.
  for (int i = static_cast<int>(GeneratedMesh::Building); i <= static_cast<int>(GeneratedMesh::Van);
       ++i) {
    const auto id = static_cast<GeneratedMesh>(i);
    SCOPED_TRACE(generatedMeshName(id));
    const MeshData m = buildMesh(id);
    for (int axis = 0; axis < 3; ++axis) {
      // The unit box runs from -0.5 to 0.5 on each axis; the extra 0.06 leaves room for small
      // overhangs.
      EXPECT_GE(m.boundsMin[axis], -0.56f);
      EXPECT_LE(m.boundsMax[axis], 0.56f);
    }
    const glm::vec3 size = m.boundsMax - m.boundsMin;
    // The longest side must nearly fill the box, which catches a prop built too small. The other
    // sides may be short, since a long vehicle is low and narrow.
    EXPECT_GT(std::max({size.x, size.y, size.z}), 0.9f);
  }
}

TEST(GeneratedMeshes, FieldsNameMeshesByTableOrWords) {
  // The rows mix exact names, folders, capitals and words that stand for a mesh. Some fix a
  // precedence: "FX/people_hit" has to give the bite and not the ordinary hit, and "FX/Corpse_hit"
  // the hit. Empty and unknown names give no value instead of a fallback mesh.
  struct Case {
    const char* field;
    std::optional<GeneratedMesh> mesh;
  } cases[] = {
      {"cube", GeneratedMesh::Cube},
      {"plane", GeneratedMesh::Plane},
      {"meshes/zombie3", GeneratedMesh::Zombie3},
      {"zombie4", GeneratedMesh::Zombie4},
      {"Zombies/Zombie2", GeneratedMesh::Zombie2},
      {"people/citizen1", GeneratedMesh::Civilian1},
      {"people/citizen0", GeneratedMesh::Civilian0},
      {"city/house_a", GeneratedMesh::Building},
      {"meshes/fx/heal", GeneratedMesh::FxHeal},
      {"FX/FX_getCoin", GeneratedMesh::FxCoin},
      {"FX/Corpse_hit", GeneratedMesh::FxHit},
      {"FX/people_hit", GeneratedMesh::FxBite},
      {"jiantou", GeneratedMesh::Arrow},
      {"zhishi", GeneratedMesh::Fallen},
      {"vehicles/bus", GeneratedMesh::Bus},
      {"", std::nullopt},
      {"meshes/teapot", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(generatedMeshNamed(c.field), c.mesh) << c.field;
}

float distance(glm::vec3 a, glm::vec3 b) {
  return glm::length(a - b);
}

TEST(SkinTextures, HordeColoursAreClearlyApart) {
  // The player's colour goes in first, so index 0 in a failure message is the player and index n
  // is rival n - 1.
  std::vector<glm::vec3> colours{playerSkinColor()};
  for (int i = 0; i < kRivalColorCount; ++i) colours.push_back(rivalSkinColor(i));
  // Starting b after a compares each pair once and never a colour with itself. The distance is
  // taken in RGB from 0 to 1, where black to white is about 1.73.
  for (size_t a = 0; a < colours.size(); ++a)
    for (size_t b = a + 1; b < colours.size(); ++b)
      EXPECT_GT(distance(colours[a], colours[b]), 0.3f) << a << " vs " << b;
}

TEST(SkinTextures, NamesPickColours) {
  EXPECT_EQ(skinColorOf("textures/skins/player"), playerSkinColor());
  EXPECT_EQ(skinColorOf("skins/Player"), playerSkinColor());
  // Numbered rivals, from 0 or from 1, never share a colour.
  for (int first : {0, 1}) {
    // Tuples are used because glm vectors have no ordering for std::set. Any run of
    // kRivalColorCount consecutive numbers, starting at 0 or at 1, must give that many different
    // colours; wrapping the number round the count satisfies both.
    std::set<std::tuple<float, float, float>> seen;
    for (int i = first; i < first + kRivalColorCount; ++i) {
      const glm::vec3 c = skinColorOf("skins/enemy" + std::to_string(i));
      seen.insert({c.r, c.g, c.b});
      EXPECT_NE(c, playerSkinColor());
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kRivalColorCount));
  }
  const glm::vec3 red = skinColorOf("skins/red");
  EXPECT_GT(red.r, 0.7f);
  EXPECT_LT(red.g, 0.3f);
  // Any other name: a rival colour, the same every time.
  const glm::vec3 other = skinColorOf("skins/whatever");
  EXPECT_EQ(other, skinColorOf("skins/whatever"));
  bool isRival = false;
  for (int i = 0; i < kRivalColorCount; ++i) isRival = isRival || other == rivalSkinColor(i);
  EXPECT_TRUE(isRival);
}

TEST(SkinTextures, SkinHalfShowsTheHordeColour) {
  for (const char* path : {"textures/skins/player", "skins/enemy3"}) {
    SCOPED_TRACE(path);
    const ImageRgba img = generateTexture(path);
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.pixels.size(), 64u * 64u * 4u);
    // Averages the left 32 of the 64 columns, which is the skin half. Bytes are scaled to 0..1 to
    // match skinColorOf.
    glm::vec3 sum(0.0f);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint8_t* p = img.at(x, y);
        sum += glm::vec3(p[0], p[1], p[2]) / 255.0f;
      }
    // 64 rows of 32 columns make 2048 samples; changing the loop bounds means changing this
    // divisor too.
    const glm::vec3 mean = sum / (64.0f * 32.0f);
    const glm::vec3 want = skinColorOf(path);
    // Same hue: the mean is close to the colour after normalising brightness.
    EXPECT_LT(distance(glm::normalize(mean), glm::normalize(want)), 0.15f);
  }
}

TEST(SkinTextures, OtherPathsGetShapesAndColourWords) {
  const ImageRgba red = generateTexture("ui/blood_red");
  // Points at the four bytes of one pixel: red, green, blue, alpha.
  const uint8_t* mid = red.at(32, 32);
  EXPECT_GT(mid[0], 180);
  EXPECT_LT(mid[1], 80);
  EXPECT_EQ(mid[3], 255);
  const ImageRgba knob = generateTexture("ui/joystick_knob");
  EXPECT_EQ(knob.at(0, 0)[3], 0) << "a disc is see-through in its corners";
  EXPECT_EQ(knob.at(32, 32)[3], 255);
  // Both the leading "textures/" and the extension are dropped, so differently written fields
  // reach the same picture.
  EXPECT_EQ(normalizedTexturePath("textures/skins/a.png"), "skins/a");
  // A facade has both wall and window pixels; the road is dark with a light lane line.
  const ImageRgba facade = generateTexture("textures/city/facade_red");
  int windows = 0, walls = 0;
  for (int y = 0; y < facade.height; ++y)
    for (int x = 0; x < facade.width; ++x) {
      const uint8_t* p = facade.at(x, y);
      // Each comparison adds 0 or 1. A window is bluer than red by more than 30 and a wall redder
      // than blue by more than 60, so no pixel counts as both, and pixels between the two count as
      // neither. The bytes are promoted to int, so 240 + 30 is 270 and does not wrap.
      windows += p[2] > p[0] + 30;
      walls += p[0] > p[2] + 60;
    }
  EXPECT_GT(windows, 1000);
  EXPECT_GT(walls, 3000);
  const ImageRgba road = generateTexture("city/road");
  EXPECT_LT(road.at(10, 4)[0], 90);
  EXPECT_GT(road.at(63, 4)[0], 200);
}

TEST(CityTextures, SurfacesAreLaidInMetresOthersByTheMesh) {
  // The rows under city/ are laid in metres, with or without the "textures/" prefix. The
  // "skins/wall3" row shows that a building word elsewhere in the path is not enough.
  struct Case {
    const char* path;
    bool inMetres;
  } cases[] = {
      {"textures/city/facade", true},
      {"city/facade_grey", true},
      {"city/road", true},
      {"city/crossing", true},
      {"city/asphalt", true},
      {"city/pavement", true},
      {"city/kerb", true},
      {"city/grass", true},
      {"city/roof", true},
      {"city/fence", true},
      {"city/brick", true},
      {"skins/player", false},
      {"textures/skins/wall3", false},
      {"ui/coin", false},
      {"ui/panel", false},
  };
  for (const Case& c : cases) {
    const TextureTiling t = textureTiling(c.path);
    EXPECT_EQ(t.inMetres(), c.inMetres) << c.path;
    // Holds for paths not laid in metres too, so the count can be used as a divisor without a
    // check.
    EXPECT_GE(t.cellsPerTile, 1) << c.path;
  }
}

// Mean difference of neighbouring pixels across the picture's wrap (last column to the first,
// last row to the first) and inside it.
struct Seams {
  // Both are averages per pair of pixels, each pair being the summed difference of three colour
  // channels.
  float wrap = 0, inside = 0;
};
// Compares the picture's outer edges with the two columns and two rows that meet at its middle,
// which serve as the yardstick for its normal roughness. Each loop adds one horizontal and one
// vertical pair per row, hence the division by twice the height. The k % w keeps the column in
// range when the picture is taller than it is wide.
Seams seams(const ImageRgba& img) {
  // The bytes become floats before subtracting, and alpha is left out.
  auto diff = [&](int x0, int y0, int x1, int y1) {
    float d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(float(img.at(x0, y0)[c]) - float(img.at(x1, y1)[c]));
    return d;
  };
  Seams s;
  const int w = img.width, h = img.height;
  for (int k = 0; k < h; ++k) s.wrap += diff(w - 1, k, 0, k) + diff(k % w, h - 1, k % w, 0);
  for (int k = 0; k < h; ++k)
    s.inside += diff(w / 2 - 1, k, w / 2, k) + diff(k % w, h / 2 - 1, k % w, h / 2);
  s.wrap /= 2.0f * h;
  s.inside /= 2.0f * h;
  return s;
}

TEST(CityTextures, TiledSurfacesShowNoSeams) {
  // Laid over whole streets, a picture repeats many times: its edges must meet.
  for (const char* path : {"city/asphalt", "city/grass", "city/facade", "city/roof", "city/road"}) {
    SCOPED_TRACE(path);
    const Seams s = seams(generateTexture(path));
    // The limit scales with the picture's own grain: an inside difference of 5 allows a wrap below
    // 16. The constant 6 keeps a nearly flat picture, whose inside difference is close to 0, from
    // failing on slight noise.
    EXPECT_LT(s.wrap, s.inside * 2 + 6);
  }
}

TEST(CityTextures, FenceIsSeeThroughBetweenItsBars) {
  const ImageRgba fence = generateTexture("city/fence");
  int open = 0, solid = 0;
  // Starts at byte 3 and steps by 4 to visit just the alpha values. The conditional picks which
  // counter to increment; a pixel is open at alpha 0 exactly, so a faint one counts as solid.
  for (size_t i = 3; i < fence.pixels.size(); i += 4) (fence.pixels[i] == 0 ? open : solid)++;
  EXPECT_GT(open, solid) << "mostly air";
  EXPECT_GT(solid, 128 * 8) << "a post and rails at least";
}

TEST(FigurePoses, StateNamesPickWhatTheBodyDoes) {
  // Matching ignores case and accepts longer names, such as "attack_2" and "dieReal". "stand_up"
  // must be told apart from "stand", so the rising words have to win over the plain one. An empty
  // state gives the standing pose.
  struct Case {
    const char* state;
    PoseKind kind;
  } cases[] = {
      {"run", PoseKind::Run},        {"Walk", PoseKind::Walk},     {"atk", PoseKind::Lunge},
      {"attack_2", PoseKind::Lunge}, {"die", PoseKind::Fall},      {"dieReal", PoseKind::Fall},
      {"recover", PoseKind::Rise},   {"stand_up", PoseKind::Rise}, {"afraid", PoseKind::Cower},
      {"stand", PoseKind::Stand},    {"idle", PoseKind::Stand},    {"", PoseKind::Stand},
  };
  for (const Case& c : cases) EXPECT_EQ(poseKindOf(c.state), c.kind) << c.state;
}

TEST(FigurePoses, MotionFollowsNormalisedTime) {
  // Falling ends lying and stays there; rising ends upright.
  EXPECT_FLOAT_EQ(poseOf(PoseKind::Fall, 0).fall, 0);
  // fall runs from 0 for upright to 1 for lying. Times past the end are held at 1, so a body does
  // not get up again when its clip time runs on.
  EXPECT_FLOAT_EQ(poseOf(PoseKind::Fall, 1).fall, 1);
  EXPECT_FLOAT_EQ(poseOf(PoseKind::Fall, 7.5).fall, 1);
  EXPECT_FLOAT_EQ(poseOf(PoseKind::Rise, 0).fall, 1);
  EXPECT_FLOAT_EQ(poseOf(PoseKind::Rise, 1).fall, 0);
  // A stride loops with the clip; a lunge peaks mid-clip and is back at the end.
  EXPECT_NEAR(poseOf(PoseKind::Run, 0.25).stridePhase, poseOf(PoseKind::Run, 3.25).stridePhase,
              1e-4f);
  // stride is how far the legs swing, kept apart from stridePhase, which says where in the step
  // they are.
  EXPECT_GT(poseOf(PoseKind::Run, 0.25).stride, 0.9f);
  EXPECT_NEAR(poseOf(PoseKind::Lunge, 0.5).lunge, 1, 1e-4f);
  EXPECT_NEAR(poseOf(PoseKind::Lunge, 0.999).lunge, 0, 0.01f);
  // Nonsense times do not poison the shader.
  const FigurePose p = poseOf(PoseKind::Run, std::nan(""));
  // A NaN would pass through sine or fraction arithmetic unchanged, so the time has to be caught
  // before the pose is computed.
  EXPECT_TRUE(std::isfinite(p.stridePhase) && std::isfinite(p.bob));
  // Time before the start is held at 0; unclamped, -3 would tip the body the wrong way.
  EXPECT_EQ(poseOf(PoseKind::Fall, -3).fall, 0);
}

}  // namespace
}  // namespace horde
