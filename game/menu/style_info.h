#pragma once
// A skin button of the menu: announces its skin to `mainManager` with the message "SelectStyle"
// (the skin index as its one argument) and shows whether its skin is chosen by the alpha of the
// image on its own object.
#include "engine/core/world.h"

namespace horde {

class StyleInfo : public Component {
 public:
  int indexStyle = 0;     // the skin this button stands for
  int costStyle = 0;      // its price
  ObjectRef mainManager;  // receives "SelectStyle"

  // Bound to the button: sends "SelectStyle"(indexStyle) to mainManager.
  void btnChoose();
  // The image's alpha to 1 / to 0; red, green and blue stay.
  void SetChoose();
  void SetUnchoose();

  static void describe(ClassBuilder<StyleInfo>& b);

 private:
  void setAlpha(float a);
};

}  // namespace horde
