// Vertical layout: active children stacked from the top inside the padding, spacing apart.
#include "engine/ui/layout_group.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

class VerticalLayout : public UiTest {
 protected:
  // A 200 x 300 list whose top-left corner is at canvas (100, 600).
  VerticalLayout() {
    list = &rect("List", canvas(), {0, 0}, {0, 0}, {100, 300}, {200, 300}, {0, 0});
    group = &list->addComponent<VerticalLayoutGroup>();
    group->spacing = 10;
    group->paddingTop = 5;
    group->paddingLeft = 8;
    group->paddingRight = 12;
  }
  SceneObject& entry(const std::string& name, glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f}) {
    return rect(name, *list, {0.5f, 0.5f}, {0.5f, 0.5f}, {123, -45}, size, pivot);
  }
  UiRect at(const SceneObject& o) const { return o.getComponent<RectTransform>()->canvasRect(); }

  SceneObject* list = nullptr;
  VerticalLayoutGroup* group = nullptr;
};

TEST_F(VerticalLayout, StacksActiveChildrenFromTheTopAndSkipsInactiveOnes) {
  SceneObject& a = entry("A", {50, 40});
  SceneObject& hidden = entry("Hidden", {50, 1000});
  SceneObject& b = entry("B", {80, 60}, {0, 0});  // its pivot does not change where it goes
  world.createObject("Plain", list);              // no rect: takes no place
  SceneObject& c = entry("C", {30, 30});
  hidden.setActive(false);
  frame();  // the group lays itself out after the frame's updates

  EXPECT_THAT(at(a), RectNear(108, 555, 50, 40));
  EXPECT_THAT(at(b), RectNear(108, 485, 80, 60));
  EXPECT_THAT(at(c), RectNear(108, 445, 30, 30));

  // An entry that shows up takes its place in the next frame.
  hidden.getComponent<RectTransform>()->sizeDelta.y = 20;
  hidden.setActive(true);
  frame();
  EXPECT_THAT(at(a), RectNear(108, 555, 50, 40));
  EXPECT_THAT(at(hidden), RectNear(108, 525, 50, 20));
  EXPECT_THAT(at(b), RectNear(108, 455, 80, 60));
  EXPECT_THAT(at(c), RectNear(108, 415, 30, 30));

  // Laying out again changes nothing.
  group->apply();
  EXPECT_THAT(at(c), RectNear(108, 415, 30, 30));
}

TEST_F(VerticalLayout, AlignmentPlacesTheStackAndEachChild) {
  SceneObject& a = entry("A", {50, 40});
  SceneObject& b = entry("B", {100, 60});
  const struct {
    Alignment align;
    UiRect a, b;
  } cases[] = {
      // free width 180 - w; free height 295 - 110 = 185
      {Alignment::UpperLeft, {108, 555, 50, 40}, {108, 485, 100, 60}},
      {Alignment::UpperRight, {238, 555, 50, 40}, {188, 485, 100, 60}},
      {Alignment::MiddleCenter, {173, 462.5f, 50, 40}, {148, 392.5f, 100, 60}},
      {Alignment::LowerCenter, {173, 370, 50, 40}, {148, 300, 100, 60}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.align));
    group->childAlignment = k.align;
    group->apply();
    EXPECT_THAT(at(a), RectNear(k.a.x, k.a.y, k.a.width, k.a.height));
    EXPECT_THAT(at(b), RectNear(k.b.x, k.b.y, k.b.width, k.b.height));
  }
}

TEST_F(VerticalLayout, ControlledChildrenFillTheWidthAndShareTheHeight) {
  SceneObject& a = entry("A", {50, 40});
  SceneObject& b = entry("B", {100, 60});
  group->childControlWidth = true;
  group->childControlHeight = true;
  group->paddingBottom = 15;
  group->apply();
  // Inside the padding: 180 wide, 280 high, less one gap of 10: 135 each.
  EXPECT_THAT(at(a), RectNear(108, 460, 180, 135));
  EXPECT_THAT(at(b), RectNear(108, 315, 180, 135));
}

TEST_F(VerticalLayout, AGroupWithNoChildrenOrTooLittleRoomIsHarmless) {
  group->apply();
  group->childControlHeight = true;
  group->spacing = 1000;
  SceneObject& a = entry("A", {50, 40});
  entry("B", {50, 40});
  group->apply();
  EXPECT_EQ(at(a).height, 0);
}

}  // namespace
}  // namespace horde::test
