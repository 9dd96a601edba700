/*
 * Lays out styled runs of text in a box and appends one textured quad per visible glyph. Runs are
 * first flattened into measured characters, which are then broken into lines, and only then
 * placed, because alignment needs the finished line widths and block height. The returned size is
 * that of the whole block, even where it exceeds the box.
 */
#include "engine/render/gl/text_layout.h"

#include <algorithm>
#include <cmath>

namespace horde {

namespace {

struct Placed {
  char32_t cp;
  int pixels;
  float advance;
  Color color;
};

struct Line {
  size_t begin = 0, end = 0;  // into the placed characters
  float width = 0, height = 0, ascent = 0;
};

}  // namespace

glm::vec2 layoutText(FontAtlas& font, const std::string& text, std::span<const TextRun> runs,
                     const TextLayoutDef& def, std::vector<GlyphQuad>& out) {
  // Characters with their size and colour.
  thread_local std::vector<Placed> chars;
  // Reused by later calls on the same thread to save allocations, so both must be cleared first.
  thread_local std::vector<Line> lines;
  chars.clear();
  lines.clear();
  for (const TextRun& r : runs) {
    const int px = std::clamp(static_cast<int>(std::lround(r.size * def.pixelsPerUnit)),
                              FontAtlas::kMinPixels, FontAtlas::kMaxPixels);
    const size_t end = std::min<size_t>(r.begin + r.length, text.size());
    for (size_t i = r.begin; i < end;) {
      const char32_t cp = nextCodePoint(text, i);
      const float adv = cp == '\n' ? 0 : font.glyph(cp, px).advance;
      chars.push_back({cp, px, adv, r.color});
    }
  }
  if (chars.empty()) return {0, 0};

  // Lines.
  const float maxWidth = def.wrap && def.box.width > 0 ? def.box.width : 1e30f;
  Line line;
  size_t lastSpace = SIZE_MAX;
  auto finish = [&](size_t end, size_t nextBegin) {
    line.end = end;
    line.width = 0;
    line.height = 0;
    line.ascent = 0;
    for (size_t k = line.begin; k < end; ++k) line.width += chars[k].advance;
    // Reaches one character past an empty line's end, so a blank line takes its height from its
    // own newline.
    for (size_t k = line.begin; k < std::max(end, line.begin + 1) && k < chars.size(); ++k) {
      line.height = std::max(line.height, font.lineHeight(chars[k].pixels));
      line.ascent = std::max(line.ascent, font.ascender(chars[k].pixels));
    }
    lines.push_back(line);
    line = Line{};
    line.begin = nextBegin;
    lastSpace = SIZE_MAX;
  };
  float x = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Placed& c = chars[i];
    if (c.cp == '\n') {
      finish(i, i + 1);
      x = 0;
      continue;
    }
    // Requiring i > line.begin leaves at least one character on each wrapped line, so a glyph
    // wider than the box cannot stall the loop.
    if (x + c.advance > maxWidth && i > line.begin) {
      if (lastSpace != SIZE_MAX && lastSpace > line.begin) {
        finish(lastSpace, lastSpace + 1);
        // With 10-wide characters and a limit of 40, "ab cd" overflows at index 4; the line ends
        // at the space, index 2, and the loop's increment resumes at 3.
        i = line.begin - 1;  // re-run from after the space
      } else {
        finish(i, i);
        --i;
      }
      x = 0;
      continue;
    }
    if (c.cp == ' ') lastSpace = i;
    x += c.advance;
  }
  finish(chars.size(), chars.size());

  float blockW = 0, blockH = 0;
  for (const Line& l : lines) {
    blockW = std::max(blockW, l.width);
    blockH += l.height;
  }
  float y = def.box.y + (def.box.height - blockH) * alignmentY(def.alignment);
  for (const Line& l : lines) {
    float pen = def.box.x + (def.box.width - l.width) * alignmentX(def.alignment);
    // Whole-pixel positions are used for drawing only; pen and y keep their fractions, so rounding
    // errors don't add up along the text.
    const float baseline = std::round(y + l.ascent);
    for (size_t k = l.begin; k < l.end; ++k) {
      const Placed& c = chars[k];
      const Glyph& g = font.glyph(c.cp, c.pixels);
      if (g.width > 0 && g.height > 0) {
        GlyphQuad q;
        q.x0 = std::round(pen) + static_cast<float>(g.left);
        q.y0 = baseline - static_cast<float>(g.top);
        q.x1 = q.x0 + static_cast<float>(g.width);
        q.y1 = q.y0 + static_cast<float>(g.height);
        q.u0 = g.u0;
        q.v0 = g.v0;
        q.u1 = g.u1;
        q.v1 = g.v1;
        q.color = c.color;
        out.push_back(q);
      }
      pen += c.advance;
    }
    y += l.height;
  }
  return {blockW, blockH};
}

}  // namespace horde
