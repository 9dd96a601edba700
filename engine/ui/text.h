#pragma once
// A user-interface text label; rich-text colour and size tags are kept in `text` as written.
#include "engine/core/world.h"

namespace horde {

class Text : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  int fontSize = 14;
  static void describe(ClassBuilder<Text>& b) {
    b.field("text", &Text::text).field("color", &Text::color).field("fontSize", &Text::fontSize);
  }
};

}  // namespace horde
