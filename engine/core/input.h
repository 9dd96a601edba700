#pragma once
// Keyboard state by key code: which keys went down this frame and which are held.
#include <optional>
#include <set>
#include <string_view>

namespace horde {

enum class Key { A, D, S, W, Escape, Delete, Insert, Space, Enter, Up, Down, Left, Right, F11 };

// Parses a key name as the driver writes it ("Delete", "A", "Escape").
std::optional<Key> keyFromName(std::string_view name);

class Input {
 public:
  // True in the frame in which the key went down.
  bool keyDown(Key k) const { return down_.count(k) != 0; }
  bool keyHeld(Key k) const { return held_.count(k) != 0; }
  // Platform side: a key press reported before the next frame.
  void press(Key k) { pending_.insert(k); held_.insert(k); }
  void release(Key k) { held_.erase(k); }
  // Called by the frame loop at the start of a frame: pending presses become this frame's downs.
  void beginFrame() { down_ = std::move(pending_); pending_.clear(); }
  // The virtual joystick's deflection (length at most 1; 0,0 when released). Fed by touch,
  // mouse, keyboard, gamepad or the driver.
  struct Stick {
    float x = 0, y = 0;
  };
  Stick joystick() const { return stick_; }
  void setJoystick(Stick s) { stick_ = s; }

 private:
  std::set<Key> pending_, down_, held_;
  Stick stick_;
};

}  // namespace horde
