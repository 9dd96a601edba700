/*
 * Maps mesh names to built-in meshes and generates their geometry in code. A field is resolved to
 * an id by primitive name, exact name or keyword, and buildMesh() turns the id into vertices
 * through MeshBuilder. Figures also carry parts, pivots and a hip height, which the vertex shader
 * needs to pose them. Many props are made directly in a box of about one unit, while vehicles are
 * made in metres and then fitted to it, so the object's scale sets the real size. Bounds are
 * computed last, once the vertices are final.
 */
#include "engine/render/gl/mesh_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

namespace horde {

namespace {

constexpr float kPi = 3.14159265358979f;

// Indexed by the value of GeneratedMesh, so the order must follow the enum exactly. An entry left
// out at the end would be a null pointer, which the name comparison in generatedMeshNamed() would
// then read.
constexpr const char* kNames[kGeneratedMeshCount] = {
    "cube",    "sphere",   "capsule", "cylinder",  "plane",     "quad",     "zombie0", "zombie1",
    "zombie2", "zombie3",  "zombie4", "civilian0", "civilian1", "building", "tower",   "shop",
    "road",    "pavement", "fence",   "tree",      "lamp",      "bench",    "bin",     "hydrant",
    "car",     "bus",      "van",     "fx/bite",   "fx/hit",    "fx/coin",  "fx/heal", "fx/berserk",
    "fx/area", "arrow",    "fallen",  "projectile"};

// Turns the vertices appended since `from` about `pivot`: first around z (sideways), then x.
void turnRange(MeshData& m, size_t from, glm::vec3 pivot, float angleX, float angleZ) {
  // The right-hand factor acts first, hence z before x. It is a pure rotation, so the same matrix
  // also serves the normals.
  glm::mat4 r = glm::rotate(glm::mat4(1.0f), angleX, glm::vec3(1, 0, 0)) *
                glm::rotate(glm::mat4(1.0f), angleZ, glm::vec3(0, 0, 1));
  const glm::mat3 r3(r);
  for (size_t i = from; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    v.position = pivot + r3 * (v.position - pivot);
    v.normal = r3 * v.normal;
  }
}

// Zombie skins: the texture's left half is skin, the right half clothing.
constexpr glm::vec2 kSkinMin{0.02f, 0.02f}, kSkinMax{0.48f, 0.98f};
// The gap of 0.02 on each side of the middle keeps texture filtering from blending skin into
// clothing.
constexpr glm::vec2 kClothMin{0.52f, 0.02f}, kClothMax{0.98f, 0.98f};

// Proportions of one figure, in metres before scale is applied. The defaults describe the plain
// zombie; the other kinds change some fields before calling figure(). The four colours count only
// when zombie is false.
struct FigureShape {
  float scale = 1;           // overall
  float torsoWidth = 0.56f;  // metres at scale 1
  float torsoDepth = 0.32f;
  float torsoHeight = 0.65f;
  float legHeight = 0.9f;
  float legWidth = 0.22f;
  float armThick = 0.16f;
  float armLength = 0.66f;
  float headSize = 0.34f;
  // At 0 the arm hangs straight down; about 1.57 would hold it level in front. The turn is baked
  // into the vertices, and the shader's swing is added to it.
  float armForward = 0.35f;  // rest angle of the arms towards the front (radians)
  float armOut = 0.08f;      // rest angle away from the body
  float hunch = 0.12f;       // head pushed forward
  bool zombie = true;        // skin-textured (zombies) or vertex-coloured (people)
  bool lowDetail = false;    // far away: no feet, mouth or separate hands
  glm::vec3 shirt{1}, trousers{1}, skin{1}, hair{1};
};

// A two-legged figure posed by parts; returns its hip height.
float figure(MeshData& m, const FigureShape& s) {
  // This builder is separate from the caller's, so its colour, part and texture rectangle do not
  // carry over to shapes the caller adds later.
  MeshBuilder b(m);
  const float k = s.scale;
  const float hip = s.legHeight * k;
  const float top = hip + s.torsoHeight * k;
  // Distance of each leg from the middle. With the defaults it is (0.28 - 0.11) * 0.9 = 0.153, so
  // the legs' outer sides stay within the shoulders.
  const float lx = (s.torsoWidth * 0.5f - s.legWidth * 0.5f) * k * 0.9f;
  // Zombies take their look from the texture and keep the vertex colour white. People use a
  // texture rectangle of zero size, so all corners sample the same point and the vertex colour
  // sets the look.
  auto skinLook = [&] {
    if (s.zombie)
      b.uvRect(kSkinMin, kSkinMax).color(glm::vec3(1));
    else
      b.uvRect({0.25f, 0.5f}, {0.25f, 0.5f}).color(s.skin);
  };
  auto clothLook = [&](glm::vec3 c) {
    if (s.zombie)
      b.uvRect(kClothMin, kClothMax).color(glm::vec3(1));
    else
      b.uvRect({0.25f, 0.5f}, {0.25f, 0.5f}).color(c);
  };
  // Legs hang from the hip.
  for (int side = -1; side <= 1; side += 2) {
    const float x = static_cast<float>(side) * lx;
    // The pivot sits at the top of the leg, so the walk swings the foot and leaves the hip in
    // place. Left is the negative x side.
    b.part(side < 0 ? MeshPart::LegLeft : MeshPart::LegRight, {x, hip, 0});
    clothLook(s.trousers);
    // Far figures have no feet: their legs reach the ground.
    const float foot = s.lowDetail ? 0.0f : 0.1f * k;
    // With a hip at 0.9 and a foot of 0.1 the box is centred at 0.5 and 0.8 high, so it fills
    // exactly the space from foot to hip.
    b.taperedBox({x, (hip + foot) * 0.5f, 0}, {s.legWidth * k, hip - foot, s.legWidth * k},
                 {1.1f, 1.1f}, {0, 0, 0});
    if (s.lowDetail) continue;
    b.color(s.zombie ? glm::vec3(0.35f) : glm::vec3(0.15f, 0.12f, 0.1f));
    // The foot stands on y = 0, and its forward offset lets the toes point to +z, the front of the
    // figure.
    b.box({x, 0.05f * k, 0.04f * k}, {s.legWidth * 1.1f * k, 0.1f * k, s.legWidth * 1.5f * k});
  }
  // Torso, a little wider at the shoulders.
  b.part(MeshPart::Body, {0, hip, 0});
  clothLook(s.shirt);
  // The base is 85 percent of the torso width and the top 1.2 times that, 102 percent, so the
  // shoulders come out at about the nominal width.
  b.taperedBox({0, (hip + top) * 0.5f, 0}, {s.torsoWidth * 0.85f * k, top - hip, s.torsoDepth * k},
               {1.2f, 1.05f}, {0, 0, s.hunch * 0.3f * k});
  // Head.
  const glm::vec3 neck{0, top, s.hunch * 0.4f * k};
  // Head features drawn from here on share this part and pivot, so face and hair tilt together
  // with the head.
  b.part(MeshPart::Head, neck);
  skinLook();
  const float hs = s.headSize * k;
  b.box(neck + glm::vec3(0, hs * 0.5f + 0.03f * k, s.hunch * k * 0.5f), {hs, hs, hs * 0.95f});
  // A point just in front of the head: half its depth is 0.475 of the head size and this lies at
  // 0.48, so the thin feature boxes centred here stick out instead of being buried.
  const glm::vec3 face = neck + glm::vec3(0, hs * 0.58f, s.hunch * k * 0.5f + hs * 0.48f);
  if (s.zombie && s.lowDetail) {
    // A glow of 1 makes the shader replace the lit colour, so the eyes stay bright in shadow.
    b.color({1.0f, 0.85f, 0.2f}, 1.0f);  // the eyes as one glowing band
    b.box(face, {hs * 0.66f, hs * 0.12f, 0.04f * k});
  } else if (s.zombie) {
    b.color({1.0f, 0.85f, 0.2f}, 1.0f);  // glowing eyes
    b.box(face + glm::vec3(-hs * 0.22f, 0, 0), {hs * 0.18f, hs * 0.12f, 0.04f * k});
    b.box(face + glm::vec3(hs * 0.22f, 0, 0), {hs * 0.18f, hs * 0.12f, 0.04f * k});
    // Calling color() without a glow sets it back to 0; otherwise the mouth would shine like the
    // eyes.
    b.color({0.25f, 0.05f, 0.05f});
    b.box(face + glm::vec3(0, -hs * 0.35f, 0), {hs * 0.5f, hs * 0.1f, 0.04f * k});
  } else if (s.lowDetail) {
    b.color(s.hair);
    b.box(neck + glm::vec3(0, hs + 0.06f * k, s.hunch * k * 0.5f - 0.02f * k),
          {hs * 1.08f, hs * 0.28f, hs * 1.05f});
  } else {
    b.color(s.hair);
    b.box(neck + glm::vec3(0, hs + 0.06f * k, s.hunch * k * 0.5f - 0.02f * k),
          {hs * 1.08f, hs * 0.28f, hs * 1.05f});
    b.color({0.1f, 0.1f, 0.1f});
    b.box(face + glm::vec3(-hs * 0.2f, 0, 0), {hs * 0.1f, hs * 0.1f, 0.03f * k});
    b.box(face + glm::vec3(hs * 0.2f, 0, 0), {hs * 0.1f, hs * 0.1f, 0.03f * k});
  }
  // Arms from the shoulders.
  const float sx = s.torsoWidth * 0.5f * k + s.armThick * 0.5f * k;
  for (int side = -1; side <= 1; side += 2) {
    const float x = static_cast<float>(side) * sx;
    const glm::vec3 shoulder{x, top - 0.06f * k, s.hunch * 0.3f * k};
    b.part(side < 0 ? MeshPart::ArmLeft : MeshPart::ArmRight, shoulder);
    // Remembers where this arm starts, so that turnRange() below turns only its vertices and not
    // the body built before it.
    const size_t from = m.vertices.size();
    const float len = s.armLength * k, t = s.armThick * k;
    if (s.lowDetail) {
      skinLook();
      b.box(shoulder - glm::vec3(0, len * 0.5f, 0), {t * 1.05f, len, t * 1.05f});
    } else {
      clothLook(s.shirt);
      // The sleeve covers the upper 60 percent of the arm. The hand box runs from 57 to 99
      // percent, and the small overlap closes the joint.
      b.box(shoulder - glm::vec3(0, len * 0.3f, 0), {t * 1.1f, len * 0.6f, t * 1.1f});
      skinLook();
      b.box(shoulder - glm::vec3(0, len * 0.78f, 0), {t, len * 0.42f, t});
    }
    // A negative turn around x lifts a hanging arm towards +z, and the sign of side moves each arm
    // away from the body. The centre is the same shoulder point the shader uses as pivot, so the
    // arm stays attached while it swings.
    turnRange(m, from, shoulder, -s.armForward, static_cast<float>(side) * s.armOut);
  }
  return hip;
}

// Each kind first sets its proportions, then calls figure(), then adds its extras. The extras need
// the returned hip height, and they must set their own part and pivot, or they would stay behind
// when the figure is posed.
MeshData zombie(int kind, bool low) {
  MeshData m;
  m.figure = true;
  FigureShape s;
  s.lowDetail = low;
  MeshBuilder b(m);
  switch (kind) {
    case 1:  // ranged: slim, both arms held straight out in front
      s.torsoWidth = 0.48f;
      s.armForward = 1.5f;
      s.armOut = 0.02f;
      s.hunch = 0.05f;
      m.hipHeight = figure(m, s);
      // The mouth belongs to the head part, so it follows the head. Scale is 1 for this kind, so
      // the heights are used as they are.
      b.part(MeshPart::Head, {0, m.hipHeight + s.torsoHeight, 0});
      b.color({0.5f, 0.9f, 0.3f}, 0.8f);  // spitting mouth
      b.prism({0, m.hipHeight + s.torsoHeight + 0.1f, 0.28f}, 0.12f, 0.07f, 0.05f, 6);
      break;
    case 2:  // berserker: big and bulky, shoulder spikes
      s.scale = 1.18f;
      s.torsoWidth = 0.9f;
      s.torsoDepth = 0.5f;
      s.torsoHeight = 0.7f;
      s.legWidth = 0.3f;
      s.armThick = 0.28f;
      s.armLength = 0.74f;
      s.headSize = 0.3f;
      s.armForward = 0.5f;
      s.armOut = 0.25f;
      s.hunch = 0.2f;
      m.hipHeight = figure(m, s);
      for (int side = -1; side <= 1; side += 2) {
        // The hip height returned by figure() already includes the scale, but the shape's own
        // fields do not: the shoulders are at (0.9 + 0.7) * 1.18 = 1.888.
        const float top = (s.legHeight + s.torsoHeight) * s.scale;
        b.part(MeshPart::Body, {0, m.hipHeight, 0}).color({0.85f, 0.85f, 0.8f});
        b.uvRect(kClothMin, kClothMax);
        b.prism({static_cast<float>(side) * 0.42f * s.scale, top - 0.02f, 0}, 0.3f, 0.12f, 0, 5);
      }
      break;
    case 3: {  // healer: slender, a glowing halo and a glowing cross
      s.torsoWidth = 0.46f;
      s.armForward = 0.15f;
      s.hunch = 0.04f;
      m.hipHeight = figure(m, s);
      const float top = s.legHeight + s.torsoHeight;
      // The halo is tied to the head and the cross to the body, so each follows its own part when
      // the figure leans.
      b.part(MeshPart::Head, {0, top, 0}).color({0.4f, 1.0f, 0.55f}, 1.0f);
      b.ring({0, top + s.headSize + 0.2f, 0.02f}, 0.17f, 0.26f, 12);
      b.part(MeshPart::Body, {0, m.hipHeight, 0});
      // The chest point lies 0.03 in front of half the torso depth, so the two crossing bars show
      // on the clothing.
      const glm::vec3 chest{0, m.hipHeight + s.torsoHeight * 0.6f, s.torsoDepth * 0.5f + 0.03f};
      b.box(chest, {0.08f, 0.26f, 0.03f});
      b.box(chest, {0.26f, 0.08f, 0.03f});
      break;
    }
    case 4:  // area: squat and wide, arms spread sideways, a swollen belly
      s.scale = 1.05f;
      s.torsoWidth = 1.0f;
      s.torsoDepth = 0.55f;
      s.torsoHeight = 0.6f;
      s.legHeight = 0.62f;
      s.legWidth = 0.3f;
      s.armThick = 0.22f;
      s.armForward = 0.2f;
      // About 60 degrees from hanging, which spreads the arms far out to the sides.
      s.armOut = 1.05f;
      s.headSize = 0.3f;
      s.hunch = 0.05f;
      m.hipHeight = figure(m, s);
      b.part(MeshPart::Body, {0, m.hipHeight, 0}).uvRect(kSkinMin, kSkinMax).color(glm::vec3(1));
      // The belly is centred 0.2 in front of the middle with a depth radius of 0.32, so it reaches
      // z = 0.52, well past the torso's front.
      b.ball({0, m.hipHeight + 0.22f, 0.2f}, {0.45f, 0.36f, 0.32f}, 4, 8);
      b.color({0.9f, 0.5f, 0.1f}, 0.9f);  // glowing boils
      b.ball({0.2f, m.hipHeight + 0.35f, 0.5f}, glm::vec3(0.07f), 2, 5);
      b.ball({-0.22f, m.hipHeight + 0.15f, 0.48f}, glm::vec3(0.06f), 2, 5);
      break;
    default:  // plain
      // Kind 0 and any number without a case of its own get the default proportions.
      m.hipHeight = figure(m, s);
      break;
  }
  return m;
}

// People share figure() with the zombies but take their colours from the vertices. Look 0 has its
// own set, and any other value gets the second one with a slimmer torso.
MeshData civilian(int look, bool low) {
  MeshData m;
  m.figure = true;
  FigureShape s;
  s.lowDetail = low;
  s.zombie = false;
  s.armForward = 0.05f;
  s.armOut = 0.06f;
  s.hunch = 0;
  s.headSize = 0.3f;
  s.legHeight = 0.85f;
  s.torsoHeight = 0.6f;
  if (look == 0) {
    s.shirt = {0.2f, 0.45f, 0.85f};
    s.trousers = {0.2f, 0.22f, 0.3f};
    s.skin = {0.95f, 0.78f, 0.62f};
    s.hair = {0.3f, 0.18f, 0.1f};
  } else {
    s.shirt = {0.95f, 0.5f, 0.2f};
    s.trousers = {0.85f, 0.8f, 0.65f};
    s.skin = {0.8f, 0.6f, 0.45f};
    s.hair = {0.95f, 0.85f, 0.35f};
    s.torsoWidth = 0.5f;
  }
  m.hipHeight = figure(m, s);
  return m;
}

// A unit cube (like the primitive) with rows of windows on its four sides and a roof rim.
MeshData building(glm::vec3 wall, int rows, int columns, bool shopFront) {
  MeshData m;
  MeshBuilder b(m);
  b.color(wall).box({0, 0, 0}, {1, 1, 1});
  // The rim is 4 percent wider than the walls, so it juts out on every side and lifts the top
  // slightly above 0.5.
  b.color(wall * 0.75f).box({0, 0.5f, 0}, {1.04f, 0.03f, 1.04f});
  // Windows take 60 percent of a column's width and 55 percent of a row's height. With 3 columns
  // each is 0.2 wide on a spacing of 0.333, and the rest is wall.
  const float w = 0.6f / static_cast<float>(columns), h = 0.55f / static_cast<float>(rows);
  for (int face = 0; face < 4; ++face) {
    // Face 0 looks towards +z; each further face is the same layout turned by another quarter
    // around y.
    const glm::mat3 turn(
        glm::rotate(glm::mat4(1.0f), kPi * 0.5f * static_cast<float>(face), glm::vec3(0, 1, 0)));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        // A fixed pattern instead of random numbers, so each rebuild lights the same windows. On
        // face 0, row 0 column 0 gives 0 and row 1 column 1 gives 10, both lit.
        const bool lit = ((r * 7 + c * 3 + face * 5) % 5) == 0;
        b.color(lit ? glm::vec3(1.0f, 0.85f, 0.5f) : glm::vec3(0.25f, 0.35f, 0.5f), lit ? 0.7f : 0);
        const float x = -0.5f + (static_cast<float>(c) + 0.5f) / static_cast<float>(columns);
        // Rows are squeezed to 92 percent and centred: with 5 rows the window centres run from
        // -0.368 to 0.368, clear of the ground and the roof rim.
        float y = -0.5f + (static_cast<float>(r) + 0.5f) / static_cast<float>(rows) * 0.92f + 0.04f;
        if (shopFront && r == 0) {
          // The ground row is a single wide pane, made at column 0; the other columns add nothing.
          if (c > 0) continue;
          b.color({0.45f, 0.65f, 0.8f}, 0.3f);
          const glm::vec3 p = turn * glm::vec3(0, -0.5f + 0.12f, 0.503f);
          const glm::vec3 right = turn * glm::vec3(0.4f, 0, 0), up(0, 0.1f, 0);
          b.quad(p - right - up, p + right - up, p + right + up, p - right + up);
          continue;
        }
        // Windows float 0.002 in front of the wall, since faces at the same depth would flicker.
        const glm::vec3 p = turn * glm::vec3(x, y, 0.502f);
        const glm::vec3 right = turn * glm::vec3(w * 0.5f, 0, 0), up(0, h * 0.5f, 0);
        b.quad(p - right - up, p + right - up, p + right + up, p - right + up);
      }
  }
  return m;
}

// Built in metres with the wheels on y = 0 and the front towards +z. The result is not yet in the
// unit box; buildMesh() passes it through fitUnitBox().
MeshData car(glm::vec3 paint, float length, float height, bool boxy) {
  MeshData m;
  MeshBuilder b(m);
  const float w = 1.8f, z = length * 0.5f;
  b.color(paint).box({0, 0.55f, 0}, {w, 0.6f, length});
  if (boxy) {
    // Fills the space from the lower body's top at 0.85 up to the full height. For a height of 2.9
    // the box is 2.05 high and centred at 1.875.
    b.taperedBox({0, 0.85f + (height - 0.85f) * 0.5f, -0.1f},
                 {w * 0.98f, height - 0.85f, length * 0.9f}, {1, 1}, {0, 0, 0});
    b.color({0.2f, 0.3f, 0.4f}, 0.1f);
    // The glass is wider than the cabin but shorter, so it shows as a band along the sides and
    // stays hidden at front and rear.
    b.box({0, height - 0.35f, -0.1f}, {w * 1.0f, 0.35f, length * 0.86f});
  } else {
    b.taperedBox({0, 1.05f, -0.2f}, {w * 0.9f, 0.5f, length * 0.5f}, {0.85f, 0.7f}, {0, 0, -0.1f});
    b.color({0.2f, 0.3f, 0.4f}, 0.1f);
    // Glass slightly wider than the painted cabin and lower, with the same taper, so the windows
    // show on the sides under a painted roof.
    b.taperedBox({0, 1.05f, -0.2f}, {w * 0.92f, 0.36f, length * 0.46f}, {0.85f, 0.7f},
                 {0, 0, -0.1f});
  }
  b.color({1.0f, 0.95f, 0.7f}, 1.0f);
  // The lamps are centred 0.01 beyond the body's end, so part of each box shows in front of the
  // paint.
  b.box({-0.6f, 0.6f, z + 0.01f}, {0.3f, 0.15f, 0.04f});
  b.box({0.6f, 0.6f, z + 0.01f}, {0.3f, 0.15f, 0.04f});
  b.color({0.9f, 0.1f, 0.1f}, 0.8f);
  b.box({-0.6f, 0.6f, -z - 0.01f}, {0.3f, 0.12f, 0.04f});
  b.box({0.6f, 0.6f, -z - 0.01f}, {0.3f, 0.12f, 0.04f});
  b.color({0.08f, 0.08f, 0.08f});
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f})
      b.wheel({sx * w * 0.48f, 0.33f, sz * z * 0.65f}, 0.33f, 0.26f, 8);
  return m;
}

// A park tree: a trunk and a crown of three flat-shaded lumps, in the unit box.
MeshData tree() {
  MeshData m;
  MeshBuilder b(m);
  // The trunk ends at y = 0, inside the lowest lump, which reaches down to -0.18 and hides the
  // trunk's top.
  b.color({0.45f, 0.3f, 0.18f}).prism({0, -0.5f, 0}, 0.5f, 0.06f, 0.04f, 6);
  b.color({0.26f, 0.52f, 0.22f}).ball({0, 0.12f, 0}, {0.42f, 0.3f, 0.42f}, 4, 7);
  // The two upper lumps both end at y = 0.5, so the tree exactly fills the unit height.
  b.color({0.32f, 0.6f, 0.26f}).ball({0.1f, 0.28f, 0.06f}, {0.3f, 0.22f, 0.3f}, 3, 6);
  b.color({0.36f, 0.66f, 0.3f}).ball({-0.12f, 0.3f, -0.1f}, {0.24f, 0.2f, 0.24f}, 3, 6);
  return m;
}

// Fits a mesh built in metres into the unit box around the origin, the way props are placed
// (the object's scale gives its real size).
void fitUnitBox(MeshData& m) {
  // The builder does not keep the bounds up to date, so they have to be computed before they are
  // used here.
  m.updateBounds();
  const glm::vec3 center = (m.boundsMin + m.boundsMax) * 0.5f;
  // The lower limit keeps a mesh that is flat along one axis from dividing by zero.
  const glm::vec3 size = glm::max(m.boundsMax - m.boundsMin, glm::vec3(1e-6f));
  for (MeshVertex& v : m.vertices) {
    // Each axis is scaled on its own: a mesh 2 m wide and 4 m long becomes 1 by 1. Pivots and hip
    // height are not scaled, so this does not suit figures. The bounds still hold the old size
    // until buildMesh() updates them.
    v.position = (v.position - center) / size;
    v.normal = glm::normalize(v.normal * size);  // normals scale inversely to positions
  }
}

MeshData fence() {
  MeshData m;
  MeshBuilder b(m);
  b.color({0.55f, 0.55f, 0.6f});
  // The outer posts end exactly at x = -0.5 and 0.5, so fence pieces set side by side join up.
  for (float x : {-0.47f, 0.0f, 0.47f}) b.box({x, 0, 0}, {0.06f, 1.0f, 0.06f});
  b.color({0.7f, 0.7f, 0.75f});
  b.box({0, 0.3f, 0}, {1.0f, 0.06f, 0.04f});
  b.box({0, -0.1f, 0}, {1.0f, 0.06f, 0.04f});
  for (int i = 0; i < 9; ++i)
    b.box({-0.4f + 0.1f * static_cast<float>(i), 0.1f, 0}, {0.015f, 0.8f, 0.015f});
  return m;
}

// Builds the effect and marker meshes around the origin. An id without a case gives an empty mesh.
MeshData effect(GeneratedMesh id) {
  MeshData m;
  MeshBuilder b(m);
  switch (id) {
    case GeneratedMesh::FxBite:  // red shards bursting outwards
      b.color({0.9f, 0.1f, 0.1f}, 0.8f);
      for (int i = 0; i < 8; ++i) {
        // Each shard is made upright at the origin and then turned alone: by i * 45 degrees around
        // z, then by 0.6 or 0.9 radians around x in alternation, so that the burst looks uneven.
        const size_t from = m.vertices.size();
        b.prism({0, 0, 0}, 0.5f, 0.08f, 0, 4);
        turnRange(m, from, {0, 0, 0}, 0.6f + 0.3f * static_cast<float>(i % 2),
                  kPi * 0.25f * static_cast<float>(i));
      }
      b.color({0.6f, 0.0f, 0.0f}, 0.5f).ball({0, 0, 0}, glm::vec3(0.15f), 3, 6);
      break;
    case GeneratedMesh::FxHit:  // a white-yellow star
      b.color({1.0f, 0.95f, 0.6f}, 1.0f);
      for (int i = 0; i < 6; ++i) {
        const size_t from = m.vertices.size();
        b.prism({0, 0, 0}, 0.45f, 0.06f, 0, 4);
        // Steps of 60 degrees around z fan the spikes out in the xy plane, and the quarter turn
        // around x then lays the star flat in the xz plane.
        turnRange(m, from, {0, 0, 0}, kPi * 0.5f, kPi / 3 * static_cast<float>(i));
      }
      break;
    case GeneratedMesh::FxCoin:  // a gold coin on its edge
      b.color({1.0f, 0.8f, 0.15f}, 0.4f).wheel({0, 0, 0}, 0.3f, 0.06f, 12);
      // The coin's +x face is at 0.03 and this bar runs from 0.03 to 0.04, so it stands out from
      // that face only.
      b.color({1.0f, 0.95f, 0.5f}, 0.6f).box({0.035f, 0, 0}, {0.01f, 0.28f, 0.08f});
      break;
    case GeneratedMesh::FxHeal:  // a green plus
      b.color({0.3f, 1.0f, 0.45f}, 1.0f);
      b.box({0, 0, 0}, {0.16f, 0.5f, 0.16f});
      b.box({0, 0, 0}, {0.5f, 0.16f, 0.16f});
      b.color({0.3f, 1.0f, 0.45f}, 0.7f).ring({0, -0.4f, 0}, 0.45f, 0.55f, 16);
      break;
    case GeneratedMesh::FxBerserk:  // a red spiky crown
      b.color({1.0f, 0.2f, 0.1f}, 1.0f).ring({0, 0, 0}, 0.35f, 0.45f, 12);
      for (int i = 0; i < 8; ++i) {
        const float a = kPi * 0.25f * static_cast<float>(i);
        // The spikes stand on a circle of radius 0.4, the middle of the band between 0.35 and
        // 0.45.
        b.prism({std::cos(a) * 0.4f, 0, std::sin(a) * 0.4f}, 0.35f, 0.07f, 0, 4);
      }
      break;
    case GeneratedMesh::FxArea:  // an orange shock ring on the ground
      // The two rings lie at slightly different heights above zero, so they do not flicker against
      // the ground at the object's height.
      b.color({1.0f, 0.55f, 0.1f}, 1.0f).ring({0, 0.02f, 0}, 0.38f, 0.5f, 24);
      b.color({1.0f, 0.8f, 0.3f}, 0.8f).ring({0, 0.03f, 0}, 0.2f, 0.26f, 20);
      break;
    case GeneratedMesh::Arrow: {  // a flat arrow lying on the ground, pointing +z
      b.color({1.0f, 0.9f, 0.2f}, 0.9f);
      // The corner order makes the shaft face up. The head below starts at z = 0.05, where the
      // shaft ends, and has the same facing.
      b.quad({-0.12f, 0.02f, -0.5f}, {-0.12f, 0.02f, 0.05f}, {0.12f, 0.02f, 0.05f},
             {0.12f, 0.02f, -0.5f});
      b.triangle({-0.35f, 0.02f, 0.05f}, {0, 0.02f, 0.5f}, {0.35f, 0.02f, 0.05f});
      break;
    }
    case GeneratedMesh::Fallen:  // a marker over a fallen zombie: a downward cone and a ball
      b.color({1.0f, 0.85f, 0.1f}, 1.0f);
      b.prism({0, 0.1f, 0}, -0.3f, 0.15f, 0, 6);
      b.prism({0, 0.1f, 0}, 0.01f, 0.15f, 0.15f, 6);
      b.ball({0, 0.35f, 0}, glm::vec3(0.09f), 3, 6);
      break;
    case GeneratedMesh::Projectile:
      b.color({0.55f, 1.0f, 0.3f}, 1.0f).ball({0, 0, 0}, glm::vec3(0.18f), 3, 6);
      break;
    default:
      break;
  }
  return m;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is required, as std::tolower is undefined for negative values, which
  // a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first digit in `s`, or 0.
int firstDigit(std::string_view s) {
  // Reads a single digit, not a number: "zombie12" gives 1.
  for (char c : s)
    if (c >= '0' && c <= '9') return c - '0';
  return 0;
}

}  // namespace

const char* generatedMeshName(GeneratedMesh m) {
  const int i = static_cast<int>(m);
  // Checks the range first, so a value cast from a bad number gives an empty string instead of
  // reading outside the table.
  return i >= 0 && i < kGeneratedMeshCount ? kNames[i] : "";
}

std::optional<GeneratedMesh> generatedMeshOf(MeshPrimitive p) {
  switch (p) {
    case MeshPrimitive::Cube:
      return GeneratedMesh::Cube;
    case MeshPrimitive::Sphere:
      return GeneratedMesh::Sphere;
    case MeshPrimitive::Capsule:
      return GeneratedMesh::Capsule;
    case MeshPrimitive::Cylinder:
      return GeneratedMesh::Cylinder;
    case MeshPrimitive::Plane:
      return GeneratedMesh::Plane;
    case MeshPrimitive::Quad:
      return GeneratedMesh::Quad;
    case MeshPrimitive::None:
      break;
  }
  return std::nullopt;
}

// Tries three ways from strict to loose: a primitive's name, the exact generated name, then
// keywords found anywhere in the text. A field that names the None primitive ends at the first
// step with no mesh.
std::optional<GeneratedMesh> generatedMeshNamed(std::string_view field) {
  if (auto p = meshPrimitiveNamed(field)) return generatedMeshOf(*p);
  std::string name = lowered(field);
  // Removes the 7 letters of the folder prefix, so "Meshes/Tree" and "tree" find the same entry.
  if (name.starts_with("meshes/")) name.erase(0, 7);
  for (int i = 0; i < kGeneratedMeshCount; ++i)
    if (name == kNames[i]) return static_cast<GeneratedMesh>(i);
  if (name.empty()) return std::nullopt;
  // Words, most specific first: "fx/heal" before "heal", "zombie" before "people".
  const std::string_view n = name;
  auto has = [&](std::string_view w) { return n.find(w) != std::string_view::npos; };
  const bool fx = has("fx") || has("effect");
  // With an effect word, "people_hit" is a bite; without one it falls through to the plain "hit"
  // test below. Both must come before the "people" test, which would return a civilian.
  if (has("bite") || (fx && has("people_hit"))) return GeneratedMesh::FxBite;
  if (has("coin")) return GeneratedMesh::FxCoin;
  if (has("heal") || has("recover")) return GeneratedMesh::FxHeal;
  if (has("berserk") || has("kuangbao") || has("rage")) return GeneratedMesh::FxBerserk;
  if (has("area") || has("circle") || has("shock")) return GeneratedMesh::FxArea;
  if (has("hit") || has("corpse")) return GeneratedMesh::FxHit;
  if (has("bullet") || has("projectile") || has("spit")) return GeneratedMesh::Projectile;
  if (has("arrow") || has("jiantou")) return GeneratedMesh::Arrow;
  if (has("zhishi") || has("fallen") || has("indicator")) return GeneratedMesh::Fallen;
  // The digit is wrapped to the five kinds: "zombie_7" gives 7 % 5 = 2, so Zombie2. This relies on
  // Zombie0 to Zombie4 being consecutive in the enum.
  if (has("zombie") || has("jiangshi"))
    return static_cast<GeneratedMesh>(static_cast<int>(GeneratedMesh::Zombie0) + firstDigit(n) % 5);
  if (has("civilian") || has("citizen") || has("people") || has("person") || has("human"))
    return firstDigit(n) % 2 ? GeneratedMesh::Civilian1 : GeneratedMesh::Civilian0;
  // Tested before the general building words, so "tall_building" becomes a tower; in the same way
  // "shop_building" becomes a shop.
  if (has("tower") || has("tall") || has("skyscraper")) return GeneratedMesh::Tower;
  if (has("shop") || has("store")) return GeneratedMesh::Shop;
  if (has("build") || has("house") || has("block")) return GeneratedMesh::Building;
  if (has("road") || has("street")) return GeneratedMesh::Road;
  if (has("pavement") || has("sidewalk") || has("kerb")) return GeneratedMesh::Pavement;
  if (has("fence") || has("rail") || has("wall")) return GeneratedMesh::Fence;
  // Must stay ahead of the bus test, because "bush" contains "bus".
  if (has("tree") || has("bush")) return GeneratedMesh::Tree;
  if (has("lamp") || has("light")) return GeneratedMesh::Lamp;
  if (has("bench")) return GeneratedMesh::Bench;
  if (has("bin") || has("trash")) return GeneratedMesh::Bin;
  if (has("hydrant")) return GeneratedMesh::Hydrant;
  if (has("bus") || has("truck")) return GeneratedMesh::Bus;
  if (has("van")) return GeneratedMesh::Van;
  if (has("car") || has("vehicle") || has("taxi")) return GeneratedMesh::Car;
  return std::nullopt;
}

// Builds a new mesh on each call. The lowDetail flag matters only for zombies and civilians; other
// ids give the same mesh either way.
MeshData buildMesh(GeneratedMesh id, bool lowDetail) {
  MeshData m;
  // The builder refers to m itself, so the cases that assign a finished mesh to m replace its
  // contents without breaking that reference.
  MeshBuilder b(m);
  switch (id) {
    case GeneratedMesh::Cube:
      b.box({0, 0, 0}, {1, 1, 1});
      break;
    case GeneratedMesh::Sphere:
      b.ball({0, 0, 0}, glm::vec3(0.5f), 6, 10);
      break;
    case GeneratedMesh::Capsule:
      // The tube spans y from -0.5 to 0.5 and a ball of the same radius sits on each end, so the
      // capsule is 2 high. The inner halves of the balls stay hidden inside the tube.
      b.prism({0, -0.5f, 0}, 1.0f, 0.5f, 0.5f, 10);
      b.ball({0, 0.5f, 0}, glm::vec3(0.5f), 6, 10);
      b.ball({0, -0.5f, 0}, glm::vec3(0.5f), 6, 10);
      break;
    case GeneratedMesh::Cylinder:
      // The base is at -1 and the height 2, so the cylinder is centred on the origin and twice as
      // high as it is wide.
      b.prism({0, -1, 0}, 2.0f, 0.5f, 0.5f, 12);
      break;
    case GeneratedMesh::Plane:
      // A 10 by 10 square facing up; there is no underside.
      b.quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5});
      break;
    case GeneratedMesh::Quad:
      // Two faces with opposite windings, so the quad can be seen and lit correctly from both
      // sides.
      b.quad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0});
      b.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0});
      break;
    case GeneratedMesh::Zombie0:
    case GeneratedMesh::Zombie1:
    case GeneratedMesh::Zombie2:
    case GeneratedMesh::Zombie3:
    case GeneratedMesh::Zombie4:
      // The kind is the distance from Zombie0, so the five zombie ids must stay consecutive.
      m = zombie(static_cast<int>(id) - static_cast<int>(GeneratedMesh::Zombie0), lowDetail);
      break;
    case GeneratedMesh::Civilian0:
      m = civilian(0, lowDetail);
      break;
    case GeneratedMesh::Civilian1:
      m = civilian(1, lowDetail);
      break;
    case GeneratedMesh::Building:
      m = building({0.82f, 0.76f, 0.68f}, 5, 3, false);
      break;
    case GeneratedMesh::Tower:
      m = building({0.62f, 0.68f, 0.75f}, 10, 3, false);
      break;
    case GeneratedMesh::Shop:
      m = building({0.85f, 0.62f, 0.5f}, 3, 3, true);
      break;
    case GeneratedMesh::Road:
      b.color({0.24f, 0.24f, 0.27f})
          .quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
      b.color({0.9f, 0.85f, 0.6f});
      for (int i = 0; i < 3; ++i) {
        // Three dashes of 0.16 start at -0.45, -0.12 and 0.21. They lie 0.003 above the asphalt so
        // that they are not lost in it.
        const float z0 = -0.45f + 0.33f * static_cast<float>(i);
        b.quad({-0.015f, 0.003f, z0}, {-0.015f, 0.003f, z0 + 0.16f}, {0.015f, 0.003f, z0 + 0.16f},
               {0.015f, 0.003f, z0});
      }
      break;
    case GeneratedMesh::Pavement:
      b.color({0.68f, 0.66f, 0.62f}).box({0, 0, 0}, {1, 1, 1});
      // This inset is centred on the slab's top face, so 0.01 of it rises above the slab and
      // leaves a border around it.
      b.color({0.55f, 0.53f, 0.5f}).box({0, 0.5f, 0}, {0.96f, 0.02f, 0.96f});
      break;
    case GeneratedMesh::Fence:
      m = fence();
      break;
    case GeneratedMesh::Tree:
      m = tree();
      break;
    case GeneratedMesh::Lamp:
      b.color({0.3f, 0.3f, 0.33f}).prism({0, -0.5f, 0}, 0.95f, 0.03f, 0.02f, 6);
      b.box({0.08f, 0.44f, 0}, {0.2f, 0.03f, 0.05f});
      // The lantern's top overlaps the arm at the end away from the post, so it appears to hang
      // from it.
      b.color({1.0f, 0.9f, 0.6f}, 1.0f).box({0.16f, 0.41f, 0}, {0.08f, 0.04f, 0.08f});
      break;
    case GeneratedMesh::Bench:
      b.color({0.55f, 0.35f, 0.2f}).box({0, 0, 0}, {1, 0.08f, 0.4f});
      b.box({0, 0.25f, -0.18f}, {1, 0.3f, 0.06f});
      b.color({0.2f, 0.2f, 0.22f});
      // The legs end at the middle of the seat, y = 0, so no gap shows between them and the board.
      b.box({-0.42f, -0.25f, 0}, {0.06f, 0.5f, 0.36f});
      b.box({0.42f, -0.25f, 0}, {0.06f, 0.5f, 0.36f});
      break;
    case GeneratedMesh::Bin:
      b.color({0.2f, 0.45f, 0.3f}).prism({0, -0.5f, 0}, 0.9f, 0.35f, 0.4f, 8);
      // The lid begins where the body ends, at y = 0.4, and its radius of 0.42 overhangs the
      // body's 0.4.
      b.color({0.15f, 0.3f, 0.2f}).prism({0, 0.4f, 0}, 0.1f, 0.42f, 0.42f, 8);
      break;
    case GeneratedMesh::Hydrant:
      b.color({0.85f, 0.15f, 0.1f}).prism({0, -0.5f, 0}, 0.75f, 0.25f, 0.22f, 8);
      // The ball has the radius of the body's top and is centred on it, so its upper half forms a
      // matching dome.
      b.ball({0, 0.25f, 0}, glm::vec3(0.22f), 3, 8);
      b.box({0, -0.05f, 0}, {0.7f, 0.14f, 0.14f});
      break;
    case GeneratedMesh::Car:
      m = car({0.85f, 0.2f, 0.2f}, 4.0f, 1.4f, false);
      fitUnitBox(m);
      break;
    case GeneratedMesh::Bus:
      m = car({0.95f, 0.75f, 0.15f}, 9.0f, 2.9f, true);
      fitUnitBox(m);
      break;
    case GeneratedMesh::Van:
      m = car({0.9f, 0.9f, 0.92f}, 5.0f, 2.2f, true);
      fitUnitBox(m);
      break;
    default:
      // The ids not handled above are effects and markers; one unknown there as well comes back
      // empty, with zero bounds.
      m = effect(id);
      break;
  }
  // Runs for every id, also after fitUnitBox(), whose own bounds describe the mesh before it was
  // scaled.
  m.updateBounds();
  return m;
}

}  // namespace horde
