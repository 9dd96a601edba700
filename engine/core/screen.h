#pragma once
// The size of the screen in pixels. The app provides one (world.provide<Screen>()); without it
// the user interface assumes 1280 x 720.
#include "engine/core/world.h"

namespace horde {

struct Screen {
  int width = 1280, height = 720;
};

// The world's screen, or 1280 x 720 when none is provided; each side is at least 1 pixel.
inline Screen screenOf(const World& world) {
  Screen s;
  if (const Screen* p = world.service<Screen>()) s = *p;
  if (s.width < 1) s.width = 1;
  if (s.height < 1) s.height = 1;
  return s;
}

}  // namespace horde
