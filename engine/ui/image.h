#pragma once
// A user-interface image with a tint and a fill amount (0..1, for progress bars and cooldowns).
#include "engine/core/world.h"

namespace horde {

class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  float fillAmount = 1.0f;
  std::string sprite;  // resource path of the picture; empty draws a plain rectangle
  void setFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
  static void describe(ClassBuilder<Image>& b) {
    b.field("color", &Image::color).field("fillAmount", &Image::fillAmount).field("sprite", &Image::sprite);
  }
};

}  // namespace horde
