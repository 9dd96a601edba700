#include "engine/ui/button.h"

#include <charconv>

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace horde {

namespace {
// A handler's argument text as the operation's argument type.
bool convertArgument(const std::string& text, const FieldType& type, Value& out) {
  switch (type.kind) {
    case FieldKind::String: out = text; return true;
    case FieldKind::Bool:
      if (text != "true" && text != "false") return false;
      out = text == "true";
      return true;
    case FieldKind::Int: {
      int64_t v = 0;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
      out = v;
      return true;
    }
    case FieldKind::Float: {
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) return false;
      out = d;
      return true;
    }
    default: return false;
  }
}
}  // namespace

void Button::describe(ClassBuilder<Button>& b) {
  b.field("interactable", &Button::interactable)
      .field("onClickObject", &Button::onClickObject)
      .field("onClickComponent", &Button::onClickComponent)
      .field("onClickOperation", &Button::onClickOperation)
      .field("onClickArgument", &Button::onClickArgument);
}

bool Button::clickable() const { return interactable && enabled() && isShown(object()); }

ButtonState Button::state() const {
  if (!interactable || !enabled()) return ButtonState::Disabled;
  if (pressed_ && hovered_) return ButtonState::Pressed;
  return hovered_ ? ButtonState::Highlighted : ButtonState::Normal;
}

bool Button::click() {
  if (!clickable()) return false;
  if (!onClickOperation.empty()) {
    SceneObject* target = onClickObject.get();
    Component* c = target ? target->getComponent(onClickComponent) : nullptr;
    const OperationInfo* op = c ? c->classInfo().operation(onClickOperation) : nullptr;
    std::string err;
    if (!op) {
      err = "no operation " + onClickComponent + "." + onClickOperation + " on the target";
    } else if (op->args.empty()) {
      err = op->call(*c, {});
    } else {
      Value arg;
      if (op->args.size() != 1 || !convertArgument(onClickArgument, op->args[0], arg))
        err = "argument \"" + onClickArgument + "\" does not fit " + onClickOperation;
      else
        err = op->call(*c, std::span<const Value>(&arg, 1));
    }
    if (!err.empty()) world().log().error("button '" + object().path() + "': " + err);
  }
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
  classes.add<VerticalLayoutGroup>("VerticalLayoutGroup");
  classes.add<Joystick>("Joystick");
}

}  // namespace horde
