// Name labels: text and palette colour once, following the parent, removal with the parent.
#include <gtest/gtest.h>

#include <set>

#include "engine/render/text_mesh.h"
#include "game/presentation/name.h"
#include "tests/game/presentation/presentation_test_support.h"

namespace horde::test {
namespace {

class NameLabels : public PresentationTest {
 protected:
  // A label like the template "name": the component and a child "nameText" with a text mesh.
  name& label(SceneObject* parent, std::vector<Color> palette, std::string text = "Rex") {
    // Builds the object tree first and fills in the component's fields before any frame runs, as
    // the label takes its text and colour in its first frame.
    SceneObject& o = world.createObject("label");
    SceneObject& child = world.createObject("nameText", &o);
    // This grey is in none of the palettes used here, so a mesh that is still grey proves that no
    // palette colour was applied.
    child.addComponent<TextMesh>().color = Color(0.5f, 0.5f, 0.5f, 1);
    auto& n = o.addComponent<name>();
    n.colorList = std::move(palette);
    n.nameText = std::move(text);
    if (parent) n.parentObj = parent->ref();
    return n;
  }
  // Dereferences the child and its mesh unchecked, so it suits labels made by label() and not the
  // bare one of the missing-child test.
  static TextMesh& meshOf(const name& n) {
    return *n.object().findChild("nameText")->getComponent<TextMesh>();
  }
};

TEST_F(NameLabels, ShowsTheTextInTheOnlyPaletteColourAndFollowsTheParent) {
  struct Case {
    float scaleZ;
    float offset;
  };
  // The label sits half the parent's z scale in front of it, towards -z: scale 3 at z = 7 puts it
  // at 7 - 1.5 = 5.5.
  for (const Case& c : {Case{1, 0.5f}, Case{3, 1.5f}}) {
    SCOPED_TRACE(c.scaleZ);
    SceneObject& parent = world.createObject("leader");
    parent.transform().setPosition({2, 1, 7});
    parent.transform().setLocalScale({1, 1, c.scaleZ});
    name& n = label(&parent, {Color(0, 1, 0, 1)}, "<color=#81C194FF><size=10>Rex</size></color>");
    n.transform().setEulerAngles({30, 0, 0});
    // Taken before the first frame and compared again at the end, to show that following changes
    // the position and leaves the label's own tilt alone.
    const glm::quat turned = n.transform().rotation();
    frames(2);
    EXPECT_EQ(meshOf(n).text, "<color=#81C194FF><size=10>Rex</size></color>");
    EXPECT_EQ(meshOf(n).color, Color(0, 1, 0, 1));
    EXPECT_EQ(n.transform().position(), glm::vec3(2, 1, 7 - c.offset));
    parent.transform().setPosition({-4, 0, 1});
    frames(2);
    EXPECT_EQ(n.transform().position(), glm::vec3(-4, 0, 1 - c.offset));
    EXPECT_EQ(n.transform().rotation(), turned);
    world.destroy(parent);
    frames(2);
  }
}

TEST_F(NameLabels, ColourIsDrawnFromThePalette) {
  const std::vector<Color> palette = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  SceneObject& parent = world.createObject("leader");
  std::vector<name*> labels;
  // With even draws, 30 labels miss one of the three colours with a chance of about 3 × (2/3)^30,
  // roughly 1 in 60,000, so the test can demand that all three turn up.
  for (int i = 0; i < 30; ++i) labels.push_back(&label(&parent, palette));
  frames(1);
  std::set<int> seen;
  for (name* n : labels) {
    const Color c = meshOf(*n).color;
    const auto it = std::find(palette.begin(), palette.end(), c);
    ASSERT_NE(it, palette.end());
    seen.insert(static_cast<int>(it - palette.begin()));
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(NameLabels, GoesInTheStepAfterItsParent) {
  SceneObject& parent = world.createObject("leader");
  name& n = label(&parent, {Color(1, 1, 1, 1)});
  frames(2);
  // The label is removed during the test, so the check goes through a ref, which turns false, and
  // not through n, which would dangle.
  const ObjectRef self = n.object().ref();
  world.destroy(parent);
  frames(1);  // the parent goes at the end of this frame
  EXPECT_TRUE(self);
  // A single frame of 1/60 s is shorter than a physics step of 0.02 s and might contain none; 0.04
  // s is long enough for one.
  run(0.04);  // the next physics step sees it gone
  EXPECT_FALSE(self);
}

TEST_F(NameLabels, EmptyPaletteKeepsTheColourWithAnError) {
  SceneObject& parent = world.createObject("leader");
  const size_t mark = world.log().size();
  name& n = label(&parent, {}, "Rex");
  frames(1);
  // The text is set even though no colour can be drawn: the empty palette costs the label its
  // colour and nothing else.
  EXPECT_EQ(meshOf(n).text, "Rex");
  EXPECT_EQ(meshOf(n).color, Color(0.5f, 0.5f, 0.5f, 1));
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("colorList"), std::string::npos);
}

TEST_F(NameLabels, MissingTextChildIsAnError) {
  SceneObject& parent = world.createObject("leader");
  auto& n = world.createObject("bare").addComponent<name>();
  n.parentObj = parent.ref();
  const size_t mark = world.log().size();
  // Two frames and still one error: the missing child is reported once and not again on every
  // frame.
  frames(2);
  ASSERT_EQ(errorsSince(mark).size(), 1u);
  EXPECT_NE(errorsSince(mark)[0].find("nameText"), std::string::npos);
  EXPECT_EQ(n.transform().position(), glm::vec3(0, 0, -0.5f));  // it still follows
}

}  // namespace
}  // namespace horde::test
