// The system's DejaVu faces through FreeType. The browser build has no FreeType:
// it draws glyphs with the browser's own text drawing (engine/web/browser_fonts.cpp).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/text.hpp"

namespace engine {

// --- FreeType faces ----------------------------------------------------------------------

namespace {
const char* const kBoldFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
};
const char* const kRegularFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};
}  // namespace

// One library and up to two faces opened from it. Each face remembers the em size last set on it,
// so that repeated calls at one size skip FreeType's resizing.
struct FreeTypeFonts::Faces {
  FT_Library library = nullptr;
  FT_Face regular = nullptr;
  FT_Face bold = nullptr;
  int regularSize = 0, boldSize = 0;

  // Tries the paths in order and returns the first face that opens, or null. The destructor
  // releases it.
  FT_Face Open(const char* const* paths, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      FT_Face face = nullptr;
      if (FT_New_Face(library, paths[i], 0, &face) == 0) return face;
    }
    return nullptr;
  }
  FT_Face Sized(bool wantBold, int pixelSize) {
    // A missing weight falls back to the other face, so one installed font is enough to draw both.
    FT_Face face = wantBold && bold ? bold : regular ? regular : bold;
    if (!face) return nullptr;
    int& current = face == bold ? boldSize : regularSize;
    const int em = FontEmPixels(pixelSize);
    if (current != em) {
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
      // Recorded after success only: a failed resize is tried again on the next call.
      current = em;
    }
    return face;
  }
};

// On failure both faces stay null, and the other methods then report false or zero kerning.
FreeTypeFonts::FreeTypeFonts() : faces_(std::make_unique<Faces>()) {
  if (FT_Init_FreeType(&faces_->library) != 0) {
    faces_->library = nullptr;
    Log::Warning("Text is not drawn: the font library did not start");
    return;
  }
  faces_->bold = faces_->Open(kBoldFonts, std::size(kBoldFonts));
  faces_->regular = faces_->Open(kRegularFonts, std::size(kRegularFonts));
  if (!faces_->bold && !faces_->regular) Log::Warning("No font found (fonts-dejavu-core): text is not drawn");
}

// Faces go before the library, because FT_Done_FreeType destroys the faces still open and their
// pointers would dangle.
FreeTypeFonts::~FreeTypeFonts() {
  if (faces_->bold) FT_Done_Face(faces_->bold);
  if (faces_->regular) FT_Done_Face(faces_->regular);
  if (faces_->library) FT_Done_FreeType(faces_->library);
}

bool FreeTypeFonts::Available() const { return faces_->bold || faces_->regular; }

bool FreeTypeFonts::Metrics(bool bold, int pixelSize, FontMetrics& out) {
  FT_Face face = faces_->Sized(bold, pixelSize);
  if (!face) return false;
  out.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  // Sizes are in 1/64 pixel and the descender is negative below the baseline: -320 >> 6 is -5,
  // stored as 5.
  out.descent = static_cast<int>(-(face->size->metrics.descender >> 6));
  out.lineSkip = static_cast<int>(face->size->metrics.height >> 6);
  return true;
}

bool FreeTypeFonts::Glyph(bool bold, int pixelSize, char32_t codepoint, GlyphImage& out) {
  FT_Face face = faces_->Sized(bold, pixelSize);
  if (!face) return false;
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  // A character the face lacks is drawn as U+FFFD; if that is missing too, index 0 draws the
  // font's own missing-glyph shape.
  if (index == 0) index = FT_Get_Char_Index(face, 0xfffd);
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.left = face->glyph->bitmap_left;
  out.top = face->glyph->bitmap_top;
  // Adding half a pixel rounds to the nearest: 230/64 is 3.6, and (230 + 32) >> 6 gives 4.
  out.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  // Copied out because the next load overwrites the face's glyph slot. Rows go one by one, since
  // the bitmap's pitch may differ from its width while coverage has no padding.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.coverage[static_cast<size_t>(y * out.width + x)] = bitmap.buffer[y * bitmap.pitch + x];
  return true;
}

int FreeTypeFonts::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
  FT_Face face = faces_->Sized(bold, pixelSize);
  if (!face || !FT_HAS_KERNING(face)) return 0;
  FT_Vector k{};
  if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_DEFAULT, &k) != 0)
    return 0;
  // Rounded like the advance; a negative value draws the pair closer: -70 becomes -38 >> 6, which
  // is -1.
  return static_cast<int>((k.x + 32) >> 6);
}

}  // namespace engine
