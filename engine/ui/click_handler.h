#pragma once
// More things one press does, as scene data: ClickHandler is a further scene-wired call of the
// Button on the same object, ShowHide a target object that calls show and hide open and close.
#include <string>

#include "engine/core/world.h"

namespace horde {

// One more handler of the Button on this object. A press runs the Button's own handler, then the
// enabled ClickHandlers in component order, then the code listeners.
class ClickHandler : public Component {
 public:
  ObjectRef target;       // the object whose component is called
  std::string component;  // its component class
  std::string operation;  // the operation called
  std::string argument;   // the operation's one argument, as text (if it takes one)

  // Makes the call; a failure is an error line naming this object.
  void run();

  static void describe(ClassBuilder<ClickHandler>& b);
};

// Shows or hides one object (a panel, a dialog): the operations that buttons open and close it
// with.
class ShowHide : public Component {
 public:
  ObjectRef target;

  void show();
  void hide();

  static void describe(ClassBuilder<ShowHide>& b);

 private:
  void setShown(bool shown);
};

}  // namespace horde
