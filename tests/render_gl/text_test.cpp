// The font atlas over the installed CJK font and the layout of rich-text runs.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "engine/render/gl/font_atlas.h"
#include "engine/render/gl/text_layout.h"

namespace horde {
namespace {

// Shares one atlas between all tests of the suite, so the font is loaded once and glyphs cached by
// one test are still there in the next. Without a CJK font each test is skipped with the reason
// found during set-up.
class FontTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    const auto file = FontAtlas::findCjkFont(&why);
    // An empty path means no font was found; `why` then holds the reason that SetUp() shows.
    if (!file.empty())
      font_ = new FontAtlas(file);
    else
      reason_ = why;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  void SetUp() override {
    if (!font_) GTEST_SKIP() << "no CJK font: " << reason_;
  }
  static std::vector<GlyphQuad> lay(const std::string& text, TextLayoutDef def) {
    std::vector<GlyphQuad> out;
    // Untagged text comes out white at size 20, the size behind the numbers in the tests below.
    const auto runs = parseRichText(text, Color(1.0f), 20);
    layoutText(*font_, text, runs, def, out);
    return out;
  }
  static inline FontAtlas* font_ = nullptr;
  static inline std::string reason_;
};

TEST_F(FontTest, ChineseAndLatinGlyphsAreRasterised) {
  for (char32_t cp : {U'僵', U'尸', U'大', U'军', U'A', U'9'}) {
    EXPECT_TRUE(font_->hasGlyph(cp)) << static_cast<uint32_t>(cp);
    const Glyph& g = font_->glyph(cp, 32);
    EXPECT_GT(g.width, 5);
    EXPECT_GT(g.height, 5);
    EXPECT_GT(g.advance, 8);
    // Its coverage is in the atlas where the glyph says.
    int covered = 0;
    const auto& px = font_->pixels();
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        // u0 and v0 are fractions of the atlas size, so multiplying by it gives the glyph's
        // top-left pixel. Pixels are stored row by row, one value each.
        const int ax = static_cast<int>(g.u0 * FontAtlas::kAtlasSize) + x;
        const int ay = static_cast<int>(g.v0 * FontAtlas::kAtlasSize) + y;
        covered += px[static_cast<size_t>(ay) * FontAtlas::kAtlasSize + ax] > 128;
      }
    EXPECT_GT(covered, 10);
  }
  // Asked again: the cached glyph, nothing new in the atlas.
  const size_t n = font_->glyphCount();
  // Called only for its effect on the cache; the count must stay as it was.
  font_->glyph(U'僵', 32);
  EXPECT_EQ(font_->glyphCount(), n);
  // Sizes are kept within the limits.
  EXPECT_EQ(&font_->glyph(U'A', 100000), &font_->glyph(U'A', FontAtlas::kMaxPixels));
}

TEST_F(FontTest, Utf8DecodingSurvivesBrokenBytes) {
  struct Case {
    std::string text;
    std::u32string want;
  } cases[] = {
      {"a僵", U"a僵"},
      {"\xE5\x83", U"\uFFFD\uFFFD"},  // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},  // overlong
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
  };
  for (const Case& c : cases) {
    std::u32string got;
    // No increment here: nextCodePoint() moves `i` itself and must do so on broken bytes too, or
    // the loop would never end. C0 AF, a two-byte spelling of '/', gives one U+FFFD per byte,
    // while the four bytes of the last case give a single character.
    for (size_t i = 0; i < c.text.size();) got.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(FontTest, RunsKeepTheirColoursAndSizes) {
  const std::string text = "<color=#FF0000FF>红</color><size=40>大</size>";
  std::vector<GlyphQuad> out;
  const auto runs = parseRichText(text, Color(1.0f), 20);
  layoutText(*font_, text, runs, {.box = {0, 0, 500, 100}}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].color, Color(1, 0, 0, 1));
  // The colour tag has closed, so the second run is back to the base white.
  EXPECT_EQ(out[1].color, Color(1.0f));
  // Twice the size, but checked at 1.5 times because the inked heights of two different characters
  // need not be in the same ratio.
  EXPECT_GT(out[1].y1 - out[1].y0, (out[0].y1 - out[0].y0) * 1.5f) << "size 40 against 20";
  EXPECT_GT(out[1].x0, out[0].x1 - 1) << "left to right";
}

TEST_F(FontTest, LinesBreakAtTheBoxWidth) {
  // Chinese text has no spaces: it breaks between characters.
  const auto cjk = lay("僵尸大军僵尸大军僵尸大军", {.box = {0, 0, 90, 400}});
  ASSERT_EQ(cjk.size(), 12u);
  for (const GlyphQuad& q : cjk) EXPECT_LE(q.x1, 91.0f);
  std::set<float> rows;
  for (const GlyphQuad& q : cjk) rows.insert(q.y1);
  // At about 20 pixels a character, four fit into a width of 90, so twelve characters need three
  // rows.
  EXPECT_GE(rows.size(), 3u);
  // Latin text breaks at the last space; a newline always breaks.
  const auto words = lay("aaaa bbbb", {.box = {0, 0, 70, 400}});
  // The space produces no quad: nine characters give eight, and index 4 is the first 'b'.
  ASSERT_EQ(words.size(), 8u);
  EXPECT_LT(words[0].y0, words[4].y0);
  EXPECT_NEAR(words[4].x0, words[0].x0, 3.0f) << "the second word starts its own line";
  const auto forced = lay("a\nb", {.box = {0, 0, 500, 400}});
  ASSERT_EQ(forced.size(), 2u);
  EXPECT_LT(forced[0].y1, forced[1].y1);
  // Without wrapping everything stays on one line.
  const auto one = lay("僵尸大军僵尸大军", {.box = {0, 0, 10, 10}, .wrap = false});
  // The box is narrower than one character, so any wrapping would move the later ones down.
  for (const GlyphQuad& q : one) EXPECT_FLOAT_EQ(q.y1, one[0].y1);
}

TEST_F(FontTest, AlignmentPlacesTheBlock) {
  const UiRect box{100, 50, 400, 200};
  auto bounds = [&](Alignment a) {
    const auto q = lay("僵尸", {.box = box, .alignment = a});
    // The limits start inside out so that the first glyph replaces them all; the result is the
    // smallest rectangle around the ink of every quad.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const GlyphQuad& g : q) {
      x0 = std::min(x0, g.x0);
      x1 = std::max(x1, g.x1);
      y0 = std::min(y0, g.y0);
      y1 = std::max(y1, g.y1);
    }
    return UiRect{x0, y0, x1 - x0, y1 - y0};
  };
  const UiRect ul = bounds(Alignment::UpperLeft), mc = bounds(Alignment::MiddleCenter);
  const UiRect lr = bounds(Alignment::LowerRight);
  // The tolerances cover the blank margin between a glyph's ink and its line cell. The expected
  // points are (100, 50) for the upper left, (300, 150) for the centre and (500, 250) for the
  // lower right.
  EXPECT_NEAR(ul.x, box.x, 4);
  EXPECT_NEAR(ul.y, box.y, 8);
  EXPECT_NEAR(mc.center().x, box.center().x, 3);
  EXPECT_NEAR(mc.center().y, box.center().y, 8);
  EXPECT_NEAR(lr.xMax(), box.xMax(), 4);
  EXPECT_NEAR(lr.yMax(), box.yMax(), 10);
}

TEST_F(FontTest, EmptyTextLaysOutNothing) {
  std::vector<GlyphQuad> out;
  // No runs and a default layout: the measured size is zero and `out` gains no quads.
  EXPECT_EQ(layoutText(*font_, "", {}, {}, out), glm::vec2(0, 0));
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace horde
