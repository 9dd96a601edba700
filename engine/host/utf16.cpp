/*
 * Converts text both ways one code point at a time. Towards Java, decodeUtf8() reads a code point
 * and values above 0xFFFF are split into a surrogate pair; back, pairs are joined and appendUtf8()
 * writes the bytes. Bad input is replaced on the spot and the loop goes on.
 */
#include "engine/host/utf16.h"

#include <cstdint>

namespace horde {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Expects a valid code point and checks nothing. U+20AC takes the three-byte branch and becomes E2
// 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Decodes one code point at `i` and moves past it. A bad sequence yields one U+FFFD; a sequence
// cut short ends before the byte that does not continue it, so that byte starts the next one.
char32_t decodeUtf8(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(i++);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t c = 0;
  // The smallest value that needs this length: E0 80 80 decodes to 0, below 0x800, and is rejected
  // as overlong.
  char32_t min = 0;
  // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
  // continuation bytes and leads above F4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (byte(i++) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (c < min || isSurrogate(c) || c > 0x10FFFF) return kReplacement;
  return c;
}
}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no byte yields more than one unit; four bytes make two.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = decodeUtf8(utf8, i);
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      const char32_t v = c - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // The worst case is three bytes per unit; a pair needs four for its two units.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      // Skips the low half, which has just been used.
      ++i;
    } else {
      appendUtf8(out, isSurrogate(u) ? kReplacement : u);
    }
  }
  return out;
}

}  // namespace horde
