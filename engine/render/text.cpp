/*
 * Turns UTF-8 text into glyph quads and reports the size of the block they fill. Layout decodes
 * the text, breaks it into lines by summing advances, then walks the lines again to place glyphs
 * on baselines. Both passes go through GlyphInfo, which rasterises on a miss and puts the picture
 * in the atlas. Decoded text, lines and the glyph image sit in members reused by the next call, so
 * one cache cannot run two layouts at once.
 */
#include "engine/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/log.hpp"

namespace engine {

// --- UTF-8 ---------------------------------------------------------------------------

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow; -1 marks one that cannot start a sequence. For
    // 0xc3 0xa9, extra is 1, c starts as 3 and becomes (3 << 6) | 0x29 = 0xe9.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1fu) : extra == 2 ? (b & 0x0fu) : (b & 0x07u);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const auto n = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((n & 0xc0u) != 0x80u) ok = false;
      else c = (c << 6) | (n & 0x3fu);
    }
    if (!ok) {
      // Only one byte is skipped, so a valid character right after a broken sequence is still
      // found.
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
}

// --- glyph cache and layout ----------------------------------------------------------------

namespace {
// Bit 63 keeps glyphs apart from sprites, whose keys have it cleared by the atlas.
uint64_t GlyphKey(bool bold, int pixelSize, char32_t c) {
  return (1ull << 63) | (static_cast<uint64_t>(bold) << 62) | (static_cast<uint64_t>(pixelSize & 0xffff) << 32) |
         static_cast<uint64_t>(c);
}
}  // namespace

const FontMetrics* GlyphCache::LineMetrics(bool bold, int pixelSize) {
  const uint32_t key = static_cast<uint32_t>(pixelSize) * 2u + (bold ? 1u : 0u);
  if (auto it = metrics_.find(key); it != metrics_.end()) return &it->second;
  FontMetrics m;
  if (!fonts_ || !fonts_->Metrics(bold, pixelSize, m)) return nullptr;
  return &(metrics_[key] = m);
}

const GlyphCache::Info* GlyphCache::GlyphInfo(bool bold, int pixelSize, char32_t c, TextureAtlas& atlas,
                                               const AtlasRegion** region) {
  const uint64_t key = GlyphKey(bold, pixelSize, c);
  auto it = infos_.find(key);
  *region = atlas.Find(key);
  // A remembered glyph counts only while the atlas still holds its picture, since the atlas drops
  // idle ones; a glyph without ink has no picture to lose.
  if (it != infos_.end() && (*region || it->second.width == 0 || it->second.height == 0)) return &it->second;
  if (!fonts_ || !fonts_->Glyph(bold, pixelSize, c, image_)) return nullptr;
  ++rasterised_;
  // Must come before the reference below is taken. It also ends pointers returned earlier, so
  // Layout reads what it needs from one glyph before asking for the next.
  if (infos_.size() > 50000) infos_.clear();  // sizes come and go (tweened scales); stay bounded
  Info& info = infos_[key];
  info = {image_.left, image_.top, image_.advance, image_.width, image_.height};
  if (image_.width > 0 && image_.height > 0) {
    rgba_.resize(image_.coverage.size());
    for (size_t i = 0; i < rgba_.size(); ++i) rgba_[i] = 0x00ffffffu | (static_cast<uint32_t>(image_.coverage[i]) << 24);
    *region = atlas.Add(key, image_.width, image_.height, rgba_.data());
  }
  return &info;
}

Vector2 GlyphCache::Layout(std::string_view text, int pixelSize, bool bold, const TextBox& box, TextureAtlas& atlas,
                           std::vector<GlyphQuad>& out) {
  pixelSize = std::clamp(pixelSize, 1, 4096);
  if (box.shrinkToFit && box.width > 0 && box.height > 0) {
    // Measured and laid out again at the size that fits; the quads of the
    // sizes tried are dropped.
    const size_t first = out.size();
    for (int tries = 0; tries < 6; ++tries) {
      TextBox plain = box;
      plain.shrinkToFit = false;
      const Vector2 size = Layout(text, pixelSize, bold, plain, atlas, out);
      // The ink's height: the last line's gap under its descent does not count.
      const FontMetrics* m = LineMetrics(bold, pixelSize);
      const float gap = m ? static_cast<float>(std::max(m->lineSkip - m->ascent - m->descent, 0)) : 0.0f;
      const float inkHeight = size.y - gap;
      const float fit = std::min(size.x > box.width ? box.width / size.x : 1.0f,
                                 inkHeight > box.height ? box.height / inkHeight : 1.0f);
      // A size at or under the smallest is returned even if it overflows, so the max below never
      // enlarges text.
      if (fit >= 1.0f || pixelSize <= TextBox::kSmallestFitPixels) return size;
      out.resize(first);
      // Text of size 40 measuring 125 across in a box of 100 has a fit of 0.8 and is tried next at
      // 32. At least one pixel comes off, whatever the float rounding.
      pixelSize = std::max(TextBox::kSmallestFitPixels,
                           std::min(pixelSize - 1, static_cast<int>(std::floor(static_cast<float>(pixelSize) * fit))));
    }
    TextBox plain = box;
    plain.shrinkToFit = false;
    return Layout(text, pixelSize, bold, plain, atlas, out);
  }
  const FontMetrics* metrics = LineMetrics(bold, pixelSize);
  if (!metrics || text.empty()) return {0, 0};
  DecodeUtf8(text, codepoints_);
  // Lines: at "\n", and with wrapping at the last space that still fits.
  lines_.clear();
  const int wrapWidth = box.wrap && box.width > 0 ? static_cast<int>(std::floor(box.width)) : 0;
  const AtlasRegion* region = nullptr;
  size_t lineBegin = 0, lastSpace = SIZE_MAX;
  int width = 0, widthAtSpace = 0;
  // The step past the end closes the last line, so text ending in a newline gets an empty line
  // after it.
  for (size_t i = 0; i <= codepoints_.size(); ++i) {
    if (i == codepoints_.size() || codepoints_[i] == U'\n') {
      lines_.push_back({lineBegin, i, width});
      lineBegin = i + 1;
      width = 0;
      lastSpace = SIZE_MAX;
      continue;
    }
    const Info* g = GlyphInfo(bold, pixelSize, codepoints_[i], atlas, &region);
    const int advance = g ? g->advance : 0;
    if (codepoints_[i] == U' ') {
      lastSpace = i;
      widthAtSpace = width;
    }
    // A space hangs over the edge instead of breaking. The first glyph of a line stays even if it
    // is wider than the box.
    if (wrapWidth > 0 && width + advance > wrapWidth && i > lineBegin && codepoints_[i] != U' ') {
      if (lastSpace != SIZE_MAX && lastSpace > lineBegin) {
        lines_.push_back({lineBegin, lastSpace, widthAtSpace});
        lineBegin = lastSpace + 1;
        // Measure again what moved to the new line.
        width = 0;
        // With advances of 10 and a limit of 50, "abc def" breaks at the e: the first line is 30
        // wide without its space, and d is measured again as 10.
        for (size_t k = lineBegin; k < i; ++k) {
          const Info* m = GlyphInfo(bold, pixelSize, codepoints_[k], atlas, &region);
          width += m ? m->advance : 0;
        }
      } else {
        lines_.push_back({lineBegin, i, width});
        lineBegin = i;
        width = 0;
      }
      lastSpace = SIZE_MAX;
    }
    width += advance;
  }

  // Alignments run row by row, three to a row: 5 gives column 2 and row 1, right and middle.
  const int column = static_cast<int>(box.alignment) % 3, row = static_cast<int>(box.alignment) / 3;
  const int lineSkip = std::max(metrics->lineSkip, 1);
  const int blockHeight = lineSkip * static_cast<int>(lines_.size());
  int maxWidth = 0;
  for (const Line& l : lines_) maxWidth = std::max(maxWidth, l.width);
  const float boxWidth = box.width, boxHeight = box.height;
  // Everything rounds to whole pixels, so glyphs land on pixel centres.
  const float top = row == 0 ? 0.0f
                    : row == 1 ? std::floor((boxHeight - static_cast<float>(blockHeight)) * 0.5f)
                               : boxHeight - static_cast<float>(blockHeight);
  // Half the line gap goes above the text: skip 20, ascent 14 and descent 4 put the first baseline
  // 15 below top.
  int baseline = static_cast<int>(top) + metrics->ascent + (lineSkip - metrics->ascent - metrics->descent) / 2;
  for (const Line& l : lines_) {
    const float startX = column == 0 ? 0.0f
                         : column == 1 ? std::floor((boxWidth - static_cast<float>(l.width)) * 0.5f)
                                       : boxWidth - static_cast<float>(l.width);
    int pen = static_cast<int>(startX);
    char32_t previous = 0;
    for (size_t i = l.begin; i < l.end; ++i) {
      const char32_t c = codepoints_[i];
      if (previous) pen += fonts_->Kerning(bold, pixelSize, previous, c);
      previous = c;
      const Info* g = GlyphInfo(bold, pixelSize, c, atlas, &region);
      if (!g) continue;
      if (region && g->width > 0 && g->height > 0) {
        const Vector2 min{static_cast<float>(pen + g->left), static_cast<float>(baseline - g->top)};
        // The region belongs to the atlas, whose BeginFrame may drop it, so quads last only for
        // the frame they were laid out in.
        out.push_back({min, min + Vector2(static_cast<float>(g->width), static_cast<float>(g->height)), region});
      }
      pen += g->advance;
    }
    baseline += lineSkip;
  }
  return {static_cast<float>(maxWidth), static_cast<float>(blockHeight)};
}

}  // namespace engine
