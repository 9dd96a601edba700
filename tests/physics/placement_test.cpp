// Colliders follow their object's world transform: position, rotation, lossy scale, center.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "tests/physics/physics_test_support.h"

namespace horde::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives a rotation from degrees. The axis must have unit length, since glm::angleAxis uses it as
// it is. The turn is right-handed: 90 degrees about +y carries local +z onto world +x, which the
// box cases below rely on.
glm::quat turn(float degrees, const glm::vec3& axis) {
  return glm::angleAxis(glm::radians(degrees), axis);
}

// Probes sit at least 0.02 to the outside of a surface when they should miss it. The trigger
// sphere placed there has radius 0.01, so its own size cannot turn a miss into a touch.
struct Probe {
  glm::vec3 at;
  bool touches;
};

struct PlacementCase {
  // Becomes the last part of the test's name, so it must be unique in the suite and made of
  // letters, digits or underscores.
  const char* name;
  // Builds the object "target" (and any parents) with one plain collider.
  std::function<void(World&)> build;
  std::vector<Probe> probes;  // world points, each with whether the target covers it
};

class Placement : public PhysicsTest, public ::testing::WithParamInterface<PlacementCase> {};

// Turns trigger entries into a point test: a small listening trigger goes to each probe point, one
// step runs, and a probe that heard the target counts as covered. Misses are checked as strictly
// as touches, so a shape that is too large fails as well as one that is too small.
TEST_P(Placement, TinyTriggersTouchExactlyWhereTheShapeIs) {
  GetParam().build(world);
  const auto& probes = GetParam().probes;
  for (size_t i = 0; i < probes.size(); ++i) {
    SceneObject& p = object("probe" + std::to_string(i), probes[i].at);
    auto& s = p.addComponent<SphereCollider>();
    s.radius = 0.01f;
    s.isTrigger = true;
    p.addComponent<Listener>();
  }
  // One step is enough, because a touch is reported in the step where it begins.
  step();
  std::vector<std::string> heardTarget;
  // A line reads like "probe0 < target.BoxCollider#Untagged". Matching both ends drops entries
  // that probes might hear from one another, and cutting at the first space leaves "probe0".
  for (const std::string& line : takeHeard())
    if (line.rfind("probe", 0) == 0 && line.find("< target.") != std::string::npos)
      heardTarget.push_back(line.substr(0, line.find(' ')));
  for (size_t i = 0; i < probes.size(); ++i) {
    // The whole name is compared, so probe1 could not be mistaken for probe10.
    const std::string name = "probe" + std::to_string(i);
    const bool touched =
        std::find(heardTarget.begin(), heardTarget.end(), name) != heardTarget.end();
    EXPECT_EQ(touched, probes[i].touches) << name << " at (" << probes[i].at.x << ", "
                                          << probes[i].at.y << ", " << probes[i].at.z << ")";
  }
}

// Makes the object without a collider, so the caller adds the shape under test. The name "target"
// is what the test body searches for in the heard lines. The default rotation is the identity,
// with w given first.
SceneObject& target(World& w, const glm::vec3& at, const glm::quat& rot = {1, 0, 0, 0},
                    const glm::vec3& scale = glm::vec3(1.0f), SceneObject* parent = nullptr) {
  SceneObject& o = w.createObject("target", parent);
  o.transform().setLocalPosition(at);
  o.transform().setLocalRotation(rot);
  o.transform().setLocalScale(scale);
  return o;
}

// The cases use default sizes unless they set their own: radius 0.5, box size 1, capsule height 2
// along y. Probes come mostly in pairs on either side of the expected surface.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Placement,
    ::testing::Values(
        PlacementCase{
            "SphereTakesTheLargestScale",
            [](World& w) {
              // The largest scale, 2, makes the radius 0.5 x 2 = 1 in all directions. The probe
              // 0.95 up the y axis is therefore covered, although the y scale is 1 and would give
              // just 0.5.
              target(w, {10, 0, 0}, {1, 0, 0, 0}, {2, 1, 1}).addComponent<SphereCollider>();
            },
            {{{10, 0.95f, 0}, true}, {{10, 1.05f, 0}, false}, {{11.05f, 0, 0}, false}}},
        PlacementCase{
            "BoxTurnedAboutY",
            [](World& w) {
              // The length of 4 lies on local z, and the turn puts it on world x. The box then
              // reaches 2 along x but 0.5 along z, so 1.95 on x is inside and 0.55 on z is
              // outside.
              target(w, {0, 0, 0}, turn(90, {0, 1, 0})).addComponent<BoxCollider>().size = {1, 1,
                                                                                            4};
            },
            {{{1.95f, 0, 0}, true},
             {{2.05f, 0, 0}, false},
             {{0, 0, 0.55f}, false},
             {{0, 0, 0.45f}, true}}},
        PlacementCase{"BoxScaledOnOneAxis",
                      [](World& w) {
                        // Unlike a sphere, a box scales per axis: half of 1 x 3 is 1.5 on y, while
                        // x keeps its half size of 0.5 and leaves 0.52 outside.
                        target(w, {0, 0, 0}, {1, 0, 0, 0}, {1, 3, 1}).addComponent<BoxCollider>();
                      },
                      {{{0, 1.48f, 0}, true}, {{0, 1.52f, 0}, false}, {{0.52f, 0, 0}, false}}},
        PlacementCase{"BoxCornerStaysSharp",
                      [](World& w) {
                        // The corner is at 0.5 on the three axes. A corner rounded by 0.05 would
                        // miss the 0.49 probe by about 0.019, more than the probe's radius. The
                        // 0.52 probe is about 0.035 from the true corner, so a box padded by 0.05
                        // would wrongly reach it.
                        target(w, {0, 0, 0}).addComponent<BoxCollider>();
                      },
                      {{{0.49f, 0.49f, 0.49f}, true}, {{0.52f, 0.52f, 0.52f}, false}}},
        PlacementCase{"CapsuleAlongX",
                      [](World& w) {
                        auto& c = target(w, {0, 0, 0}).addComponent<CapsuleCollider>();
                        // Height is measured from tip to tip, caps included, so the tips are at x
                        // = -2 and 2. With radius 0.5 the straight part ends at x = 1.5, where the
                        // side must still cover y = 0.45.
                        c.height = 4;
                        c.direction = Axis::X;
                      },
                      {{{1.95f, 0, 0}, true},
                       {{2.05f, 0, 0}, false},
                       {{1.5f, 0.45f, 0}, true},
                       {{0, 0.55f, 0}, false},
                       {{0, 0, 0.45f}, true}}},
        PlacementCase{
            "CapsuleHeightScalesWithItsAxis",
            [](World& w) {
              // The y scale doubles the height to 4, putting the tips at 2 above and below. The
              // radius follows the scales across the axis, here 1 and 1, so it stays 0.5 and x =
              // 0.55 is outside.
              target(w, {0, 0, 0}, {1, 0, 0, 0}, {1, 2, 1}).addComponent<CapsuleCollider>();
            },
            {{{0, 1.95f, 0}, true}, {{0, 2.05f, 0}, false}, {{0.55f, 0, 0}, false}}},
        PlacementCase{
            "CapsuleRadiusTakesTheLargerCrossScale",
            [](World& w) {
              // radius 1.5 against a height of 2: a ball of radius 1.5
              target(w, {0, 0, 0}, {1, 0, 0, 0}, {3, 1, 1}).addComponent<CapsuleCollider>();
            },
            {{{0, 0, 1.45f}, true}, {{0, 1.45f, 0}, true}, {{0, 1.55f, 0}, false}}},
        PlacementCase{
            "CenterTurnsWithTheObject",
            [](World& w) {
              // The center is an offset in the object's own space, so the turn carries (0, 0, 2)
              // to world (2, 0, 0). The second probe stands where the box would be if the rotation
              // were left out.
              target(w, {0, 0, 0}, turn(90, {0, 1, 0})).addComponent<BoxCollider>().center = {0, 0,
                                                                                              2};
            },
            {{{2, 0, 0}, true}, {{0, 0, 2}, false}}},
        PlacementCase{"ChildOfATurnedScaledParent",
                      [](World& w) {
                        // The child's local position is scaled, then turned, then moved: (1, 0, 0)
                        // becomes (2, 0, 0), (0, 2, 0) and (10, 2, 0). The probe at (12, 0, 0) is
                        // where the child would be without the parent's turn.
                        SceneObject& parent = w.createObject("parent");
                        parent.transform().setLocalPosition({10, 0, 0});
                        parent.transform().setLocalRotation(turn(90, {0, 0, 1}));
                        parent.transform().setLocalScale(glm::vec3(2.0f));
                        // local x 1 -> world (10, 2, 0); radius 0.5 x 2
                        target(w, {1, 0, 0}, {1, 0, 0, 0}, glm::vec3(1.0f), &parent)
                            .addComponent<SphereCollider>();
                      },
                      {{{10, 2.95f, 0}, true},
                       {{10, 3.05f, 0}, false},
                       {{12, 0, 0}, false},
                       {{10.95f, 2, 0}, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is told about these changes; the step itself has to pick up scale, rotation and collider
// size. At first t ends 0.69 short of near, and the bar reaches just 0.1 from z = 5 while side
// waits at 6.5.
TEST_F(PhysicsTest, ShapesFollowTransformChangesEveryStep) {
  SceneObject& t = ball("t", {0, 0, 0}, 0.5f, false);
  SceneObject& near = ball("near", {1.2f, 0, 0}, 0.01f, true);
  SceneObject& bar = object("bar", {0, 0, 5});
  box(bar, {4, 0.2f, 0.2f});
  SceneObject& side = ball("side", {0, 0, 6.5f}, 0.01f, true);
  step();
  EXPECT_THAT(takeHeard(), IsEmpty());

  t.transform().setLocalScale(glm::vec3(3.0f));           // radius 1.5 now reaches near
  bar.transform().setLocalRotation(turn(90, {0, 1, 0}));  // the bar now points along z
  step();
  // The bar now spans z from 3 to 7 and covers side. It has no listener, so that pair gives one
  // line where t and near give two.
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < near.SphereCollider#Untagged", "near < t.SphereCollider#Untagged",
                          "side < bar.BoxCollider#Untagged"));
  // A size set by code counts too: shrink the ball, then grow it back.
  t.getComponent<SphereCollider>()->radius = 0.1f;
  // The step with the small ball ends the touch: 0.1 x 3 = 0.3 is far short of near at 1.2.
  // Without it no step would see the two apart, and growing back would not be a new entry. Side
  // and the bar stay in touch throughout, so they are not heard again.
  step();
  t.getComponent<SphereCollider>()->radius = 0.5f;
  step();
  EXPECT_THAT(takeHeard(),
              ElementsAre("t < near.SphereCollider#Untagged", "near < t.SphereCollider#Untagged"));
  (void)near;
  (void)side;
}

// The capsules have radius 0.2 and reach 0.5 from their middle to each tip. Cases are 10 apart on
// z, so a capsule can meet its own box and no other.
TEST_F(PhysicsTest, CapsuleAgainstBoxTouchesAtTheFaceAndCorner) {
  box(object("box", {0, 0, 0}), glm::vec3(1.0f));
  struct Case {
    glm::vec3 at;
    Axis direction;
    bool touches;
  };
  const Case cases[] = {
      {{0.98f, 0, 0}, Axis::X, true},       // tip 0.02 inside the face
      {{1.02f, 0, 0}, Axis::X, false},      // tip 0.02 short of it
      {{0.68f, 0.68f, 0}, Axis::Z, false},  // the side passes the box's edge 0.055 away
      {{0.63f, 0.63f, 0}, Axis::Z, true},   // the side cuts the edge by 0.016
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SceneObject& o =
        object("capsule" + std::to_string(i), cases[i].at + glm::vec3(0, 0, i * 10.0f));
    // Each capsule sits next to its own copy of the box.
    if (i > 0) box(object("box" + std::to_string(i), {0, 0, i * 10.0f}), glm::vec3(1.0f));
    auto& c = o.addComponent<CapsuleCollider>();
    c.radius = 0.2f;
    c.height = 1.0f;
    c.direction = cases[i].direction;
    c.isTrigger = true;
    o.addComponent<Listener>();
  }
  step();
  const auto lines = takeHeard();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "capsule" + std::to_string(i) + " <";
    // The capsule must be the hearer, at the start of the line. The boxes have no listener and
    // write nothing.
    const bool touched = std::any_of(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(name, 0) == 0; });
    EXPECT_EQ(touched, cases[i].touches) << "case " << i;
  }
}

// Assigning the member directly goes past the check in the field's setter, so the bad value is
// first met when physics uses it.
TEST_F(PhysicsTest, ANegativeSizeIsOneErrorNamingTheObjectAndField) {
  SceneObject& parent = object("squad", {0, 0, 0});
  SceneObject& o = object("brute", {0, 0, 0}, &parent);
  auto& c = o.addComponent<CapsuleCollider>();
  c.height = -2;
  const size_t mark = world.log().size();
  // Three steps show that the error is logged once and not again at each step. The mark was taken
  // beforehand, so earlier log lines do not count.
  step(3);
  std::vector<std::string> errors;
  for (const LogLine& l : world.log().since(mark))
    if (l.level == LogLevel::Error) errors.push_back(l.text);
  EXPECT_THAT(errors, ElementsAre("CapsuleCollider on 'squad/brute': height is negative; "
                                  "treated as 0"));
}

// Here the values go through the registered fields, where set returns an empty string on success
// and a message on refusal. Zero is a valid size, and one negative component is enough to refuse a
// whole box size.
TEST(ColliderFields, NegativeSizesAreRefusedAndLeaveTheField) {
  World world{{.echoLog = false}};
  registerPhysicsClasses(world.classes());
  SceneObject& o = world.createObject("o");
  const struct {
    const char* cls;
    const char* field;
    Value bad, good;
  } cases[] = {
      {"SphereCollider", "radius", Value(-0.5), Value(0.0)},
      {"CapsuleCollider", "radius", Value(-1), Value(0.25)},
      {"CapsuleCollider", "height", Value(-2.0), Value(3.0)},
      {"BoxCollider", "size", Value(glm::vec3(1, -1, 1)), Value(glm::vec3(2, 0, 2))},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.cls) + "." + k.field);
    const ClassInfo* info = world.classes().find(k.cls);
    // CapsuleCollider has two rows, so the second row reuses the component that the first one
    // added.
    Component* c = o.getComponent(k.cls);
    if (!c) c = &world.addComponent(o, *info);
    const FieldInfo* f = info->field(k.field);
    const Value before = f->get(*c);
    EXPECT_NE(f->set(*c, k.bad), "");
    EXPECT_TRUE(f->get(*c) == before);
    EXPECT_EQ(f->set(*c, k.good), "");
    EXPECT_TRUE(f->get(*c) == k.good);
  }
}

TEST(ColliderFields, DirectionAcceptsOnlyTheThreeAxes) {
  World world{{.echoLog = false}};
  registerPhysicsClasses(world.classes());
  SceneObject& o = world.createObject("o");
  auto& c = o.addComponent<CapsuleCollider>();
  const FieldInfo* f = world.classes().find("CapsuleCollider")->field("direction");
  ASSERT_NE(f, nullptr);
  // Starting from Z, which is not the value of a refused input, lets the later check show that the
  // refusals changed nothing.
  EXPECT_EQ(f->set(c, Value(2)), "");
  EXPECT_EQ(c.direction, Axis::Z);
  EXPECT_EQ(f->get(c).as<int64_t>(), 2);
  EXPECT_EQ(f->set(c, Value(3)), "axis must be 0 (x), 1 (y) or 2 (z), got 3");
  EXPECT_NE(f->set(c, Value(-1)), "");
  EXPECT_NE(f->set(c, Value("y")), "");
  EXPECT_EQ(c.direction, Axis::Z);  // a refused value changes nothing
  for (const char* cls : {"SphereCollider", "CapsuleCollider", "BoxCollider"}) {
    const ClassInfo* info = world.classes().find(cls);
    ASSERT_NE(info, nullptr) << cls;
    EXPECT_NE(info->field("center"), nullptr) << cls;
    EXPECT_NE(info->field("isTrigger"), nullptr) << cls;
  }
}

}  // namespace
}  // namespace horde::test
