#pragma once
// Text as glyphs: each glyph rasterised once for the pixel size it is drawn
// at, kept in the texture atlas, and laid out on whole pixels.
//
//   FreeTypeFonts fonts;                 // the system's DejaVu faces
//   GlyphCache glyphs(&fonts);
//   glyphs.Layout("Wave 3", 32, true, TextBox{}, atlas, quads);  // quads in pixels

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.hpp"
#include "engine/render.hpp"
#include "engine/texture_atlas.hpp"

namespace engine {

// One glyph's coverage and its placement against the pen on the baseline.
struct GlyphImage {
  int width = 0, height = 0;
  int left = 0;     // from the pen to the bitmap's left column
  int top = 0;      // from the baseline up to the bitmap's top row
  int advance = 0;  // pen movement, whole pixels
  std::vector<uint8_t> coverage;  // width * height, rows top first
};

struct FontMetrics {
  int ascent = 0;    // above the baseline
  int descent = 0;   // below the baseline (positive)
  int lineSkip = 0;  // from one baseline to the next
};

// The face's em for a line height: DejaVu's lines are about 1.16 em apart, and
// text has always been set at three quarters of its line height.
inline int FontEmPixels(int pixelSize) { return std::max(1, static_cast<int>(std::lround(pixelSize * 0.75))); }

// Where glyphs come from. `pixelSize` is the line height the text is drawn at.
class FontSource {
 public:
  virtual ~FontSource() = default;
  virtual bool Metrics(bool bold, int pixelSize, FontMetrics& out) = 0;
  virtual bool Glyph(bool bold, int pixelSize, char32_t codepoint, GlyphImage& out) = 0;
  virtual int Kerning(bool /*bold*/, int /*pixelSize*/, char32_t /*left*/, char32_t /*right*/) { return 0; }
};

// The system's DejaVu Sans faces through FreeType (fonts-dejavu-core).
class FreeTypeFonts : public FontSource {
 public:
  FreeTypeFonts();
  ~FreeTypeFonts() override;
  FreeTypeFonts(const FreeTypeFonts&) = delete;
  FreeTypeFonts& operator=(const FreeTypeFonts&) = delete;
  bool Available() const;
  bool Metrics(bool bold, int pixelSize, FontMetrics& out) override;
  bool Glyph(bool bold, int pixelSize, char32_t codepoint, GlyphImage& out) override;
  int Kerning(bool bold, int pixelSize, char32_t left, char32_t right) override;

 private:
  struct Faces;
  std::unique_ptr<Faces> faces_;
};

// The box text is laid out in, in pixels, with (0, 0) its top-left corner.
// A box of no width lays text out around its origin by the alignment.
struct TextBox {
  float width = 0, height = 0;
  TextAlignment alignment = TextAlignment::Center;
  bool wrap = false;  // break lines at the box's width ("\n" always breaks)
  // Smaller type where the text would run out of the box (of width and height
  // both set), down to kSmallestFitPixels.
  bool shrinkToFit = false;
  static constexpr int kSmallestFitPixels = 8;
};

struct GlyphQuad {
  Vector2 min, max;  // pixels, y down, whole numbers
  const AtlasRegion* region = nullptr;
};

class GlyphCache {
 public:
  explicit GlyphCache(FontSource* fonts) : fonts_(fonts) {}
  // Appends the glyph quads of `text` to `out`; returns the text's size in pixels.
  Vector2 Layout(std::string_view text, int pixelSize, bool bold, const TextBox& box, TextureAtlas& atlas,
                 std::vector<GlyphQuad>& out);
  size_t Rasterised() const { return rasterised_; }

 private:
  struct Info {
    int left = 0, top = 0, advance = 0, width = 0, height = 0;
  };
  const Info* GlyphInfo(bool bold, int pixelSize, char32_t c, TextureAtlas& atlas, const AtlasRegion** region);
  const FontMetrics* LineMetrics(bool bold, int pixelSize);

  FontSource* fonts_;
  std::unordered_map<uint64_t, Info> infos_;
  std::unordered_map<uint32_t, FontMetrics> metrics_;
  std::vector<char32_t> codepoints_;
  struct Line {
    size_t begin, end;
    int width;
  };
  std::vector<Line> lines_;
  GlyphImage image_;
  std::vector<uint32_t> rgba_;
  size_t rasterised_ = 0;
};

// Decodes UTF-8; a malformed byte reads as U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace engine
