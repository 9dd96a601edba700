// Rich text: the runs stay inside the text, in order, never split a UTF-8 character, and join
// into exactly what a player reads; malformed markup shows the whole text unstyled.
#include <string>
#include <vector>

#include "engine/ui/rich_text.h"
#include "fuzz/inputs/fuzz_check.h"
#include "fuzz/inputs/fuzz_inputs.h"
#include "fuzz/inputs/utf8.h"

namespace horde::fuzz {

int feedRichText(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Color base{0.25f, 0.5f, 0.75f, 1};
  const float baseSize = 14;

  static std::vector<TextRun> reused;  // a warm buffer must give the same runs as a fresh one
  parseRichText(text, base, baseSize, reused);
  const std::vector<TextRun> runs = parseRichText(text, base, baseSize);
  check(runs == reused, "a reused run buffer gives other runs than a fresh one");

  size_t end = 0;
  std::string joined;
  for (const TextRun& r : runs) {
    check(r.length > 0, "an empty run");
    check(r.begin >= end, "runs overlap or go backwards");
    check(size_t{r.begin} + r.length <= text.size(), "a run ends past the text");
    check(r.size > 0 && r.size <= kMaxRichTextSize, "a run size outside (0, max]");
    for (int i = 0; i < 4; ++i) check(r.color[i] >= 0 && r.color[i] <= 1, "a colour outside 0..1");
    end = r.begin + r.length;
    const std::string_view piece = runText(text, r);
    if (isUtf8(text)) check(isUtf8(piece), "a run splits a UTF-8 character");
    joined += piece;
  }

  const std::string shown = stripTags(text);
  if (isWellFormedRichText(text)) {
    check(joined == shown, "the runs do not join into the text without its tags");
  } else {
    check(shown == text, "malformed markup is not shown as written");
    check(text.empty() ? runs.empty()
                       : runs.size() == 1 && runs[0].begin == 0 && runs[0].length == text.size() &&
                             runs[0].color == base && runs[0].size == baseSize,
          "malformed markup is not one unstyled run");
  }
  check(shown.size() <= text.size(), "stripping tags made the text longer");
  return 0;
}

}  // namespace horde::fuzz
