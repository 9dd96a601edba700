#pragma once
// Lays styled text runs out into glyph quads inside a box: lines break at newlines and where a
// line would overflow the box (at the last space, or between any two characters of Chinese
// text), and the block sits in the box by its alignment.
#include <span>
#include <string>
#include <vector>

#include "engine/core/value.h"
#include "engine/render/gl/font_atlas.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_types.h"

namespace horde {

struct GlyphQuad {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen pixels, y down
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  Color color{1, 1, 1, 1};
};

struct TextLayoutDef {
  UiRect box;  // screen pixels, top-left origin
  Alignment alignment = Alignment::UpperLeft;
  float pixelsPerUnit = 1;  // run sizes are in these units
  bool wrap = true;         // break lines at the box width
};

// Appends the glyph quads of `text` (its runs as parseRichText gives them) to `out`; returns
// the size of the laid-out block in pixels.
glm::vec2 layoutText(FontAtlas& font, const std::string& text, std::span<const TextRun> runs,
                     const TextLayoutDef& def, std::vector<GlyphQuad>& out);

}  // namespace horde
