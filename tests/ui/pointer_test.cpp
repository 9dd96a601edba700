// Hit testing and pointer input: the topmost shown control gets the pointer, a click needs the
// release over the button that was pressed, and hidden or blocked controls get nothing.
#include "engine/ui/joystick.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

// Sends pointer events in screen pixels to the UI system and checks which control is picked,
// clicked or highlighted. Controls are placed from the centre of their parent, and the canvas
// centre is pixel (640, 360) on the default screen. The fixture counts clicks by button name in a
// map, which the tests clear or let add up. A press is remembered per pointer id and decides at
// the release whether a click fires.
class Pointer : public UiTest {};

TEST_F(Pointer, PickFindsTheTopmostTarget) {
  SceneObject& c = canvas();
  Button& a = button("A", c, {0, 0}, {200, 100});
  Button& b = button("B", c, {100, 0}, {200, 100});  // later sibling: on top of A
  Button& child = button("Child", a.object(), {-60, 0}, {40, 40});
  // On x, A covers 540 to 740, B covers 640 to 840 and the child covers 560 to 600. The point for
  // A alone, x = 620, therefore lies between the child and B. The left edge belongs to a rect and
  // the right edge does not, so two touching rects never both claim a point.
  const glm::vec2 mid{640, 360};
  const struct {
    const char* name;
    glm::vec2 point;
    const SceneObject* expected;
  } cases[] = {
      {"overlap goes to the later sibling", mid + glm::vec2(50, 0), &b.object()},
      {"A alone", mid + glm::vec2(-20, 0), &a.object()},
      {"B alone", mid + glm::vec2(180, 0), &b.object()},
      {"a child is above its parent", mid + glm::vec2(-60, 0), &child.object()},
      {"left edge is inside", {540, 360}, &a.object()},
      {"right edge is outside", {840, 360}, nullptr},
      {"nothing there", {10, 10}, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ui->pick(k.point.x, k.point.y), k.expected);
  }
}

// High is created first yet drawn last, because the sort order outranks the hierarchy order. The
// two canvases with order 0 keep their hierarchy order, which puts Low2 above Low.
TEST_F(Pointer, CanvasesDrawBySortOrderThenHierarchyOrder) {
  SceneObject& high = canvas("High", 5);
  SceneObject& low = canvas("Low", 0);
  SceneObject& low2 = canvas("Low2", 0);
  button("H", high, {0, 0}, {100, 100});
  button("L", low, {0, 0}, {100, 100});
  button("L2", low2, {0, 0}, {100, 100});
  ASSERT_EQ(ui->canvases().size(), 3u);
  EXPECT_EQ(&ui->canvases()[0]->object(), &low);
  EXPECT_EQ(&ui->canvases()[1]->object(), &low2);
  EXPECT_EQ(&ui->canvases()[2]->object(), &high);
  EXPECT_EQ(ui->pick(640, 360)->name(), "H");
  // All three buttons cover the same point, so hiding the top canvas uncovers the next one in draw
  // order.
  high.setActive(false);
  EXPECT_EQ(ui->pick(640, 360)->name(), "L2");
}

TEST_F(Pointer, DrawOrderVisitsShownObjectsParentsFirst) {
  SceneObject& top = canvas("Top", 1);
  SceneObject& base = canvas("Base", 0);
  SceneObject& panel = rect("Panel", base, {0, 0}, {100, 100});
  rect("Icon", panel, {0, 0}, {10, 10});
  rect("Gone", panel, {0, 0}, {10, 10}).setActive(false);
  rect("Later", base, {0, 0}, {10, 10});
  rect("Badge", top, {0, 0}, {10, 10});
  std::vector<std::string> order;
  // The walk is depth first: Panel's whole subtree comes before its sibling Later, and all of Base
  // comes before Top. The canvas objects are visited too, while the inactive Gone is left out.
  ui->forEachDrawn([&](SceneObject& o, const UiPlacement& p) {
    order.push_back(o.name());
    // The placement handed down during the walk must match the one worked out for the object
    // alone, or drawing and hit testing would disagree.
    EXPECT_EQ(p.canvasRect(), placementOf(o).canvasRect()) << o.name();
  });
  EXPECT_THAT(order, ::testing::ElementsAre("Base", "Panel", "Icon", "Later", "Top", "Badge"));
}

TEST_F(Pointer, ClickFiresOnReleaseOverThePressedButtonOnly) {
  SceneObject& c = canvas();
  Button& a = button("A", c, {-200, 0}, {100, 100});
  Button& b = button("B", c, {200, 0}, {100, 100});
  const glm::vec2 pa = centreOf(a.object()), pb = centreOf(b.object()), away{10, 10};
  // Both ends of the gesture must be on the same button. Pressing A and releasing on B clicks
  // neither, and a release without a press on the button counts for nothing.
  const struct {
    const char* name;
    glm::vec2 down, up;
    int clicksA, clicksB;
  } cases[] = {
      {"down and up on A", pa, pa, 1, 0},
      {"down on A, up on B", pa, pb, 0, 0},
      {"down elsewhere, up on A", away, pa, 0, 0},
      {"down on A, up elsewhere", pa, away, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    clicks.clear();
    ui->pointerDown(k.down.x, k.down.y);
    EXPECT_EQ(clicks["A"] + clicks["B"], 0) << "nothing fires on the way down";
    ui->pointerUp(k.up.x, k.up.y);
    EXPECT_EQ(clicks["A"], k.clicksA);
    EXPECT_EQ(clicks["B"], k.clicksB);
  }
  // Leaving and coming back before the release still clicks.
  clicks.clear();
  ui->pointerDown(pa.x, pa.y);
  // Leaving the button does not drop the press, it only matters where the pointer is at the
  // release.
  ui->pointerMove(away.x, away.y);
  ui->pointerMove(pa.x, pa.y);
  ui->pointerUp(pa.x, pa.y);
  EXPECT_EQ(clicks["A"], 1);
  // A cancelled pointer never clicks.
  clicks.clear();
  ui->pointerDown(pa.x, pa.y);
  // Cancelling forgets the press, so the later release over A has nothing to complete.
  ui->pointerCancel();
  ui->pointerUp(pa.x, pa.y);
  EXPECT_EQ(clicks["A"], 0);
}

TEST_F(Pointer, HiddenOrInactiveControlsGetNoClick) {
  SceneObject& c = canvas();
  SceneObject& panel = rect("Panel", c, {0, 0}, {400, 400});
  auto& inner = panel.addComponent<Canvas>();  // a nested canvas: part of the outer one
  Button& b = button("B", panel, {0, 0}, {100, 100});
  const glm::vec2 p = centreOf(b.object());
  // Each case hides the button in one way and then undoes it, so the next case starts from a
  // working button. The flag separates controls that vanish from hit testing from those that still
  // cover their rect but refuse the click.
  const struct {
    const char* name;
    std::function<void()> hide, show;
    bool stillShown;  // still covers its rect, only takes no click
  } cases[] = {
      {"inactive button", [&] { b.object().setActive(false); }, [&] { b.object().setActive(true); },
       false},
      {"inactive parent", [&] { panel.setActive(false); }, [&] { panel.setActive(true); }, false},
      {"disabled canvas", [&] { c.getComponent<Canvas>()->setEnabled(false); },
       [&] { c.getComponent<Canvas>()->setEnabled(true); }, false},
      {"disabled inner canvas", [&] { inner.setEnabled(false); }, [&] { inner.setEnabled(true); },
       false},
      {"disabled button", [&] { b.setEnabled(false); }, [&] { b.setEnabled(true); }, true},
      {"not interactable", [&] { b.interactable = false; }, [&] { b.interactable = true; }, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    clicks.clear();
    k.hide();
    EXPECT_EQ(ui->pick(p.x, p.y) == &b.object(), k.stillShown);
    tap(p);
    // A direct call is refused under the same conditions as a tap, and returns false.
    EXPECT_FALSE(b.click());
    EXPECT_EQ(clicks["B"], 0);
    k.show();
    // A tap after the undo proves that the missing click came from the hidden state and not from a
    // wrong position.
    tap(p);
    EXPECT_EQ(clicks["B"], 1);
  }
  // Hidden between press and release: no click either.
  clicks.clear();
  ui->pointerDown(p.x, p.y);
  // The button is shown again only after the release, so the test depends on its state at the
  // moment of the release.
  b.object().setActive(false);
  ui->pointerUp(p.x, p.y);
  b.object().setActive(true);
  EXPECT_EQ(clicks["B"], 0);
}

// The click count is not cleared here, so each expected number includes the taps before it. It
// stays the same wherever a tap was blocked.
TEST_F(Pointer, WhatLiesOnTopBlocksUnlessItLetsClicksThrough) {
  SceneObject& c = canvas();
  Button& b = button("B", c, {0, 0}, {100, 100});
  auto& label = rect("Label", b.object(), {0, 0}, {80, 30}).addComponent<Text>();
  const glm::vec2 p = centreOf(b.object());
  tap(p);
  EXPECT_EQ(clicks["B"], 1) << "a label lets the click through to its button";

  // The label is now the topmost target itself, and the click has to travel up to the button that
  // is its parent.
  label.raycastTarget = true;
  tap(p);
  EXPECT_EQ(clicks["B"], 2) << "a label that takes clicks hands them to its button";

  auto& cover = rect("Cover", c, {0, 0}, {0, 0}, {0, 0}, {0, 0});  // a later, full-screen panel
  auto* rt = cover.getComponent<RectTransform>();
  // Anchors from corner to corner with zero size make the panel as large as the canvas.
  rt->anchorMax = {1, 1};
  auto& shade = cover.addComponent<Image>();
  tap(p);
  EXPECT_EQ(clicks["B"], 2) << "a panel above stops the click";
  EXPECT_EQ(ui->pick(p.x, p.y), &cover);

  // An Image takes pointer hits unless this is switched off, whereas the Text above let them
  // through until it was switched on.
  shade.raycastTarget = false;
  tap(p);
  EXPECT_EQ(clicks["B"], 3);

  // This button is added after the cover and lies over B's centre, so the tap meets it first.
  Button& locked = button("Locked", c, {0, 0}, {50, 50});
  locked.interactable = false;
  tap(p);
  EXPECT_EQ(clicks["B"], 3) << "a button that cannot be clicked still covers what is below";
  EXPECT_EQ(clicks["Locked"], 0);
}

// Pressed needs the pointer to be both held and over the button. Dragging off shows Normal, coming
// back shows Pressed again, and releasing over it leaves Highlighted because the pointer still
// hovers.
TEST_F(Pointer, ButtonStateFollowsThePointer) {
  SceneObject& c = canvas();
  Button& b = button("B", c, {0, 0}, {100, 100});
  const glm::vec2 p = centreOf(b.object()), away{10, 10};
  EXPECT_EQ(b.state(), ButtonState::Normal);
  ui->pointerMove(p.x, p.y);
  EXPECT_EQ(b.state(), ButtonState::Highlighted);
  ui->pointerDown(p.x, p.y);
  EXPECT_EQ(b.state(), ButtonState::Pressed);
  ui->pointerMove(away.x, away.y);
  EXPECT_EQ(b.state(), ButtonState::Normal);
  ui->pointerMove(p.x, p.y);
  EXPECT_EQ(b.state(), ButtonState::Pressed);
  ui->pointerUp(p.x, p.y);
  EXPECT_EQ(b.state(), ButtonState::Highlighted);
  // Cancelling also ends the hover, although the last known position was over the button.
  ui->pointerCancel();
  EXPECT_EQ(b.state(), ButtonState::Normal);
  b.interactable = false;
  EXPECT_EQ(b.state(), ButtonState::Disabled);
  // A second pointer's hover is its own: the first leaving does not clear it.
  b.interactable = true;
  ui->pointerMove(p.x, p.y, 0);
  ui->pointerMove(p.x, p.y, 1);
  // Pointer 0 leaves while pointer 1 stays, so the hover has to be tracked per pointer and not as
  // a single flag.
  ui->pointerMove(away.x, away.y, 0);
  EXPECT_TRUE(b.hovered());
}

TEST_F(Pointer, ATouchTapsAButtonWhileAnotherDragsTheJoystick) {
  SceneObject& c = canvas();
  Button& b = button("Skill", c, {300, 0}, {100, 100});
  SceneObject& pad = rect("Pad", c, {-300, 0}, {200, 200});
  auto& stick = pad.addComponent<Joystick>();
  const glm::vec2 centre = centreOf(pad);
  // The pad's radius is 100 px, so 50 px to the right is a deflection of 0.5. It must still be 0.5
  // after the other pointer's tap.
  ui->pointerDown(centre.x + 50, centre.y, 0);
  ASSERT_TRUE(stick.dragging());
  const glm::vec2 pb = centreOf(b.object());
  tap(pb, 1);
  EXPECT_EQ(clicks["Skill"], 1);
  EXPECT_TRUE(stick.dragging());
  EXPECT_NEAR(stick.deflection().x, 0.5f, 1e-5);
  // Releasing the joystick's pointer over the button does not click it.
  ui->pointerUp(pb.x, pb.y, 0);
  // The joystick lets go wherever its own pointer is released, even over another control.
  EXPECT_FALSE(stick.dragging());
  EXPECT_EQ(clicks["Skill"], 1);
  // Pointer ids outside the supported range are ignored.
  ui->pointerDown(pb.x, pb.y, UiSystem::kMaxPointers);
  ui->pointerUp(pb.x, pb.y, UiSystem::kMaxPointers);
  ui->pointerDown(pb.x, pb.y, -1);
  EXPECT_EQ(clicks["Skill"], 1);
}

TEST_F(Pointer, HandlersMayDestroyOrSwitchTheirOwnButton) {
  SceneObject& c = canvas();
  Button& b = button("B", c, {0, 0}, {100, 100});
  const glm::vec2 p = centreOf(b.object());
  // This handler runs in addition to the one that counts clicks, and hides the button while its
  // click is still being delivered.
  b.addListener([&] { b.object().setActive(false); });
  // Hovering first makes the pointer hold on to the button before it is destroyed.
  ui->pointerMove(p.x, p.y);
  tap(p);
  EXPECT_EQ(clicks["B"], 1);
  world.destroy(b.object());
  frame();
  // The pointer still remembers the destroyed button; nothing dangles.
  ui->pointerMove(p.x + 1, p.y);
  tap(p);
  EXPECT_EQ(ui->pick(p.x, p.y), nullptr);
}

}  // namespace
}  // namespace horde::test
