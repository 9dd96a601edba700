/*
 * Makes a button's scene-wired call, passes the press on, and sets the names under which the UI
 * classes are registered. click() hands the four onClick fields to ui_detail::run, then goes
 * through the ClickHandlers on the same object and last the listeners. The check in describe()
 * gives the same fields to ui_detail::problem, which tests the wiring without making the call.
 */
#include "engine/ui/button.h"

#include "engine/ui/canvas.h"
#include "engine/ui/click_handler.h"
#include "engine/ui/image.h"
#include "engine/ui/internal/scene_call.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace horde {

namespace {
// Same order as the members of SceneCallFields; a swap would make error texts blame the wrong
// field.
constexpr ui_detail::SceneCallFields kButtonFields{"onClickObject", "onClickComponent",
                                                   "onClickOperation", "onClickArgument"};
}  // namespace

void Button::describe(ClassBuilder<Button>& b) {
  b.field("interactable", &Button::interactable)
      .field("onClickObject", &Button::onClickObject)
      .field("onClickComponent", &Button::onClickComponent)
      .field("onClickOperation", &Button::onClickOperation)
      .field("onClickArgument", &Button::onClickArgument)
      .check([](const Button& btn) {
        // The final true accepts a button with all four fields empty, as handlers or listeners may
        // do the work; one filled field brings the full check.
        return ui_detail::problem(
            btn.world().classes(),
            {btn.onClickObject, btn.onClickComponent, btn.onClickOperation, btn.onClickArgument},
            kButtonFields, true);
      });
}

bool Button::clickable() const {
  return interactable && enabled() && isShown(object());
}

ButtonState Button::state() const {
  if (!interactable || !enabled()) return ButtonState::Disabled;
  // Needs both flags: pressed_ without hovered_ falls through to Normal.
  if (pressed_ && hovered_) return ButtonState::Pressed;
  return hovered_ ? ButtonState::Highlighted : ButtonState::Normal;
}

bool Button::click() {
  if (!clickable()) return false;
  if (!onClickOperation.empty()) {
    const std::string err =
        ui_detail::run({onClickObject, onClickComponent, onClickOperation, onClickArgument});
    // A failed call is only logged: the handlers and listeners below still run and click() returns
    // true.
    if (!err.empty()) world().log().error("button '" + object().path() + "': " + err);
  }
  for (ClickHandler* h : object().getComponents<ClickHandler>())
    if (h->enabled()) h->run();
  // Copy: a listener may change the list (a handler that re-wires its own button).
  auto listeners = listeners_;
  for (auto& l : listeners) l();
  return true;
}

std::string Button::label() const {
  if (auto* t = object().getComponentInChildren<Text>()) return t->shownText();
  return {};
}

void registerUiClasses(ClassRegistry& classes) {
  classes.add<Canvas>("Canvas");
  classes.add<RectTransform>("RectTransform");
  classes.add<Text>("Text");
  classes.add<Image>("Image");
  classes.add<Slider>("Slider");
  classes.add<Button>("Button");
  classes.add<ClickHandler>("ClickHandler");
  classes.add<ShowHide>("ShowHide");
  classes.add<VerticalLayoutGroup>("VerticalLayoutGroup");
  classes.add<Joystick>("Joystick");
}

}  // namespace horde
