#pragma once
// A clickable button. The scene wires one handler as (object, component class, operation,
// argument text); code adds listeners. A click reaches them only while the button's object is
// active and the button interactable.
#include <functional>
#include <vector>

#include "engine/core/world.h"

namespace horde {

class Button : public Component {
 public:
  bool interactable = true;
  ObjectRef onClickObject;
  std::string onClickComponent;
  std::string onClickOperation;
  std::string onClickArgument;

  // Adds a code listener (runs after the scene-wired handler).
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }
  // Clicks as a player would; false (and nothing happens) if hidden or not interactable.
  bool click();
  // The label: the text of the first Text on this object or below it.
  std::string label() const;

  static void describe(ClassBuilder<Button>& b);

 private:
  std::vector<std::function<void()>> listeners_;
};

// Registers the user-interface components with a world's class registry.
void registerUiClasses(ClassRegistry& classes);

}  // namespace horde
