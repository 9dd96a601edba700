/*
 * Makes further calls for a press and switches a target object on or off. ClickHandler passes its
 * four fields to the ui_detail helpers, to make the call or to check it. ShowHide registers show
 * and hide as operations, so a scene call can reach them by name.
 */
#include "engine/ui/click_handler.h"

#include "engine/ui/internal/scene_call.h"

namespace horde {

namespace {
constexpr ui_detail::SceneCallFields kHandlerFields{"target", "component", "operation", "argument"};
}  // namespace

void ClickHandler::describe(ClassBuilder<ClickHandler>& b) {
  b.field("target", &ClickHandler::target)
      .field("component", &ClickHandler::component)
      .field("operation", &ClickHandler::operation)
      .field("argument", &ClickHandler::argument)
      .check([](const ClickHandler& h) {
        // The false makes an entirely empty handler an error, where a Button may leave its own
        // call unwired.
        return ui_detail::problem(h.world().classes(),
                                  {h.target, h.component, h.operation, h.argument}, kHandlerFields,
                                  false);
      });
}

void ClickHandler::run() {
  const std::string err = ui_detail::run({target, component, operation, argument});
  if (!err.empty()) world().log().error("click handler on '" + object().path() + "': " + err);
}

void ShowHide::describe(ClassBuilder<ShowHide>& b) {
  b.field("target", &ShowHide::target)
      .op("show", &ShowHide::show)
      .op("hide", &ShowHide::hide)
      .check([](const ShowHide& s) { return s.target ? std::string() : "target: not set"; });
}

void ShowHide::show() {
  setShown(true);
}

void ShowHide::hide() {
  setShown(false);
}

void ShowHide::setShown(bool shown) {
  // Looked up again on each call; a null result is logged and nothing is switched.
  if (SceneObject* o = target.get())
    o->setActive(shown);
  else
    world().log().error("ShowHide on '" + object().path() + "': its target is gone");
}

}  // namespace horde
