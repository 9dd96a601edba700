/*
 * Computes where interface objects lie by passing a UiPlacement from the root down, each step
 * deriving the child's rect, origin and scale from its parent's. Nothing is cached, so each query
 * walks up to the root again and sees the current anchors and scales. Canvas space has y up and
 * screen space has y down; the conversion functions flip between them.
 */
#include "engine/ui/rect_transform.h"

#include "engine/ui/canvas.h"

namespace horde {

namespace {

// The starting point above a root object: one canvas unit per pixel and a null canvas, which lets
// placementOfChild still adopt one.
UiPlacement screenPlacement(const Screen& s) {
  UiPlacement p;
  p.local = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  p.screenHeight = static_cast<float>(s.height);
  return p;
}

}  // namespace

UiRect UiPlacement::canvasRect() const {
  // Scale is applied around the pivot; a negative scale mirrors, which only swaps the edges.
  UiRect r{origin.x + scale.x * local.x, origin.y + scale.y * local.y, scale.x * local.width,
           scale.y * local.height};
  // With local x -50, width 100 and scale -1, x is 50 and the width -100; this turns them into x
  // -50 and width 100.
  if (scale.x < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (scale.y < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

UiRect UiPlacement::screenRect() const {
  // The top edge on screen comes from yMax: at screen height 720 and scale 2, a yMax of 300 lands
  // at pixel 120.
  const UiRect c = canvasRect();
  return {c.x * canvasScale, screenHeight - c.yMax() * canvasScale, c.width * canvasScale,
          c.height * canvasScale};
}

glm::vec2 UiPlacement::canvasToScreen(glm::vec2 p) const {
  return {p.x * canvasScale, screenHeight - p.y * canvasScale};
}

glm::vec2 UiPlacement::screenToCanvas(glm::vec2 p) const {
  return {p.x / canvasScale, (screenHeight - p.y) / canvasScale};
}

glm::vec2 UiPlacement::pixelsPerUnit() const {
  return {std::abs(scale.x) * canvasScale, std::abs(scale.y) * canvasScale};
}

UiPlacement canvasPlacement(const Canvas& canvas, const Screen& screen) {
  UiPlacement p = screenPlacement(screen);
  const glm::vec2 size = canvas.size(screen);
  p.local = {0, 0, size.x, size.y};
  p.canvasScale = canvas.scaleFactor(screen);
  p.canvas = &canvas;
  return p;
}

UiPlacement placementOfChild(const UiPlacement& parent, const SceneObject& child) {
  // Once a canvas is set, a Canvas further down is laid out by its RectTransform like other
  // objects.
  if (!parent.canvas) {
    // The first Canvas on the way down is a root canvas: it covers the screen.
    if (const Canvas* c = child.getComponent<Canvas>())
      return canvasPlacement(*c, screenOf(child.world()));
  }
  const RectTransform* rt = child.getComponent<RectTransform>();
  if (!rt) return parent;

  const glm::vec2 parentMin = parent.local.min();
  const glm::vec2 parentSize = parent.local.size();
  // Example along x: a parent 400 wide with a centred pivot starts at -200, so anchors 0.25 and
  // 0.75 fall at -100 and 100. A sizeDelta of -20 then makes the child 180 wide.
  const glm::vec2 a0 = parentMin + rt->anchorMin * parentSize;
  const glm::vec2 a1 = parentMin + rt->anchorMax * parentSize;
  const glm::vec2 size = (a1 - a0) + rt->sizeDelta;
  const glm::vec2 pivotAt = a0 + (a1 - a0) * rt->pivot + rt->anchoredPosition;
  const glm::vec3& s = child.transform().localScale();

  UiPlacement p = parent;
  p.local = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
  // pivotAt is in the parent's units from the parent's pivot, so the parent's scale applies to it,
  // but not the child's own.
  p.origin = parent.origin + parent.scale * pivotAt;
  p.scale = parent.scale * glm::vec2(s.x, s.y);
  return p;
}

UiPlacement placementOf(const SceneObject& o) {
  if (const SceneObject* parent = o.parent()) return placementOfChild(placementOf(*parent), o);
  return placementOfChild(screenPlacement(screenOf(o.world())), o);
}

bool isShown(const SceneObject& o) {
  if (!o.activeInHierarchy()) return false;
  // Starts at the object itself, so a disabled Canvas on it or on an ancestor hides it.
  for (const SceneObject* p = &o; p; p = p->parent())
    for (const auto& c : p->components())
      if (!c->enabled() && dynamic_cast<const Canvas*>(c.get())) return false;
  return true;
}

UiRect RectTransform::rect() const {
  return placementOf(object()).local;
}
UiRect RectTransform::canvasRect() const {
  return placementOf(object()).canvasRect();
}
UiRect RectTransform::screenRect() const {
  return placementOf(object()).screenRect();
}

void RectTransform::setSize(glm::vec2 size) {
  const SceneObject* parent = object().parent();
  const glm::vec2 parentSize =
      parent ? placementOf(*parent).local.size() : screenPlacement(screenOf(world())).local.size();
  // Solves the size formula of placementOfChild for sizeDelta: in a parent 400 wide with anchors 0
  // and 1, a size of 300 stores -100. Changing the anchors or the parent afterwards changes the
  // size again.
  sizeDelta = size - (anchorMax - anchorMin) * parentSize;
}

void RectTransform::describe(ClassBuilder<RectTransform>& b) {
  b.field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
}

}  // namespace horde
