#include "engine/ui/canvas.h"

#include <cmath>

namespace horde {

float Canvas::scaleFactor(const Screen& screen) const {
  if (scaleMode == ScaleMode::ConstantPixelSize) return 1.0f;
  // Blending in log space keeps the two extremes symmetric: twice as wide and half as high
  // gives 1 at a blend of 0.5.
  // Code may have written a size the scene files refuse; fall back to the default one.
  UiSize ref = referenceResolution;
  if (!(ref.width > 0) || !(ref.height > 0)) ref = {1280, 720};
  const float w = std::log2(static_cast<float>(screen.width) / ref.width);
  const float h = std::log2(static_cast<float>(screen.height) / ref.height);
  const float m = matchWidthOrHeight;
  return std::exp2(w + (h - w) * m);
}

glm::vec2 Canvas::size(const Screen& screen) const {
  const float s = scaleFactor(screen);
  return {static_cast<float>(screen.width) / s, static_cast<float>(screen.height) / s};
}

void Canvas::describe(ClassBuilder<Canvas>& b) {
  b.field("referenceResolution", &Canvas::referenceResolution)
      .field("scaleMode", &Canvas::scaleMode)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortOrder", &Canvas::sortOrder);
}

}  // namespace horde
