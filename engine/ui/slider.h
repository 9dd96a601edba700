#pragma once
// A slider that shows a value between minValue and maxValue (left to right). The value is
// always read within the range, rounded when wholeNumbers is set. An optional fill rect is
// stretched from the left to the value and an optional handle rect is moved to it.
#include "engine/core/world.h"

namespace horde {

class Slider : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  ObjectRef fillRect;    // a RectTransform whose anchors span 0..value
  ObjectRef handleRect;  // a RectTransform whose anchors sit at the value

  // The value within the range (and whole if asked); a range given backwards still holds.
  float value() const;
  // Stores `v` within the range; a NaN is ignored.
  void setValue(float v);
  // 0 at minValue, 1 at maxValue (0 for an empty range).
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void onCreated() override { setValue(value_); }
  // Keeps the stored value in the range and the fill and handle on it.
  void onLateUpdate() override;

  static void describe(ClassBuilder<Slider>& b);

 private:
  float value_ = 0;
};

}  // namespace horde
