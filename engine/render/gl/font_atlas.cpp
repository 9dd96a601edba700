/*
 * Renders glyphs on demand with FreeType into one square image and remembers them by character and
 * pixel size. glyph fills the image in rows from a moving pen and widens the dirty row range over
 * what it writes. When the image is full, clearAtlas empties it and raises generation_, after
 * which texture coordinates handed out earlier no longer fit. Finding a font file and decoding
 * UTF-8 stand apart from that state.
 */
#include "engine/render/gl/font_atlas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace horde {

struct FontAtlas::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int sizeSet = 0;
  std::unordered_map<uint64_t, Glyph> glyphs;

  // The face holds one size at a time, shared by measuring and rendering, so each sets its size
  // before reading the face. Even the const methods therefore change it.
  void setSize(int px) {
    if (sizeSet == px) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    sizeSet = px;
  }
};

FontAtlas::FontAtlas(const std::filesystem::path& fontFile)
    : impl_(std::make_unique<Impl>()), file_(fontFile) {
  if (FT_Init_FreeType(&impl_->library) != 0)
    throw std::runtime_error("font: FreeType could not start");
  if (FT_New_Face(impl_->library, fontFile.c_str(), 0, &impl_->face) != 0) {
    // The destructor will not run after this throw, so the library is closed here.
    FT_Done_FreeType(impl_->library);
    throw std::runtime_error("font " + fontFile.string() + ": FreeType cannot read it");
  }
  // One byte of coverage per pixel, row after row.
  pixels_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  // A solid white corner: untextured UI quads sample it.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels_[static_cast<size_t>(y) * kAtlasSize + x] = 255;
  // Starts the pen to the right of the white corner, so no glyph overwrites it.
  penX_ = 6;
}

FontAtlas::~FontAtlas() {
  // Closing the library frees its faces too, so the face has to go first.
  if (impl_->face) FT_Done_Face(impl_->face);
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

std::filesystem::path FontAtlas::findCjkFont(std::string* error) {
  std::filesystem::path found;
  if (!FcInit()) {
    if (error) *error = "fontconfig could not start";
    return found;
  }
  // Tried in order until one passes. Fontconfig may answer a name with a different font, which is
  // accepted if it has the characters tested below.
  for (const char* pattern : {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", ":lang=zh-cn"}) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    if (match) {
      FcChar8* file = nullptr;
      FcCharSet* chars = nullptr;
      // Only a font that really covers Chinese will do (fontconfig always answers something).
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
          FcCharSetHasChar(chars, 0x50F5) && FcCharSetHasChar(chars, 'A'))
        found = reinterpret_cast<const char*>(file);
      // The file string belongs to the match, so it has to be copied into found before this.
      FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
    if (!found.empty()) break;
  }
  // Nothing of fontconfig is kept: the path is copied, so its caches can go.
  FcFini();
  if (found.empty() && error)
    *error = "no installed font covers Chinese text (install fonts-wqy-microhei)";
  return found;
}

bool FontAtlas::hasGlyph(char32_t cp) const {
  // FreeType uses index 0 for a character the font lacks.
  return FT_Get_Char_Index(impl_->face, cp) != 0;
}

float FontAtlas::lineHeight(int px) const {
  px = std::clamp(px, kMinPixels, kMaxPixels);
  impl_->setSize(px);
  // FreeType measures in 64ths of a pixel: 1280 is 20 pixels.
  return static_cast<float>(impl_->face->size->metrics.height) / 64.0f;
}

float FontAtlas::ascender(int px) const {
  px = std::clamp(px, kMinPixels, kMaxPixels);
  impl_->setSize(px);
  return static_cast<float>(impl_->face->size->metrics.ascender) / 64.0f;
}

size_t FontAtlas::glyphCount() const {
  return impl_->glyphs.size();
}

void FontAtlas::clearAtlas() {
  impl_->glyphs.clear();
  // Clears everything from row 4 down; the loop then clears the first four rows from column 4 on,
  // leaving the white corner intact.
  std::fill(pixels_.begin() + 4 * kAtlasSize, pixels_.end(), 0);
  for (int y = 0; y < 4; ++y)
    std::fill(pixels_.begin() + y * kAtlasSize + 4, pixels_.begin() + (y + 1) * kAtlasSize, 0);
  penX_ = 6;
  penY_ = 1;
  rowHeight_ = 4;
  // The whole image has changed, so all rows are marked dirty.
  dirtyMin_ = 0;
  dirtyMax_ = kAtlasSize;
  ++generation_;
}

// The reference lasts until the atlas is next cleared, which a later call for a new glyph can
// cause; copy it to keep it longer.
const Glyph& FontAtlas::glyph(char32_t cp, int px) {
  px = std::clamp(px, kMinPixels, kMaxPixels);
  // The size sits in the low 8 bits, so it must stay below 256 for keys to be distinct. 'A' (65)
  // at 20 pixels gives 65 * 256 + 20 = 16660.
  const uint64_t key = (static_cast<uint64_t>(cp) << 8) | static_cast<uint64_t>(px);
  if (auto it = impl_->glyphs.find(key); it != impl_->glyphs.end()) return it->second;

  impl_->setSize(px);
  FT_Face face = impl_->face;
  Glyph g;
  // If loading fails, the empty glyph is still stored below, so it is not tried again.
  if (FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0) {
    const FT_Bitmap& bm = face->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    // The extra 1 leaves an empty column between glyphs, and an empty row when a new line starts,
    // which helps keep neighbours out of filtered samples.
    if (penX_ + w + 1 > kAtlasSize) {
      penX_ = 1;
      penY_ += rowHeight_ + 1;
      rowHeight_ = 0;
    }
    if (penY_ + h + 1 > kAtlasSize) {
      clearAtlas();
      return glyph(cp, px);
    }
    // Copied row by row because the bitmap's pitch can differ from its width.
    for (int y = 0; y < h; ++y)
      std::memcpy(&pixels_[static_cast<size_t>(penY_ + y) * kAtlasSize + penX_],
                  bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(w));
    const float inv = 1.0f / kAtlasSize;
    g.u0 = static_cast<float>(penX_) * inv;
    g.v0 = static_cast<float>(penY_) * inv;
    g.u1 = static_cast<float>(penX_ + w) * inv;
    g.v1 = static_cast<float>(penY_ + h) * inv;
    g.width = w;
    g.height = h;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    dirtyMin_ = std::min(dirtyMin_, penY_);
    // One past the last changed row.
    dirtyMax_ = std::max(dirtyMax_, penY_ + h);
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
  }
  return impl_->glyphs.emplace(key, g).first->second;
}

// i must be inside the string. It moves on by at least one byte, so a loop over the text ends;
// malformed input gives U+FFFD and skips a single byte. The bytes E4 BD A0 give 0x4000 + 0xF40 +
// 0x20 = 0x4F60 and move i by 3.
char32_t nextCodePoint(const std::string& s, size_t& i) {
  const auto c0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) {
    // The bounds test comes first, so a sequence cut off by the end of the string counts as
    // malformed.
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto byte = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F);
  };
  char32_t cp = 0xFFFD;
  size_t len = 1;
  if (c0 < 0x80) {
    cp = c0;
  } else if ((c0 & 0xE0) == 0xC0 && cont(1)) {
    cp = (static_cast<char32_t>(c0 & 0x1F) << 6) | byte(1);
    // Rejects values that fit in one byte: C0 80 would decode to 0, but gives U+FFFD for each of
    // its two bytes.
    len = cp >= 0x80 ? 2 : 1;
    if (len == 1) cp = 0xFFFD;
  } else if ((c0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    cp = (static_cast<char32_t>(c0 & 0x0F) << 12) | (byte(1) << 6) | byte(2);
    // Besides overlong forms, this refuses the UTF-16 surrogates D800 to DFFF, which are not
    // characters.
    len = cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 1;
    if (len == 1) cp = 0xFFFD;
  } else if ((c0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    cp = (static_cast<char32_t>(c0 & 0x07) << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
    len = cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 1;
    if (len == 1) cp = 0xFFFD;
  }
  i += len;
  return cp;
}

}  // namespace horde
