#pragma once
// The immediate-mode GUI: onGui hooks draw textures into screen rectangles (pixels, origin top
// left, y down). The headless GUI records the draws of the current frame - cleared when the
// frame's drawing phase begins - for the renderer, the tests and the driver to read after the
// frame. Screen size: screenOf(world) in engine/ui/screen.h.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui_types.h"

namespace horde {

struct GuiDraw {
  UiRect rect;          // screen pixels, as given
  std::string texture;  // resource path
  Color tint{1, 1, 1, 1};
};

class Gui {
 public:
  // The world's GUI, or null when the UI is not installed.
  static Gui* of(const World& world) { return world.service<Gui>(); }

  // Draws `texture` scaled to fill `rect`.
  void drawTexture(const UiRect& rect, std::string_view texture, const Color& tint = {1, 1, 1, 1});
  // This frame's draws, in call order.
  std::span<const GuiDraw> draws() const { return {draws_.data(), count_}; }
  // Room for `draws` draws a frame, so that a crowd's draws take nothing from the system (a
  // texture name too long to be kept in place takes its own room once, in the entry it first
  // comes to).
  void reserve(size_t draws) { draws_.reserve(draws); }
  // Forgets the draws (the UI system calls it at the start of every drawing phase).
  void beginFrame() { count_ = 0; }

 private:
  // Entries past count_ are kept to reuse their text buffers: no allocation once warmed up.
  std::vector<GuiDraw> draws_;
  size_t count_ = 0;
};

inline void Gui::drawTexture(const UiRect& rect, std::string_view texture, const Color& tint) {
  if (count_ == draws_.size()) draws_.emplace_back();
  GuiDraw& d = draws_[count_++];
  d.rect = rect;
  d.texture.assign(texture);
  d.tint = tint;
}

}  // namespace horde
