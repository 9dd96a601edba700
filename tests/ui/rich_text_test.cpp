// Rich text: colour and size tags become styled runs; malformed markup shows as written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/rich_text.h"
#include "tests/ui/ui_test_support.h"

namespace horde::test {
namespace {

// Parses markup against a fixed base style and compares the resulting runs with expected text,
// colour and size. A run refers to a stretch of the source text, so tags are skipped and not
// copied out. Parsing is all or nothing: one malformed tag turns the whole text into a single run
// in the base style. The run list, isWellFormedRichText and stripTags have to agree on that
// decision, so the tests check them together.
const Color kBase{1, 1, 1, 1};
constexpr float kSize = 14;
const Color kRed{1, 0, 0, 1};

// Holds its own copy of the text, so it can be compared without the source string that a run
// points into.
struct Piece {
  std::string text;
  Color color;
  float size;
};

std::vector<Piece> runsOf(const std::string& text) {
  std::vector<Piece> out;
  // A run has to be read against the very text it was parsed from, as it stores only a position
  // and a length.
  for (const TextRun& r : parseRichText(text, kBase, kSize))
    out.push_back({std::string(runText(text, r)), r.color, r.size});
  return out;
}

struct RichCase {
  const char* name;
  std::string text;
  std::vector<Piece> runs;  // empty with `plain` set: one unstyled run of the whole text
  bool plain = false;
};

// Scales a channel from 0-255 to 0-1: 0x80 is 128, which gives about 0.502.
Color hex(int r, int g, int b, int a) {
  return {static_cast<float>(r) / 255, static_cast<float>(g) / 255, static_cast<float>(b) / 255,
          static_cast<float>(a) / 255};
}

TEST(RichText, TagsBecomeRunsAndMalformedMarkupStaysPlain) {
  // An unknown tag such as <b> or a lone less-than sign is ordinary text, and the markup around it
  // still counts as well formed. A color or size tag with a bad value, wrong nesting or no partner
  // spoils the whole text, including tags that were fine by themselves. Sizes up to 500 are
  // accepted, while zero, negative numbers and exponents are refused.
  const RichCase cases[] = {
      {"empty", "", {}},
      {"plain text", "僵尸大军 level 3", {{"僵尸大军 level 3", kBase, kSize}}},
      {"the label example",
       "<color=#81C194FF><size=10>' 僵尸</size></color>",
       {{"' 僵尸", hex(0x81, 0xC1, 0x94, 0xFF), 10}}},
      {"nested, text between tags",
       "a<color=red>b<size=20>c</size>d</color>e",
       {{"a", kBase, kSize},
        {"b", kRed, kSize},
        {"c", kRed, 20},
        {"d", kRed, kSize},
        {"e", kBase, kSize}}},
      {"six digits are opaque", "<color=#00FF00>x</color>", {{"x", {0, 1, 0, 1}, kSize}}},
      {"alpha", "<color=#FF000080>x</color>", {{"x", hex(255, 0, 0, 0x80), kSize}}},
      {"quoted value", "<color=\"blue\">x</color>", {{"x", {0, 0, 1, 1}, kSize}}},
      {"fractional size", "<size=12.5>x</size>", {{"x", kBase, 12.5f}}},
      {"largest size", "<size=500>x</size>", {{"x", kBase, 500}}},
      {"inner colour wins, outer returns",
       "<color=red><color=#0000FF>b</color>r</color>",
       {{"b", {0, 0, 1, 1}, kSize}, {"r", kRed, kSize}}},
      {"empty tag pair", "<size=10></size>", {}},
      {"less-than in text", "a<b", {{"a<b", kBase, kSize}}},
      {"unknown tag is text", "<b>bold</b>", {{"<b>bold</b>", kBase, kSize}}},
      {"comparison", "1 < 2 > 0", {{"1 < 2 > 0", kBase, kSize}}},
      {"unclosed", "<color=red>abc", {}, true},
      {"mismatched", "<color=red><size=3>x</color></size>", {}, true},
      {"stray closing tag", "x</size>", {}, true},
      {"bad hex digit", "<color=#GG0000>x</color>", {}, true},
      {"short hex", "<color=#12345>x</color>", {}, true},
      {"unknown colour name", "<color=pink>x</color>", {}, true},
      {"no value", "<color>x</color>", {}, true},
      {"huge size", "<size=100000>x</size>", {}, true},
      {"zero size", "<size=0>x</size>", {}, true},
      {"negative size", "<size=-3>x</size>", {}, true},
      {"exponent size", "<size=1e3>x</size>", {}, true},
      {"tag never ends", "<size=10 x", {}, true},
      {"closing tag with junk", "<size=10>x</size >", {}, true},
  };
  for (const RichCase& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<Piece> got = runsOf(k.text);
    const std::vector<Piece> want = k.plain ? std::vector<Piece>{{k.text, kBase, kSize}} : k.runs;
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, want[i].text) << "run " << i;
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[i].color[c], want[i].color[c], 1e-6) << "run " << i;
      EXPECT_EQ(got[i].size, want[i].size) << "run " << i;
    }
    EXPECT_EQ(isWellFormedRichText(k.text), !k.plain);
    // The visible text is built from the expected runs, so stripTags is checked independently of
    // the parser's output.
    std::string shown;
    for (const Piece& r : want) shown += r.text;
    EXPECT_EQ(stripTags(k.text), shown);
  }
}

// The limit itself still parses. One level more makes the text malformed, so all its tags are
// shown as written.
TEST(RichText, NestingDepthIsBounded) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<size=5>";
    s += "x";
    for (int i = 0; i < depth; ++i) s += "</size>";
    return s;
  };
  EXPECT_EQ(stripTags(nested(kMaxRichTextDepth)), "x");
  const std::string tooDeep = nested(kMaxRichTextDepth + 1);
  EXPECT_EQ(stripTags(tooDeep), tooDeep);
}

// Every cut of a markup text - inside tags, inside a UTF-8 character - either parses or shows as
// written, and the runs never reach past the text.
TEST(RichText, EveryPrefixOfMarkupIsSafe) {
  const std::string full =
      "<color=#81C194FF><size=10>' 僵尸</size></color> a<b <color=red>红</color>";
  // The vector is reused for every prefix, so the parser has to replace its contents. Runs left
  // over from another prefix would upset the count checked below.
  std::vector<TextRun> runs;
  // The cut goes byte by byte and includes both the empty text and the full one.
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::string text = full.substr(0, n);
    SCOPED_TRACE(text);
    parseRichText(text, kBase, kSize, runs);
    // The start is widened before the addition, so the sum cannot wrap round in a narrower type
    // and pass by accident.
    for (const TextRun& r : runs) ASSERT_LE(size_t{r.begin} + r.length, text.size());
    if (!isWellFormedRichText(text)) {
      ASSERT_EQ(runs.size(), text.empty() ? 0u : 1u);
      EXPECT_EQ(stripTags(text), text);
    }
  }
}

TEST(RichText, TextComponentShowsWhatAPlayerReads) {
  World world{{.echoLog = false}};
  registerUiClasses(world.classes());
  SceneObject& o = world.createObject("Button");
  o.addComponent<Button>();
  // The label is a child object of the button, and the button's label() has to find the text there
  // and return it without tags.
  SceneObject& label = world.createObject("Label", &o);
  auto& t = label.addComponent<Text>();
  t.text = "<color=red>开始</color>";
  t.fontSize = 20;
  EXPECT_EQ(t.shownText(), "开始");
  EXPECT_EQ(o.getComponent<Button>()->label(), "开始");
  std::vector<TextRun> runs;
  t.runs(runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].color, kRed);
  // The markup sets only the colour, so the size comes from the component's fontSize.
  EXPECT_EQ(runs[0].size, 20);

  // The same text now gives one run that includes the tags, in the component's own colour.
  t.richText = false;  // tags are then ordinary text
  EXPECT_EQ(t.shownText(), t.text);
  t.runs(runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runText(t.text, runs[0]), t.text);
  EXPECT_EQ(runs[0].color, t.color);
}

}  // namespace
}  // namespace horde::test
