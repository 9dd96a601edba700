#pragma once
// Glyphs of the game's font (a CJK font found through fontconfig, so Chinese and Latin texts
// both render) rasterised once per size into one 8-bit atlas that the renderer uploads. When the
// atlas is full it is cleared and refilled from what is asked next (generation() changes).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace horde {

struct Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates (0..1, v down)
  int width = 0, height = 0;             // bitmap pixels
  int left = 0, top = 0;                 // bitmap offset from the pen (top: above the baseline)
  float advance = 0;                     // pixels
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 2048;
  static constexpr int kMinPixels = 6, kMaxPixels = 160;

  // Opens the font file; throws std::runtime_error naming the file if FreeType cannot read it.
  explicit FontAtlas(const std::filesystem::path& fontFile);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The installed font for Chinese text (WenQuanYi Micro Hei first), or empty with the reason.
  static std::filesystem::path findCjkFont(std::string* error = nullptr);

  // The glyph of a code point at a pixel size (clamped to kMinPixels..kMaxPixels); a code point
  // the font lacks gives its missing-glyph box.
  const Glyph& glyph(char32_t codePoint, int pixels);
  bool hasGlyph(char32_t codePoint) const;
  // Line metrics in pixels at a size.
  float lineHeight(int pixels) const;
  float ascender(int pixels) const;

  // The atlas: kAtlasSize² coverage bytes, rows top to bottom.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Rows changed since the last markClean (empty when yMax <= yMin).
  int dirtyMinY() const { return dirtyMin_; }
  int dirtyMaxY() const { return dirtyMax_; }
  void markClean() {
    dirtyMin_ = kAtlasSize;
    dirtyMax_ = 0;
  }
  // Changes every time the atlas is cleared to make room (cached glyph places are then stale).
  uint32_t generation() const { return generation_; }
  size_t glyphCount() const;
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Impl;
  void clearAtlas();

  std::unique_ptr<Impl> impl_;
  std::filesystem::path file_;
  std::vector<uint8_t> pixels_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  int dirtyMin_ = 0, dirtyMax_ = kAtlasSize;
  uint32_t generation_ = 0;
};

// Decodes one UTF-8 code point at `i`, moving `i` past it; invalid bytes read as U+FFFD.
char32_t nextCodePoint(const std::string& text, size_t& i);

}  // namespace horde
