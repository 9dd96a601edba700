#pragma once
// Text drawn in the 3D world (name labels). `text` keeps rich-text colour and size tags as
// written ("<color=#81C194FF><size=10>name</size></color>"); the renderer interprets them.
// `anchor` is where the object's position sits on the text block, one of UpperLeft,
// UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter,
// LowerRight; any other name is refused when the field is set (scene files report it).
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.h"

namespace horde {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

const char* textAnchorName(TextAnchor a);
std::optional<TextAnchor> textAnchorNamed(std::string_view name);

// Anchors are texts in scene files and for the driver.
template <>
struct FieldCodec<TextAnchor> {
  static FieldType type() { return {FieldKind::String}; }
  static Value get(TextAnchor a) { return std::string(textAnchorName(a)); }
  static std::string set(TextAnchor& out, const Value& v);
};

class TextMesh : public Component {
 public:
  std::string text;
  Color color{1, 1, 1, 1};
  int fontSize = 0;  // pixels of the font's glyphs; 0 takes the font's own size
  TextAnchor anchor = TextAnchor::MiddleCenter;

  void onCreated() override;
  static void describe(ClassBuilder<TextMesh>& b) {
    b.field("text", &TextMesh::text)
        .field("color", &TextMesh::color)
        .field("fontSize", &TextMesh::fontSize)
        .field("anchor", &TextMesh::anchor);
  }
};

}  // namespace horde
