/*
 * Measures and draws text on a 2D canvas through three JavaScript functions, and hands the results
 * over as whole-pixel numbers and coverage bytes. The C++ methods pass addresses of arrays or a
 * buffer, which JavaScript fills through the WebAssembly heap. All three functions share one
 * canvas and context kept on Module. The metrics and glyph functions create it on first use, but
 * the kerning function only uses it, so one of the others has to run first.
 */
#include "engine/browser_fonts.hpp"

#include <emscripten.h>

#include <vector>

namespace engine {

namespace {

// clang-format off
// The faces are "GearSiegeSans" and "GearSiegeSansBold" (index.html loads them).
EM_JS(void, gearsiege_font_metrics, (int bold, int em, int* out), {
  const fonts = Module.gearsiegeFonts || (Module.gearsiegeFonts = {canvas: document.createElement('canvas')});
  if (!fonts.context) fonts.context = fonts.canvas.getContext('2d', {willReadFrequently: true});
  const c = fonts.context;
  c.font = em + 'px ' + (bold ? 'GearSiegeSansBold' : 'GearSiegeSans');
  const m = c.measureText('H');
  // As FreeType's hinted sizes give them: each scaled value rounded to a pixel.
  HEAP32[out >> 2] = Math.round(m.fontBoundingBoxAscent);
  HEAP32[(out >> 2) + 1] = Math.round(m.fontBoundingBoxDescent);
  HEAP32[(out >> 2) + 2] = Math.round(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
});

// Draws one glyph; writes width, height, left, top, advance into `info` and the
// coverage (at most `capacity` bytes) into `coverage`. Returns the bytes needed.
EM_JS(int, gearsiege_font_glyph, (int bold, int em, int codepoint, int* info, unsigned char* coverage, int capacity), {
  const fonts = Module.gearsiegeFonts || (Module.gearsiegeFonts = {canvas: document.createElement('canvas')});
  if (!fonts.context) fonts.context = fonts.canvas.getContext('2d', {willReadFrequently: true});
  const text = String.fromCodePoint(codepoint);
  let c = fonts.context;
  const font = em + 'px ' + (bold ? 'GearSiegeSansBold' : 'GearSiegeSans');
  c.font = font;
  const m = c.measureText(text);
  const pad = 2 + Math.ceil(em / 8);
  const left = Math.floor(-m.actualBoundingBoxLeft) - pad;
  const right = Math.ceil(m.actualBoundingBoxRight) + pad;
  const top = Math.ceil(m.actualBoundingBoxAscent) + pad;
  const bottom = Math.ceil(m.actualBoundingBoxDescent) + pad;
  const w = Math.max(1, right - left), h = Math.max(1, top + bottom);
  if (fonts.canvas.width < w || fonts.canvas.height < h) {
    // Grows and never shrinks, so later glyphs of the same size or smaller need no resize.
    fonts.canvas.width = Math.max(fonts.canvas.width, w);
    fonts.canvas.height = Math.max(fonts.canvas.height, h);
    c = fonts.context;
    // Resizing a canvas resets its context's state, so without this the glyph would be drawn in
    // the default font.
    c.font = font;
  }
  c.clearRect(0, 0, w, h);
  c.fillStyle = '#fff';
  c.textBaseline = 'alphabetic';
  c.fillText(text, -left, top);
  const pixels = c.getImageData(0, 0, w, h).data;
  // The drawn pixels' own bounds, as FreeType's bitmap is.
  let x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x)
      if (pixels[(y * w + x) * 4 + 3]) {
        // Inclusive bounds that start inside out: pixels in columns 3 to 9 give a width of 7,
        // while a blank glyph leaves x1 at -1 and gets a width of 0.
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
  const gw = x1 < 0 ? 0 : x1 - x0 + 1, gh = y1 < 0 ? 0 : y1 - y0 + 1;
  const i = info >> 2;
  HEAP32[i] = gw;
  HEAP32[i + 1] = gh;
  HEAP32[i + 2] = gw ? left + x0 : 0;
  HEAP32[i + 3] = gh ? top - y0 : 0;
  HEAP32[i + 4] = Math.round(m.width);
  if (gw * gh <= capacity)
    for (let y = 0; y < gh; ++y)
      for (let x = 0; x < gw; ++x) HEAPU8[coverage + y * gw + x] = pixels[((y0 + y) * w + x0 + x) * 4 + 3];
  return gw * gh;
});

// Kerning is what the pair's width differs by from the two single widths: 17.4 for the pair
// against 10 and 9 gives -1.6, rounded to -2, which draws them closer. Without a context the
// answer is 0.
EM_JS(int, gearsiege_font_kerning, (int bold, int em, int left, int right), {
  const c = Module.gearsiegeFonts && Module.gearsiegeFonts.context;
  if (!c) return 0;
  c.font = em + 'px ' + (bold ? 'GearSiegeSansBold' : 'GearSiegeSans');
  const a = String.fromCodePoint(left), b = String.fromCodePoint(right);
  return Math.round(c.measureText(a + b).width - c.measureText(a).width - c.measureText(b).width);
});
// clang-format on

}  // namespace

bool BrowserFonts::Metrics(bool bold, int pixelSize, FontMetrics& out) {
  int values[3] = {0, 0, 0};
  gearsiege_font_metrics(bold ? 1 : 0, FontEmPixels(pixelSize), values);
  out.ascent = values[0];
  out.descent = values[1];
  // Rounded from the sum, so it can differ from ascent plus descent by a pixel: 10.4 and 3.4 give
  // 10 and 3, but a line of 14.
  out.lineSkip = values[2];
  return out.lineSkip > 0;
}

bool BrowserFonts::Glyph(bool bold, int pixelSize, char32_t codepoint, GlyphImage& out) {
  int info[5] = {0, 0, 0, 0, 0};
  const int em = FontEmPixels(pixelSize);
  // A first guess that spares most glyphs a second drawing; an em of 16 gives 1088 bytes. When it
  // is too small, JavaScript writes no coverage and returns the size needed, and the glyph is
  // drawn again into a buffer of that size.
  out.coverage.resize(static_cast<size_t>(em) * static_cast<size_t>(em) * 4 + 64);
  int needed = gearsiege_font_glyph(bold ? 1 : 0, em, static_cast<int>(codepoint), info, out.coverage.data(),
                                    static_cast<int>(out.coverage.size()));
  if (needed > static_cast<int>(out.coverage.size())) {
    out.coverage.resize(static_cast<size_t>(needed));
    needed = gearsiege_font_glyph(bold ? 1 : 0, em, static_cast<int>(codepoint), info, out.coverage.data(), needed);
  }
  out.width = info[0];
  out.height = info[1];
  out.left = info[2];
  out.top = info[3];
  out.advance = info[4];
  // Trimmed to exactly width times height, one byte per pixel with no padding between rows. A
  // blank glyph ends with no coverage but keeps its advance.
  out.coverage.resize(static_cast<size_t>(needed));
  return true;
}

int BrowserFonts::Kerning(bool bold, int pixelSize, char32_t left, char32_t right) {
  // Packs bold into bit 63, the size into the 15 bits from 48, the left character into the 24 from
  // 24 and the right into the lowest 24. Code points need 21 bits, so neighbouring fields cannot
  // overlap.
  const uint64_t key = (static_cast<uint64_t>(bold) << 63) | (static_cast<uint64_t>(pixelSize & 0x7fff) << 48) |
                       (static_cast<uint64_t>(left & 0xffffff) << 24) | static_cast<uint64_t>(right & 0xffffff);
  if (auto it = kerning_.find(key); it != kerning_.end()) return it->second;
  // Bounds the memory by starting over; pairs still in use are simply measured again.
  if (kerning_.size() > 100000) kerning_.clear();
  const int k = gearsiege_font_kerning(bold ? 1 : 0, FontEmPixels(pixelSize), static_cast<int>(left),
                                       static_cast<int>(right));
  kerning_[key] = k;
  return k;
}

}  // namespace engine
