// Rect layout: anchors, pivot, anchored position and size through the hierarchy, canvas scaling
// to the screen, and what hides a UI object.
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

// Places rects by anchors, pivot, position and size and compares them with worked-out results in
// two spaces: canvas units with y up, and screen pixels with y down. A rect is first resolved
// against its parent's rect, up to the canvas, and then scaled and flipped into pixels. The tests
// change fields or the screen and read the result at once, without running a frame. The last test
// covers which objects count as shown.
struct LayoutCase {
  const char* name;
  glm::vec2 anchorMin, anchorMax, pivot, position, size;
  UiRect canvas;  // expected, canvas units (y up)
  UiRect screen;  // expected, pixels (y down)
};

class RectLayout : public UiTest {};

TEST_F(RectLayout, AnchorsPivotAndPositionPlaceTheRectInItsCanvas) {
  // The size is the anchor span times the parent size plus the given size, and the pivot point
  // sits at the same fraction of the anchor span, moved by the position. For the stretched right
  // half: the span is 640 to 1280, its middle is 960, plus 5 is 965, minus half the width gives x
  // = 645. The pixel y is 720 - y - height, so the first case gives 720 - 355 - 50 = 315.
  const LayoutCase cases[] = {
      {"centred, moved",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {10, 20},
       {100, 50},
       {600, 355, 100, 50},
       {600, 315, 100, 50}},
      {"stretched with margins",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -40},
       {10, 20, 1260, 680},
       {10, 20, 1260, 680}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 660, 1280, 60}, {0, 0, 1280, 60}},
      {"lower-left corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {30, 40},
       {100, 50},
       {30, 40, 100, 50},
       {30, 630, 100, 50}},
      {"upper-right corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -10},
       {200, 100},
       {1070, 610, 200, 100},
       {1070, 10, 200, 100}},
      {"pivot off centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.25f, 0.75f},
       {0, 0},
       {100, 40},
       {615, 330, 100, 40},
       {615, 350, 100, 40}},
      {"bottom strip, pivot at its corner",
       {0, 0},
       {1, 0},
       {0, 0},
       {10, 20},
       {-100, 50},
       {10, 20, 1180, 50},
       {10, 650, 1180, 50}},
      {"stretched right half, offset",
       {0.5f, 0},
       {1, 1},
       {0.5f, 0.5f},
       {5, 0},
       {0, 0},
       {645, 0, 640, 720},
       {645, 0, 640, 720}},
  };
  SceneObject& c = canvas();
  for (const LayoutCase& k : cases) {
    SCOPED_TRACE(k.name);
    SceneObject& o = rect(k.name, c, k.anchorMin, k.anchorMax, k.position, k.size, k.pivot);
    const auto* rt = o.getComponent<RectTransform>();
    EXPECT_THAT(rt->canvasRect(),
                RectNear(k.canvas.x, k.canvas.y, k.canvas.width, k.canvas.height));
    EXPECT_THAT(rt->screenRect(),
                RectNear(k.screen.x, k.screen.y, k.screen.width, k.screen.height));
  }
}

TEST_F(RectLayout, LocalRectIsAroundThePivot) {
  SceneObject& o =
      rect("r", canvas(), {0.5f, 0.5f}, {0.5f, 0.5f}, {7, 9}, {100, 40}, {0.25f, 0.75f});
  // The origin is the pivot: -0.25 x 100 = -25 and -0.75 x 40 = -30. The anchored position (7, 9)
  // plays no part.
  EXPECT_THAT(o.getComponent<RectTransform>()->rect(), RectNear(-25, -30, 100, 40));
}

TEST_F(RectLayout, NestedRectsFollowTheirParents) {
  SceneObject& c = canvas();
  // The panel hangs from the canvas's upper-left corner by its own upper-left corner: that corner
  // is at (20, 700), and 300 units lower its bottom is at y = 400.
  SceneObject& panel = rect("Panel", c, {0, 1}, {0, 1}, {20, -20}, {400, 300}, {0, 1});
  // These anchors take the right half and lower half of the panel, so x starts at 20 + 200 = 220
  // and the size is 200 x 150.
  SceneObject& quarter = rect("Quarter", panel, {0.5f, 0}, {1, 0.5f}, {0, 0}, {0, 0});
  // The quarter's centre is (320, 475). Moved by (5, 5) and less half of the dot's size, the dot
  // starts at (320, 475) again.
  SceneObject& dot = rect("Dot", quarter, {5, 5}, {10, 10});
  // A plain object in between takes its parent's rect.
  SceneObject& group = world.createObject("Group", &quarter);
  SceneObject& fill = rect("Fill", group, {0, 0}, {1, 1}, {0, 0}, {0, 0});

  EXPECT_THAT(panel.getComponent<RectTransform>()->canvasRect(), RectNear(20, 400, 400, 300));
  EXPECT_THAT(quarter.getComponent<RectTransform>()->canvasRect(), RectNear(220, 400, 200, 150));
  EXPECT_THAT(dot.getComponent<RectTransform>()->canvasRect(), RectNear(320, 475, 10, 10));
  EXPECT_THAT(fill.getComponent<RectTransform>()->canvasRect(), RectNear(220, 400, 200, 150));

  // Moving the parent moves everything below it.
  panel.getComponent<RectTransform>()->anchoredPosition = {120, -20};
  EXPECT_THAT(dot.getComponent<RectTransform>()->canvasRect(), RectNear(420, 475, 10, 10));
}

TEST_F(RectLayout, LocalScaleScalesAroundThePivotAndReachesChildren) {
  SceneObject& c = canvas();
  SceneObject& box = rect("Box", c, {0, 0}, {0, 0}, {100, 100}, {40, 20}, {0, 0});
  // The pivot is the lower-left corner, so that corner stays at (100, 100) while the size becomes
  // 40 x 2 by 20 x 3.
  box.transform().setLocalScale({2, 3, 1});
  // Unscaled, the inner rect starts at (30, 10) inside the box. The box's scale turns this into an
  // offset of (60, 30) and the size into 20 x 30.
  SceneObject& inner = rect("Inner", box, {1, 1}, {1, 1}, {0, 0}, {10, 10}, {1, 1});
  EXPECT_THAT(box.getComponent<RectTransform>()->canvasRect(), RectNear(100, 100, 80, 60));
  // The inner rect's upper-right corner is the box's, and it is scaled as well.
  EXPECT_THAT(inner.getComponent<RectTransform>()->canvasRect(), RectNear(160, 130, 20, 30));
}

TEST_F(RectLayout, SetSizeKeepsTheAnchors) {
  SceneObject& c = canvas();
  auto* rt = rect("Bar", c, {0, 0}, {0.5f, 0}, {0, 0}, {0, 10}).getComponent<RectTransform>();
  // The anchors already span half the canvas, 640 units, so a width of 300 needs a size delta of
  // -340. Writing 300 into the delta would give 940.
  rt->setSize({300, 40});
  EXPECT_THAT(rt->rect(), RectNear(-150, -20, 300, 40));
  EXPECT_EQ(rt->anchorMax, glm::vec2(0.5f, 0));
}

// With a match of 0 the scale follows the width, with 1 it follows the height, and values in
// between blend the two.
struct ScaleCase {
  int width, height;
  ScaleMode mode;
  float match;
  float scale;
};

TEST_F(RectLayout, CanvasScalesTheReferenceResolutionToTheScreen) {
  const ScaleCase cases[] = {
      {1280, 720, ScaleMode::ScaleWithScreenSize, 0, 1},
      {1920, 1080, ScaleMode::ScaleWithScreenSize, 0, 1.5f},
      {1920, 1080, ScaleMode::ScaleWithScreenSize, 1, 1.5f},
      {1280, 1024, ScaleMode::ScaleWithScreenSize, 0, 1},
      {1280, 1024, ScaleMode::ScaleWithScreenSize, 1, 1024.0f / 720},
      {1280, 1024, ScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(1024.0f / 720)},
      {2560, 720, ScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(2.0f)},
      {1920, 1080, ScaleMode::ConstantPixelSize, 0, 1},
  };
  // One canvas serves all cases, so each case sets the mode, the match and the screen anew.
  auto& cv = *canvas().getComponent<Canvas>();
  for (const ScaleCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + " match " +
                 std::to_string(k.match));
    cv.scaleMode = k.mode;
    cv.matchWidthOrHeight = k.match;
    screen = {k.width, k.height};
    EXPECT_NEAR(cv.scaleFactor(), k.scale, 1e-4);
    // The canvas size in units times the scale must fill the screen on both axes. With 1280 x 1024
    // and match 1 the canvas is 900 x 720 units, narrower than the reference.
    EXPECT_NEAR(cv.size().x * k.scale, k.width, 1e-2);
    EXPECT_NEAR(cv.size().y * k.scale, k.height, 1e-2);
  }
}

TEST_F(RectLayout, TheSameLayoutOnALargerScreen) {
  SceneObject& c = canvas();
  SceneObject& corner = rect("Corner", c, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {1, 1});
  SceneObject& bar = rect("Bar", c, {0, 0}, {1, 0}, {0, 0}, {0, 60}, {0.5f, 0});
  auto* cr = corner.getComponent<RectTransform>();
  auto* br = bar.getComponent<RectTransform>();
  EXPECT_THAT(cr->screenRect(), RectNear(1070, 10, 200, 100));
  EXPECT_THAT(br->screenRect(), RectNear(0, 660, 1280, 60));

  screen = {1920, 1080};
  // Canvas units stay the same; pixels grow by 1.5.
  EXPECT_THAT(cr->canvasRect(), RectNear(1070, 610, 200, 100));
  // The margin grows with the rest: 10 units from the top and right become 15 px, so x = 1920 - 15
  // - 300 = 1605.
  EXPECT_THAT(cr->screenRect(), RectNear(1605, 15, 300, 150));
  EXPECT_THAT(br->screenRect(), RectNear(0, 990, 1920, 90));
}

TEST_F(RectLayout, WithoutAScreenServiceTheScreenIs1280By720) {
  // A world built without the fixture has no screen service and needs its UI classes registered
  // here.
  World bare{{.echoLog = false}};
  registerUiClasses(bare.classes());
  SceneObject& c = bare.createObject("Canvas");
  // A reference of half the fallback screen size gives a scale of 2, so the canvas rect and the
  // pixel rect below differ and cannot be mixed up.
  c.addComponent<Canvas>().referenceResolution = {640, 360};
  SceneObject& o = bare.createObject("Full", &c);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  rt.sizeDelta = {0, 0};
  EXPECT_THAT(rt.canvasRect(), RectNear(0, 0, 640, 360));
  EXPECT_THAT(rt.screenRect(), RectNear(0, 0, 1280, 720));
}

TEST_F(RectLayout, ACanvasBelowAPlainRootStillCoversTheScreen) {
  // The root has neither a rect nor a canvas, so the canvas below it must take its size from the
  // screen and not from its parent.
  SceneObject& root = world.createObject("UI");
  SceneObject& c = world.createObject("Canvas", &root);
  c.addComponent<Canvas>();
  SceneObject& full = rect("Full", c, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  EXPECT_THAT(full.getComponent<RectTransform>()->screenRect(), RectNear(0, 0, 1280, 720));
}

TEST_F(RectLayout, InactiveParentsAndDisabledCanvasesHide) {
  SceneObject& c = canvas();
  SceneObject& panel = rect("Panel", c, {0, 0}, {100, 100});
  SceneObject& label = rect("Label", panel, {0, 0}, {50, 20});
  SceneObject& inner = world.createObject("Inner", &panel);
  inner.addComponent<Canvas>();  // a nested canvas is part of the outer one
  SceneObject& deep = rect("Deep", inner, {0, 0}, {10, 10});
  EXPECT_TRUE(isShown(label));
  EXPECT_TRUE(isShown(deep));

  // The label's own active flag is untouched. It is hidden through its parent and comes back with
  // it.
  panel.setActive(false);
  EXPECT_FALSE(label.activeInHierarchy());
  EXPECT_FALSE(isShown(label));
  panel.setActive(true);
  EXPECT_TRUE(isShown(label));

  // Disabling the nested canvas hides what is below it and leaves its sibling Label alone.
  // Disabling the outer one hides everything in it.
  inner.getComponent<Canvas>()->setEnabled(false);
  EXPECT_FALSE(isShown(deep));
  EXPECT_TRUE(isShown(label));
  c.getComponent<Canvas>()->setEnabled(false);
  EXPECT_FALSE(isShown(label));
}

}  // namespace
}  // namespace horde::test
