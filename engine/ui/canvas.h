#pragma once
// The root of a user interface. Its rectangle covers the whole screen; in "scaleWithScreenSize"
// mode one canvas unit is scaled so that the reference resolution fits the screen's width, its
// height, or a blend of both (matchWidthOrHeight 0 = width, 1 = height).
#include <span>

#include <glm/vec2.hpp>

#include "engine/core/world.h"
#include "engine/core/screen.h"
#include "engine/ui/ui_types.h"

namespace horde {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

inline std::span<const EnumName<ScaleMode>> enumNames(ScaleMode) {
  static constexpr EnumName<ScaleMode> k[] = {
      {"constantPixelSize", ScaleMode::ConstantPixelSize},
      {"scaleWithScreenSize", ScaleMode::ScaleWithScreenSize}};
  return k;
}
template <>
struct FieldCodec<ScaleMode> : EnumCodec<ScaleMode> {};

class Canvas : public Component {
 public:
  UiSize referenceResolution{1280, 720};
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  UnitFloat matchWidthOrHeight = 0;
  // Canvases draw in increasing sort order; equal ones in hierarchy order.
  int sortOrder = 0;

  // Screen pixels per canvas unit on `screen`.
  float scaleFactor(const Screen& screen) const;
  float scaleFactor() const { return scaleFactor(screenOf(world())); }
  // The canvas size in canvas units: the screen divided by the scale factor.
  glm::vec2 size(const Screen& screen) const;
  glm::vec2 size() const { return size(screenOf(world())); }

  static void describe(ClassBuilder<Canvas>& b);
};

}  // namespace horde
