/*
 * Parses colour and size markup in one pass over the bytes, cutting the source into runs that
 * refer to it by offset. readTag classifies each '<', and parseRuns keeps the current style and a
 * stack of the styles to return to. The public functions share that parser and differ in what they
 * do when it fails: parseRichText falls back to one plain run, stripTags to the text as written.
 */
#include "engine/ui/rich_text.h"

namespace horde {

namespace {

enum class TagKind { Color, Size };

// A parsed tag. Only the value that belongs to kind is filled in, and only for an opening tag.
struct Tag {
  bool closing = false;
  TagKind kind = TagKind::Color;
  Color color{1, 1, 1, 1};
  float size = 0;
};

// The difference matters to parseRuns: NotATag lets the scan go on with '<' as text, while
// Malformed rejects the whole text.
enum class Look { NotATag, Tag, Malformed };

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A size value: digits with an optional fraction, above 0 and at most kMaxRichTextSize.
bool parseTagSize(std::string_view v, float& out) {
  double value = 0, scale = 1;
  bool digits = false, point = false;
  for (char c : v) {
    // A second point fails this test and the digit test, so it ends in the rejecting branch.
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
        if (value > kMaxRichTextSize) return false;  // stops early on absurdly long numbers
      }
    } else {
      return false;
    }
  }
  // Catches what the loop lets through: no digits (\".\"), zero, and a fraction that passes the
  // limit, such as 500.5.
  if (!digits || !(value > 0) || value > kMaxRichTextSize) return false;
  out = static_cast<float>(value);
  return true;
}

// Reads the tag starting at t[i] == '<'. A colour or size tag with anything wrong is
// Malformed; other text in angle brackets is NotATag.
Look readTag(std::string_view t, size_t i, Tag& tag, size_t& length) {
  size_t j = i + 1;
  if (j < t.size() && t[j] == '/') {
    tag.closing = true;
    ++j;
  }
  const size_t nameStart = j;
  while (j < t.size() && t[j] >= 'a' && t[j] <= 'z') ++j;
  // Only lower-case letters form the name, and it must match whole: \"<Color=red>\" and
  // \"<colors=red>\" are ordinary text.
  const std::string_view name = t.substr(nameStart, j - nameStart);
  if (name == "color")
    tag.kind = TagKind::Color;
  else if (name == "size")
    tag.kind = TagKind::Size;
  else
    return Look::NotATag;

  if (tag.closing) {
    if (j >= t.size() || t[j] != '>') return Look::Malformed;
    length = j + 1 - i;
    return Look::Tag;
  }
  if (j >= t.size() || t[j] != '=') return Look::Malformed;
  const size_t valueStart = j + 1;
  size_t end = valueStart;
  while (end < t.size() && t[end] != '>' && t[end] != '<') ++end;
  // The scan also stops at '<', so a tag missing its '>' is rejected here instead of swallowing
  // the next tag.
  if (end >= t.size() || t[end] != '>') return Look::Malformed;
  std::string_view value = t.substr(valueStart, end - valueStart);
  // Needs two characters so that a lone quote mark does not count as both the opening and the
  // closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  const bool ok =
      tag.kind == TagKind::Color ? parseTagColor(value, tag.color) : parseTagSize(value, tag.size);
  if (!ok) return Look::Malformed;
  length = end + 1 - i;
  return Look::Tag;
}

// Splits well-formed markup into runs; false (with `out` half filled) at the first fault.
bool parseRuns(std::string_view t, const Color& color, float size, std::vector<TextRun>& out) {
  // The style in force before a tag opened, with the tag's kind so that the closing tag can be
  // matched against it.
  struct Saved {
    Color color;
    float size;
    TagKind kind;
  };
  Saved stack[kMaxRichTextDepth];
  int depth = 0;
  Color cur = color;
  float curSize = size;
  size_t runStart = 0;
  // Emits the text since runStart in the current style, so it must run before cur or curSize
  // changes. For \"ab<color=red>c</color>\" the runs are bytes 0 to 1 and byte 13.
  auto flush = [&](size_t end) {
    if (end > runStart)
      out.push_back(
          {static_cast<uint32_t>(runStart), static_cast<uint32_t>(end - runStart), cur, curSize});
  };
  for (size_t i = 0; i < t.size();) {
    if (t[i] != '<') {
      ++i;
      continue;
    }
    Tag tag;
    size_t length = 0;
    const Look look = readTag(t, i, tag, length);
    if (look == Look::Malformed) return false;
    if (look == Look::NotATag) {
      // Steps over the '<' alone, so a real tag right after it is still found.
      ++i;
      continue;
    }
    flush(i);
    if (!tag.closing) {
      if (depth == kMaxRichTextDepth) return false;
      stack[depth++] = {cur, curSize, tag.kind};
      if (tag.kind == TagKind::Color)
        cur = tag.color;
      else
        curSize = tag.size;
    } else {
      // Refuses a stray closing tag and crossed nesting such as <color=red><size=10></color>.
      if (depth == 0 || stack[depth - 1].kind != tag.kind) return false;
      --depth;
      cur = stack[depth].color;
      curSize = stack[depth].size;
    }
    i += length;
    runStart = i;
  }
  // A tag is still open at the end of the text.
  if (depth != 0) return false;
  flush(t.size());
  return true;
}

}  // namespace

bool parseTagColor(std::string_view v, Color& out) {
  if (!v.empty() && v[0] == '#') {
    // Six or eight digits after the '#'; with six, alpha keeps its default of 1.
    if (v.size() != 7 && v.size() != 9) return false;
    float parts[4] = {0, 0, 0, 1};
    // Each turn reads the two digits after k: \"#FF8000\" gives 255, 128 and 0, stored as 1, about
    // 0.502 and 0.
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
      const int hi = hexDigit(v[k + 1]), lo = hexDigit(v[k + 2]);
      if (hi < 0 || lo < 0) return false;
      parts[k / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
  }
  struct Named {
    std::string_view name;
    Color color;
  };
  static const Named kNames[] = {
      {"black", {0, 0, 0, 1}},         {"white", {1, 1, 1, 1}},     {"red", {1, 0, 0, 1}},
      {"green", {0, 1, 0, 1}},         {"blue", {0, 0, 1, 1}},      {"yellow", {1, 1, 0, 1}},
      {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.5f, 0, 1}}, {"purple", {0.5f, 0, 0.5f, 1}},
      {"clear", {0, 0, 0, 0}}};
  for (const Named& n : kNames) {
    if (n.name == v) {
      out = n.color;
      return true;
    }
  }
  return false;
}

void parseRichText(std::string_view text, const Color& color, float size,
                   std::vector<TextRun>& out) {
  out.clear();
  if (parseRuns(text, color, size, out)) return;
  // The failed parse may have left runs behind, and they must not be mixed with the plain one.
  out.clear();
  if (!text.empty()) out.push_back({0, static_cast<uint32_t>(text.size()), color, size});
}

std::vector<TextRun> parseRichText(std::string_view text, const Color& color, float size) {
  std::vector<TextRun> out;
  parseRichText(text, color, size, out);
  return out;
}

bool isWellFormedRichText(std::string_view text) {
  std::vector<TextRun> runs;
  // The colour and size are placeholders, since only success or failure is used.
  return parseRuns(text, {1, 1, 1, 1}, 1, runs);
}

std::string stripTags(std::string_view text) {
  std::vector<TextRun> runs;
  if (!parseRuns(text, {1, 1, 1, 1}, 1, runs)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Tags lie between runs, so joining the runs drops exactly the tags.
  for (const TextRun& r : runs) out += runText(text, r);
  return out;
}

}  // namespace horde
