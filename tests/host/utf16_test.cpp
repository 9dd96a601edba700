// Texts between the game and Java: every character survives both ways, and broken input
// becomes U+FFFD instead of failing or leaking bytes.
#include "engine/host/utf16.h"

#include <gtest/gtest.h>

namespace horde::test {
namespace {

TEST(Utf16, CharactersSurviveBothWays) {
  // Each row is checked in both directions. U+1F9DF takes four bytes in UTF-8 and two units in
  // UTF-16. The row with the NUL gives its length, because a string built from the bare literal
  // would end at the NUL.
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ascii", "ShowVideoAD", u"ShowVideoAD"},
      {"two-byte", "\u00e9", u"\u00e9"},
      {"chinese", "僵尸大军", u"僵尸大军"},
      {"beyond the basic plane", "\U0001F9DF!", u"\U0001F9DF!"},
      {"highest code point", "\U0010FFFF", u"\U0010FFFF"},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(utf8ToUtf16(k.utf8), k.utf16);
    EXPECT_EQ(utf16ToUtf8(k.utf16), k.utf8);
  }
}

TEST(Utf16, BrokenUtf8BecomesReplacementCharacters) {
  // A sequence that is cut off or not allowed becomes one U+FFFD as a whole, and the text after it
  // is kept. C0 can never start a character, so C0 AF counts as two separate errors.
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"lead byte at the end", "ab\xE5", u"ab\uFFFD"},
      {"cut-off sequence, then text", "\xE5\x83z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"invalid byte", "\xFF", u"\uFFFD"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(utf8ToUtf16(k.utf8), k.utf16);
  }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  const struct {
    const char* name;
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {"lone high at the end", std::u16string{u'a', char16_t(0xD83E)}, "a\uFFFD"},
      {"lone low", std::u16string{char16_t(0xDD9F), u'b'}, "\uFFFDb"},
      {"two highs then a low", std::u16string{char16_t(0xD83E), char16_t(0xD83E), char16_t(0xDDDF)},
       "\uFFFD\U0001F9DF"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(utf16ToUtf8(k.utf16), k.utf8);
  }
}

}  // namespace
}  // namespace horde::test
