#pragma once
// Glyphs drawn by the browser's own text drawing (a 2D canvas) from the same
// DejaVu Sans faces the native build reads with FreeType: the page loads the two
// font files as web fonts before the game starts. Coverage is the canvas's
// alpha; sizes, bearings and advances are measured on whole pixels as FreeType
// gives them, so layout matches the native build.

#include <cstdint>
#include <unordered_map>

#include "engine/text.hpp"

namespace engine {

class BrowserFonts : public FontSource {
 public:
  bool Metrics(bool bold, int pixelSize, FontMetrics& out) override;
  bool Glyph(bool bold, int pixelSize, char32_t codepoint, GlyphImage& out) override;
  int Kerning(bool bold, int pixelSize, char32_t left, char32_t right) override;

 private:
  // Layout asks for every pair on every frame; the browser is asked once.
  std::unordered_map<uint64_t, int> kerning_;
};

}  // namespace engine
