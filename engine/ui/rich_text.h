#pragma once
// Rich text: colour and size tags inside UI and 3D texts, nested, as in
//   "<color=#81C194FF><size=10>' 僵尸</size></color>"
// Tags: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=red> (a few names; the value may be in double
// quotes) closed by </color>; <size=N> (pixels, 0 < N <= kMaxRichTextSize) closed by </size>.
// Anything else between < and > is ordinary text ("a<b", "<b>"). Malformed markup - a colour or
// size tag with a bad value, an unclosed or mismatched tag, a stray closing tag, nesting deeper
// than kMaxRichTextDepth - shows the whole text as written, without styling.
// Text is UTF-8; tags are ASCII, so cutting at tags never splits a character.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace horde {

inline constexpr float kMaxRichTextSize = 500.0f;
inline constexpr int kMaxRichTextDepth = 32;

// A piece of text in one style: bytes [begin, begin + length) of the source text.
struct TextRun {
  uint32_t begin = 0, length = 0;
  Color color{1, 1, 1, 1};
  float size = 14;
  bool operator==(const TextRun&) const = default;
};

// The styled runs of `text` drawn in `color` and `size` outside any tag. Empty runs are left
// out, so an empty text gives no runs. Fills `out` (cleared first; reuse it to avoid allocating).
void parseRichText(std::string_view text, const Color& color, float size,
                   std::vector<TextRun>& out);
std::vector<TextRun> parseRichText(std::string_view text, const Color& color, float size);
// True if `text` has no malformed markup (plain text is well formed).
bool isWellFormedRichText(std::string_view text);
// The text of a run.
inline std::string_view runText(std::string_view text, const TextRun& r) {
  return text.substr(r.begin, r.length);
}
// What a player reads: the text without its tags, or the text as written if the markup is
// malformed.
std::string stripTags(std::string_view text);
// A colour tag's value: "#RRGGBB", "#RRGGBBAA" or a name (black, white, red, green, blue,
// yellow, cyan, magenta, grey, gray, orange, purple, clear); false if it is none of these.
bool parseTagColor(std::string_view value, Color& out);

}  // namespace horde
