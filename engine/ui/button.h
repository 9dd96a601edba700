#pragma once
// A clickable button. The scene wires one handler as (object, component class, operation,
// argument text), and more as ClickHandler components beside it; code adds listeners. A click
// reaches them only while the button's object is shown (active, no disabled canvas above) and the
// button enabled and interactable. The UI system keeps its pointer state (hovered, pressed) for
// the renderer.
#include <functional>
#include <vector>

#include "engine/core/world.h"

namespace horde {

enum class ButtonState { Normal, Highlighted, Pressed, Disabled };

class Button : public Component {
 public:
  bool interactable = true;
  ObjectRef onClickObject;
  std::string onClickComponent;
  std::string onClickOperation;
  std::string onClickArgument;

  // Adds a code listener (runs after the scene-wired handlers).
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }
  // Clicks as a player would; false (and nothing happens) if hidden or not interactable.
  bool click();
  // The label: the text of the first Text on this object or below it, as a player reads it.
  std::string label() const;
  // What click() requires: shown, enabled and interactable.
  bool clickable() const;
  // Disabled when not interactable; pressed while a pointer that went down on it is over it;
  // highlighted while a pointer is over it.
  ButtonState state() const;
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  // Pointer state is never copied into a new object.
  void onCreated() override { hovered_ = pressed_ = false; }

  static void describe(ClassBuilder<Button>& b);

 private:
  friend class UiSystem;
  std::vector<std::function<void()>> listeners_;
  bool hovered_ = false;
  bool pressed_ = false;
};

// Registers the user-interface components with a world's class registry.
void registerUiClasses(ClassRegistry& classes);

}  // namespace horde
