#pragma once
// A user-interface text label. `text` is kept as written, rich-text tags included; with
// `richText` on, the renderer draws the styled runs and players read the text without its tags.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_types.h"

namespace horde {

class Text : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  int fontSize = 14;
  Alignment alignment = Alignment::UpperLeft;
  bool richText = true;
  // Labels let clicks through to what lies below them unless this is set.
  bool raycastTarget = false;

  // What a player reads: without the tags (when richText is on and the markup is well formed),
  // otherwise the text as written.
  std::string shownText() const { return richText ? stripTags(text) : text; }
  // The styled runs to draw (one plain run when richText is off); fills `out`.
  void runs(std::vector<TextRun>& out) const;

  static void describe(ClassBuilder<Text>& b) {
    b.field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("richText", &Text::richText)
        .field("raycastTarget", &Text::raycastTarget);
  }
};

inline void Text::runs(std::vector<TextRun>& out) const {
  const float size = static_cast<float>(fontSize);
  if (richText) {
    parseRichText(text, color, size, out);
    return;
  }
  out.clear();
  if (!text.empty()) out.push_back({0, static_cast<uint32_t>(text.size()), color, size});
}

}  // namespace horde
