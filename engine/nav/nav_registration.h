#pragma once
// A navigation component's place in its world's navigation system. Copies of a component (made
// from templates) start outside the system and join it in their own created hook.
#include <cstdint>

namespace horde {

class NavSystem;

struct NavRegistration {
  static constexpr uint32_t kNone = 0xffffffffu;
  NavSystem* system = nullptr;
  uint32_t index = kNone;

  NavRegistration() = default;
  NavRegistration(const NavRegistration&) {}
  NavRegistration& operator=(const NavRegistration&) { return *this; }
};

}  // namespace horde
