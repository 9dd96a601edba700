#pragma once
// Stacks the active children of its rect from top to bottom (lists such as the match's rival
// names). Each child is anchored to the group's top-left corner and placed below the one before,
// `spacing` apart, inside the padding; childAlignment places the stack and each child in the
// free space. With childControlWidth children get the width inside the padding; with
// childControlHeight they share the height inside the padding equally. Children without a
// RectTransform, and inactive ones, take no place.
#include "engine/core/world.h"
#include "engine/ui/ui_types.h"

namespace horde {

class VerticalLayoutGroup : public Component {
 public:
  float spacing = 0;
  float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
  Alignment childAlignment = Alignment::UpperLeft;
  bool childControlWidth = false;
  bool childControlHeight = false;

  // Places the children now; also done after every frame's updates.
  void apply();
  void onLateUpdate() override { apply(); }

  static void describe(ClassBuilder<VerticalLayoutGroup>& b);
};

}  // namespace horde
