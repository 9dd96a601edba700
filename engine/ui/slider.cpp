/*
 * Keeps a number within a range and mirrors it in the anchors of two optional rects. Reads go
 * through value(), which rounds and clamps, and the late update writes that result back, so later
 * changes to the range or the stored field are picked up.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.h"

namespace horde {

float Slider::value() const {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  const float v = wholeNumbers ? std::round(value_) : value_;
  return std::clamp(v, lo, hi);
}

void Slider::setValue(float v) {
  // A NaN would pass through the clamp and stay stored.
  if (std::isnan(v)) return;
  value_ = v;
  value_ = value();
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Works for a backwards range too: from 10 to 0, value 4 gives -6 / -10 = 0.6.
  return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) {
  if (std::isnan(t)) return;
  setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::onLateUpdate() {
  value_ = value();
  const float t = normalizedValue();
  if (SceneObject* f = fillRect.get()) {
    if (auto* rt = f->getComponent<RectTransform>()) {
      rt->anchorMin.x = 0;
      // Only the x anchors are set, so the vertical layout stays as it was.
      rt->anchorMax.x = t;
    }
  }
  if (SceneObject* h = handleRect.get()) {
    if (auto* rt = h->getComponent<RectTransform>()) rt->anchorMin.x = rt->anchorMax.x = t;
  }
}

void Slider::describe(ClassBuilder<Slider>& b) {
  b.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("value", &Slider::value_)
      .field("fillRect", &Slider::fillRect)
      .field("handleRect", &Slider::handleRect)
      .op("setValue", &Slider::setValue)
      .op("setNormalizedValue", &Slider::setNormalizedValue);
}

}  // namespace horde
