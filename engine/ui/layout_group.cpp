/*
 * Arranges children in two passes over the same filtered list: the first counts them and adds up
 * their heights, the second writes anchors, size and position. The total must be known first
 * because the alignment decides where the stack begins.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"

namespace horde {

void VerticalLayoutGroup::apply() {
  const UiPlacement self = placementOf(object());
  const glm::vec2 size = self.local.size();
  const float contentW = size.x - paddingLeft - paddingRight;
  const float contentH = size.y - paddingTop - paddingBottom;
  auto placed = [](const SceneObject* c) {
    return c->activeSelf() && c->getComponent<RectTransform>() != nullptr;
  };

  int count = 0;
  float stacked = 0;  // the children's own heights
  for (const SceneObject* c : object().children()) {
    if (!placed(c)) continue;
    ++count;
    stacked += placementOfChild(self, *c).local.height;
  }
  // Leaving here keeps the division by count below from dividing by zero.
  if (count == 0) return;
  const float gaps = spacing * static_cast<float>(count - 1);
  // With 320 units inside the padding, 3 children and spacing 10, the gaps take 20 and each child
  // gets 100.
  const float shared = std::max(0.0f, (contentH - gaps) / static_cast<float>(count));
  const float total = (childControlHeight ? shared * static_cast<float>(count) : stacked) + gaps;
  const float ax = alignmentX(childAlignment), ay = alignmentY(childAlignment);

  float top = paddingTop + (contentH - total) * ay;  // distance below the group's top edge
  for (SceneObject* c : object().children()) {
    if (!placed(c)) continue;
    auto* rt = c->getComponent<RectTransform>();
    // Read before the anchors change, since a stretched child's size depends on them.
    const glm::vec2 own = placementOfChild(self, *c).local.size();
    const float w = childControlWidth ? contentW : own.x;
    const float h = childControlHeight ? shared : own.y;
    const float left = paddingLeft + (contentW - w) * ax;
    rt->anchorMin = rt->anchorMax = {0.0f, 1.0f};
    // Both anchors are now the same point, so sizeDelta is the whole size and a repeated apply()
    // reads it back unchanged.
    rt->sizeDelta = {w, h};
    // The position is that of the pivot, with y up: a 100 by 40 child with a centred pivot at left
    // 0, top 0 goes to (50, -20).
    rt->anchoredPosition = {left + rt->pivot.x * w, -(top + (1.0f - rt->pivot.y) * h)};
    top += h + spacing;
  }
}

void VerticalLayoutGroup::describe(ClassBuilder<VerticalLayoutGroup>& b) {
  b.field("spacing", &VerticalLayoutGroup::spacing)
      .field("paddingLeft", &VerticalLayoutGroup::paddingLeft)
      .field("paddingRight", &VerticalLayoutGroup::paddingRight)
      .field("paddingTop", &VerticalLayoutGroup::paddingTop)
      .field("paddingBottom", &VerticalLayoutGroup::paddingBottom)
      .field("childAlignment", &VerticalLayoutGroup::childAlignment)
      .field("childControlWidth", &VerticalLayoutGroup::childControlWidth)
      .field("childControlHeight", &VerticalLayoutGroup::childControlHeight)
      .op("apply", &VerticalLayoutGroup::apply);
}

}  // namespace horde
