/*
 * Turns a press into a message and leaves the decision to the receiver; a press changes nothing on
 * the button itself. The look changes when SetChoose or SetUnchoose is called, as
 * styleShop::refresh does for its buttons. The price is only held here: styleShop reads it to
 * label the button and to charge for the skin.
 */
#include "game/menu/style_info.h"

#include <string>

#include "engine/ui/image.h"

namespace horde {

void StyleInfo::btnChoose() {
  SceneObject* manager = mainManager.get();
  if (!manager) {
    world().log().error("StyleInfo on '" + object().path() + "': no mainManager; skin " +
                        std::to_string(indexStyle) + " is not announced");
    return;
  }
  // With no receiver on the manager the engine writes the error line.
  manager->sendMessage("SelectStyle", Value(indexStyle));
}

void StyleInfo::SetChoose() {
  setAlpha(1);
}

void StyleInfo::SetUnchoose() {
  setAlpha(0);
}

void StyleInfo::setAlpha(float a) {
  if (Image* image = object().getComponent<Image>())
    image->color.a = a;
  else
    world().log().error("StyleInfo on '" + object().path() + "': no Image to show the choice");
}

void StyleInfo::describe(ClassBuilder<StyleInfo>& b) {
  // A price of 0 passes the check, while -5 is answered with the problem text.
  b.field("indexStyle", &StyleInfo::indexStyle)
      .field("costStyle", &StyleInfo::costStyle,
             [](const int& cost) -> std::string {
               return cost < 0 ? "a price cannot be negative, got " + std::to_string(cost)
                               : std::string();
             })
      .field("mainManager", &StyleInfo::mainManager)
      .op("btnChoose", &StyleInfo::btnChoose)
      .op("SetChoose", &StyleInfo::SetChoose)
      .op("SetUnchoose", &StyleInfo::SetUnchoose);
}

}  // namespace horde
