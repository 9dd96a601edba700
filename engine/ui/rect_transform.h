#pragma once
// Rectangle layout of user-interface objects. A RectTransform places its object inside the rect
// of its parent (the transform parent): the anchors pick two points of the parent's rect (as
// fractions, 0,0 = lower left), the size is the distance between them plus sizeDelta, and the
// pivot (a fraction of the object's own rect) sits at the anchors' reference point moved by
// anchoredPosition. The transform's local x/y scale scales the rect around the pivot.
//
// A root object with a Canvas covers the whole canvas; an object without a RectTransform takes
// its parent's rect; a UI object outside any canvas is laid out on the screen at scale 1.
#include <glm/vec2.hpp>

#include "engine/core/world.h"
#include "engine/core/screen.h"
#include "engine/ui/ui_types.h"

namespace horde {

class Canvas;

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.0f, 0.0f};
  glm::vec2 sizeDelta{100.0f, 100.0f};

  // The rect in the object's own units, relative to its pivot (before any scale).
  UiRect rect() const;
  // The rect in canvas units (lower-left corner, y up) and in screen pixels (top-left, y down).
  UiRect canvasRect() const;
  UiRect screenRect() const;
  // Sets sizeDelta so that the rect gets `size` between the current anchors.
  void setSize(glm::vec2 size);

  static void describe(ClassBuilder<RectTransform>& b);
};

// Where a UI object lies: its own rect around its pivot, and how its units map to the canvas
// and to the screen. Only translation and scale (no rotation) are applied.
struct UiPlacement {
  UiRect local;                    // own units, relative to the pivot
  glm::vec2 origin{0.0f};          // canvas position of the pivot
  glm::vec2 scale{1.0f};           // canvas units per own unit
  float canvasScale = 1.0f;        // screen pixels per canvas unit
  float screenHeight = 720.0f;     // to turn y up into y down
  const Canvas* canvas = nullptr;  // the root canvas, or null outside any canvas

  UiRect canvasRect() const;
  UiRect screenRect() const;
  // A canvas point in screen pixels, and back.
  glm::vec2 canvasToScreen(glm::vec2 canvasPoint) const;
  glm::vec2 screenToCanvas(glm::vec2 screenPoint) const;
  // Screen pixels per own unit along x and y (at least 0).
  glm::vec2 pixelsPerUnit() const;
};

// The placement of an object, worked out from its root down.
UiPlacement placementOf(const SceneObject& o);
// The placement of `child` whose parent has placement `parent` (for walks down the hierarchy).
UiPlacement placementOfChild(const UiPlacement& parent, const SceneObject& child);
// The placement of a root canvas's object on `screen`.
UiPlacement canvasPlacement(const Canvas& canvas, const Screen& screen);

// True if the object is active in the hierarchy and no disabled Canvas hides it.
bool isShown(const SceneObject& o);

}  // namespace horde
