#include "engine/texture_atlas.hpp"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
constexpr int kPad = 1;  // edge pixels repeated around each picture, so filtering never reads a neighbour
constexpr uint64_t kWhiteKey = ~0ull;
}

// Row by row, each column's run of opaque pixels ending on the row is a bar;
// the largest rectangle under the bars of a row is found with a stack of bars
// of rising height. Only rows where a bar stops (the next row is not opaque
// under it) or the last can be a largest rectangle's bottom, and only rows
// whose tallest bar could beat the best so far are looked at that way, so a
// picture opaque all over, or opaque from a skyline down, costs two passes.
AtlasRegion::PixelBox LargestOpaqueBox(int width, int height, const uint32_t* pixels, std::vector<int>& runs,
                                       std::vector<int>& stack) {
  AtlasRegion::PixelBox best;
  if (width <= 0 || height <= 0 || !pixels) return best;
  runs.assign(static_cast<size_t>(width) + 1, 0);  // the last stays 0 and closes each row
  stack.clear();
  stack.reserve(static_cast<size_t>(width) + 1);
  int64_t bestArea = 0;
  const auto w = static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * w;
    int tallest = 0;
    for (size_t x = 0; x < w; ++x) {
      int& run = runs[x];
      run = (row[x] >> 24) == 0xffu ? run + 1 : 0;
      tallest = std::max(tallest, run);
    }
    if (static_cast<int64_t>(tallest) * width <= bestArea) continue;
    if (y + 1 < height) {
      const uint32_t* next = row + w;
      int stops = 0;
      for (size_t x = 0; x < w; ++x)
        stops |= static_cast<int>((row[x] >> 24) == 0xffu) & static_cast<int>((next[x] >> 24) != 0xffu);
      if (!stops) continue;
    }
    stack.clear();
    for (int x = 0; x <= width; ++x) {
      const int run = runs[static_cast<size_t>(x)];
      while (!stack.empty() && runs[static_cast<size_t>(stack.back())] >= run) {
        const int tall = runs[static_cast<size_t>(stack.back())];
        stack.pop_back();
        const int left = stack.empty() ? 0 : stack.back() + 1;
        const int64_t area = static_cast<int64_t>(tall) * (x - left);
        if (area > bestArea) {
          bestArea = area;
          best = {left, y + 1 - tall, x, y + 1};
        }
      }
      stack.push_back(x);
    }
  }
  return best;
}

// Each block is looked at over the texels its part of a quad may sample: a
// texel beyond its sides for filtering, and as far again as 1/255 of the
// picture reaches, since a picture turned over maps the 255ths of its quad to
// texels from the other side, where the rounded block edges fall a step off.
uint64_t SeenCells(int width, int height, const uint32_t* pixels, std::vector<int>& scratch) {
  constexpr int kCells = AtlasRegion::kCells;
  if (width <= 0 || height <= 0 || !pixels) return 0;
  const int marginX = 1 + (width + 254) / 255, marginY = 1 + (height + 254) / 255;
  // Texels [from, to) of block k along a side of `size` texels, margin included.
  const auto span = [](int k, int size, int margin, int& from, int& to) {
    from = std::max(0, AtlasRegion::CellEdge(k) * size / 255 - margin);
    to = std::min(size, (AtlasRegion::CellEdge(k + 1) * size + 254) / 255 + margin);
  };
  // Per row of texels, which columns of blocks see a texel that is not wholly see-through.
  std::vector<int>& rowBits = scratch;
  rowBits.assign(static_cast<size_t>(height), 0);
  int columnFrom[kCells], columnTo[kCells];
  for (int c = 0; c < kCells; ++c) span(c, width, marginX, columnFrom[c], columnTo[c]);
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    int bits = 0;
    for (int c = 0; c < kCells; ++c)
      for (int x = columnFrom[c]; x < columnTo[c]; ++x)
        if (row[x] >> 24) {
          bits |= 1 << c;
          break;
        }
    rowBits[static_cast<size_t>(y)] = bits;
  }
  uint64_t seen = 0;
  for (int r = 0; r < kCells; ++r) {
    // Block row r counts up from the bottom; texel rows run down from the top.
    int from = 0, to = 0;
    span(r, height, marginY, from, to);
    int bits = 0;
    for (int y = height - to; y < height - from; ++y) bits |= rowBits[static_cast<size_t>(y)];
    seen |= static_cast<uint64_t>(bits) << (r * kCells);
  }
  return seen;
}

TextureAtlas::TextureAtlas() { Clear(); }

void TextureAtlas::Clear() {
  pages_.clear();
  entries_.clear();
  uploads_.clear();
  moves_.clear();
  staged_.clear();
  // The renderer drops every own texture with the generation.
  ownKeys_.assign(kOwnPages, 0);
  ownCount_ = 0;
  releasedOwn_.clear();
  ++generation_;
  const uint32_t white[16] = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                              0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu,
                              0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
  Add(kWhiteKey, 4, 4, white);
  PlaceWhite();
}

void TextureAtlas::PlaceWhite() {
  white_ = entries_.at(kWhiteKey).region;
  // Sample the middle of the block only.
  const float mu = (white_.u0 + white_.u1) * 0.5f, mv = (white_.v0 + white_.v1) * 0.5f;
  white_.u0 = white_.u1 = mu;
  white_.v0 = white_.v1 = mv;
}

void TextureAtlas::BeginFrame() {
  // Between frames, so that every place handed out during a frame stays valid in it.
  ++frame_;
  if (frame_ % kCompactCheckFrames == 0) {
    ReleaseIdleOwnPages();
    Compact();
  }
  if (RowsHeld() >= kRowBudget) Clear();
}

void TextureAtlas::ReleaseIdleOwnPages() {
  if (ownCount_ == 0) return;
  for (size_t slot = 0; slot < ownKeys_.size(); ++slot) {
    if (ownKeys_[slot] == 0) continue;
    auto it = entries_.find(ownKeys_[slot]);
    if (it != entries_.end() && DrawnLately(it->first, it->second)) continue;
    if (it != entries_.end()) entries_.erase(it);
    ownKeys_[slot] = 0;
    --ownCount_;
    releasedOwn_.push_back(kFirstOwnPage + static_cast<int>(slot));
  }
}

const AtlasRegion* TextureAtlas::AddOwn(uint64_t key, int width, int height, const uint32_t* pixels) {
  const auto free = std::find(ownKeys_.begin(), ownKeys_.end(), 0u);
  if (free == ownKeys_.end()) return nullptr;
  const int page = kFirstOwnPage + static_cast<int>(free - ownKeys_.begin());
  *free = key;
  ++ownCount_;
  Stage(page, kPad, kPad, width, height, pixels);
  Entry& entry = entries_[key];
  AtlasRegion& r = entry.region;
  r.width = width;
  r.height = height;
  r.opaqueBox = LargestOpaqueBox(width, height, pixels, opaqueRuns_, opaqueStack_);
  r.seenCells = SeenCells(width, height, pixels, opaqueRuns_);
  r.opaque = r.opaqueBox.x0 == 0 && r.opaqueBox.y0 == 0 && r.opaqueBox.x1 == width && r.opaqueBox.y1 == height;
  entry.lastUsed = frame_;
  entry.x = kPad;
  entry.y = kPad;
  // In units of its own texture, edge pixels included.
  const float w = static_cast<float>(width + 2 * kPad), h = static_cast<float>(height + 2 * kPad);
  r.page = page;
  r.u0 = static_cast<float>(kPad) / w;
  r.v0 = static_cast<float>(kPad) / h;
  r.u1 = static_cast<float>(kPad + width) / w;
  r.v1 = static_cast<float>(kPad + height) / h;
  return &r;
}

bool TextureAtlas::DrawnLately(uint64_t key, const Entry& entry) const {
  return key == kWhiteKey || frame_ - entry.lastUsed <= kIdleFrames;
}

int TextureAtlas::LiveRows() const {
  size_t area = 0;
  for (const auto& [key, entry] : entries_)
    if (!IsOwnPage(entry.region.page) && DrawnLately(key, entry))
      area += static_cast<size_t>(entry.region.width + 2 * kPad) * static_cast<size_t>(entry.region.height + 2 * kPad);
  return static_cast<int>((area + kPageWidth - 1) / kPageWidth);
}

void TextureAtlas::Compact() {
  // Only once the renderer has everything where the atlas says it is.
  if (!uploads_.empty() || !moves_.empty()) return;
  const int held = RowsHeld();
  // Even packed without gaps what is drawn would not take a third less.
  if (held < kCompactAboveRows || held * 2 <= LiveRows() * 3 + kCompactAboveRows) return;
  // What was drawn lately, tallest first (shelves waste least that way),
  // packed again from empty; kept only if it saves a third of the rows.
  struct Kept {
    uint64_t key;
    Entry* entry;
    int page, x, y;
  };
  std::vector<Kept> kept;
  for (auto& [key, entry] : entries_)
    if (!IsOwnPage(entry.region.page) && DrawnLately(key, entry)) kept.push_back({key, &entry, 0, 0, 0});
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.entry->region.height != b.entry->region.height) return a.entry->region.height > b.entry->region.height;
    if (a.entry->region.width != b.entry->region.width) return a.entry->region.width > b.entry->region.width;
    return a.key < b.key;
  });
  std::vector<Page> before;
  before.swap(pages_);
  bool packed = true;
  for (Kept& k : kept)
    if (!Reserve(k.entry->region.width, k.entry->region.height, k.page, k.x, k.y)) packed = false;
  if (!packed || RowsHeld() * 3 > held * 2) {
    pages_.swap(before);
    return;
  }
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (IsOwnPage(it->second.region.page) || DrawnLately(it->first, it->second)) ++it;
    else it = entries_.erase(it);
  }
  for (const Kept& k : kept) {
    const AtlasRegion& r = k.entry->region;
    moves_.push_back({r.page, k.entry->x - kPad, k.entry->y - kPad, k.page, k.x - kPad, k.y - kPad, r.width + 2 * kPad,
                      r.height + 2 * kPad});
    Place(*k.entry, k.page, k.x, k.y);
  }
  std::sort(moves_.begin(), moves_.end(), [](const Move& a, const Move& b) { return a.fromPage < b.fromPage; });
  PlaceWhite();
}

void TextureAtlas::Place(Entry& entry, int page, int x, int y) {
  const float size = static_cast<float>(kPageWidth);
  AtlasRegion& r = entry.region;
  entry.x = x;
  entry.y = y;
  r.page = page;
  r.u0 = static_cast<float>(x) / size;
  r.v0 = static_cast<float>(y) / size;
  r.u1 = static_cast<float>(x + r.width) / size;
  r.v1 = static_cast<float>(y + r.height) / size;
}

void TextureAtlas::MovesDone() { moves_.clear(); }

void TextureAtlas::SetPageRowLimit(int rows) {
  pageRowLimit_ = std::clamp(rows, kMinPageRows, kRowCap);
  // The last page may still grow, the ones before it keep their height (a
  // texture array is as tall as its tallest page).
  if (!pages_.empty()) pages_.back().rowLimit = std::max(pages_.back().rowLimit, pageRowLimit_);
}

int TextureAtlas::TallestPageRows() const {
  int tallest = 0;
  for (size_t i = 0; i < pages_.size(); ++i) tallest = std::max(tallest, PageRows(static_cast<int>(i)));
  return tallest;
}

int TextureAtlas::RowsHeld() const { return PageCount() * TallestPageRows(); }

bool TextureAtlas::Reserve(int width, int height, int& page, int& x, int& y) {
  const int w = width + 2 * kPad, h = height + 2 * kPad;
  if (w > kPageWidth || h > kRowCap) return false;
  // A texture array takes every page at the tallest one's height: what a
  // place would make of that must stay within the cap.
  const int tallest = TallestPageRows();
  const auto withinCap = [&](size_t pages, int rows) {
    return static_cast<int>(pages) * std::max(tallest, rows) <= kRowCap;
  };
  // Bottom-left on the skyline (the lowest free row of each run of columns):
  // a picture goes as high up as it fits, into the space beside or over
  // shorter ones, so that rows follow what is packed whatever order pictures
  // come in. Of the places, the one that adds fewest rows to its page, then
  // the highest, then the leftmost.
  bool found = false;
  size_t bestPage = 0, bestSegment = 0;
  int bestAdded = 0, bestTop = 0, bestX = 0;
  for (size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    const int rows = PageRows(static_cast<int>(i));
    for (size_t j = 0; j < p.skyline.size(); ++j) {
      const int left = p.skyline[j].x;
      if (left + w > kPageWidth) break;
      int top = 0;
      for (size_t k = j; k < p.skyline.size() && p.skyline[k].x < left + w; ++k) top = std::max(top, p.skyline[k].y);
      const int bottom = top + h;
      if (bottom > p.rowLimit || !withinCap(pages_.size(), std::max(rows, bottom))) continue;
      const int added = std::max(0, bottom - rows);
      if (found && (added > bestAdded || (added == bestAdded && (top > bestTop || (top == bestTop && left >= bestX)))))
        continue;
      found = true;
      bestPage = i;
      bestSegment = j;
      bestAdded = added;
      bestTop = top;
      bestX = left;
    }
  }
  if (found) {
    PlaceOnSkyline(pages_[bestPage], bestSegment, w, bestTop + h);
    page = static_cast<int>(bestPage);
    x = bestX + kPad;
    y = bestTop + kPad;
    return true;
  }
  // A new page; the last rows up to the cap are for the frame that fills the
  // atlas, the next frame starts again.
  if (h > pageRowLimit_ || !withinCap(pages_.size() + 1, h)) return false;
  pages_.push_back(Page{{Segment{0, 0}}, pageRowLimit_});
  PlaceOnSkyline(pages_.back(), 0, w, h);
  page = static_cast<int>(pages_.size()) - 1;
  x = kPad;
  y = kPad;
  return true;
}

void TextureAtlas::PlaceOnSkyline(Page& p, size_t segment, int width, int bottom) {
  // The columns [left, right) now end at `bottom`; the segments they cover
  // give way, one cut short on the right keeps its rest.
  std::vector<Segment>& sky = p.skyline;
  const int left = sky[segment].x, right = left + width;
  size_t end = segment;
  while (end < sky.size() && sky[end].x < right) ++end;
  const int lastY = sky[end - 1].y;
  const bool rest = end == sky.size() ? right < kPageWidth : sky[end].x > right;
  sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(segment), sky.begin() + static_cast<std::ptrdiff_t>(end));
  sky.insert(sky.begin() + static_cast<std::ptrdiff_t>(segment), Segment{left, bottom});
  if (rest) sky.insert(sky.begin() + static_cast<std::ptrdiff_t>(segment) + 1, Segment{right, lastY});
  // Neighbours at the same height are one run.
  for (size_t i = 1; i < sky.size();) {
    if (sky[i].y == sky[i - 1].y) sky.erase(sky.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
}

void TextureAtlas::Stage(int page, int x, int y, int width, int height, const uint32_t* pixels) {
  // The picture with its edge pixels repeated once around it.
  const int w = width + 2 * kPad, h = height + 2 * kPad;
  Upload upload{page, x - kPad, y - kPad, w, h, staged_.size()};
  staged_.resize(staged_.size() + static_cast<size_t>(w) * static_cast<size_t>(h));
  uint32_t* out = staged_.data() + upload.offset;
  for (int row = -kPad; row < height + kPad; ++row) {
    const uint32_t* source = pixels + static_cast<size_t>(std::clamp(row, 0, height - 1)) * static_cast<size_t>(width);
    for (int col = -kPad; col < width + kPad; ++col) *out++ = source[std::clamp(col, 0, width - 1)];
  }
  uploads_.push_back(upload);
}

void TextureAtlas::UploadsDone() {
  uploads_.clear();
  // A burst of new pictures (the first frames) should not keep its staging memory.
  if (staged_.capacity() > (size_t{1} << 18)) std::vector<uint32_t>().swap(staged_);
  else staged_.clear();
}

int TextureAtlas::PageRows(int page) const {
  const Page& p = pages_[static_cast<size_t>(page)];
  int rows = 0;
  for (const Segment& segment : p.skyline) rows = std::max(rows, segment.y);
  return rows;
}

const AtlasRegion* TextureAtlas::Find(uint64_t key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  it->second.lastUsed = frame_;
  return &it->second.region;
}

const AtlasRegion* TextureAtlas::Add(uint64_t key, int width, int height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return nullptr;
  int page = 0, x = 0, y = 0;
  if (!Reserve(width, height, page, x, y)) return nullptr;
  Stage(page, x, y, width, height, pixels);
  Entry& entry = entries_[key];
  entry.region.width = width;
  entry.region.height = height;
  entry.region.opaqueBox = LargestOpaqueBox(width, height, pixels, opaqueRuns_, opaqueStack_);
  entry.region.seenCells = SeenCells(width, height, pixels, opaqueRuns_);
  const AtlasRegion::PixelBox& box = entry.region.opaqueBox;
  entry.region.opaque = box.x0 == 0 && box.y0 == 0 && box.x1 == width && box.y1 == height;
  entry.lastUsed = frame_;
  Place(entry, page, x, y);
  return &entry.region;
}

const AtlasRegion* TextureAtlas::SpriteRegion(const Sprite& sprite) {
  const uint64_t key = sprite.id & ~(1ull << 63);
  if (const AtlasRegion* found = Find(key)) return found;
  // A picture opened from a file is decoded here, the first time it is drawn.
  const std::vector<uint32_t>& pixels = sprite.Pixels();
  if (sprite.width <= 0 || sprite.height <= 0 ||
      pixels.size() < static_cast<size_t>(sprite.width) * static_cast<size_t>(sprite.height))
    return nullptr;
  // The same limit however tall the renderer's pages are, so a picture looks
  // the same on every device.
  const int limit = kPageWidth - 2 * kPad;
  if (sprite.width <= limit && sprite.height <= limit) {
    const AtlasRegion* region = nullptr;
    if (ownTextureRows_ > 0 && sprite.height > ownTextureRows_)
      region = AddOwn(key, sprite.width, sprite.height, pixels.data());
    if (!region) region = Add(key, sprite.width, sprite.height, pixels.data());
    // Staged for the renderer: a picture from a file need not stay decoded.
    if (region) sprite.LetPixelsGo();
    return region;
  }
  // Too large for a page: shrink by averaging, keeping the proportions.
  const float shrink = static_cast<float>(limit) / static_cast<float>(std::max(sprite.width, sprite.height));
  const int w = std::max(1, static_cast<int>(static_cast<float>(sprite.width) * shrink));
  const int h = std::max(1, static_cast<int>(static_cast<float>(sprite.height) * shrink));
  scratch_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = x * sprite.width / w, x1 = std::max(x0 + 1, (x + 1) * sprite.width / w);
      const int y0 = y * sprite.height / h, y1 = std::max(y0 + 1, (y + 1) * sprite.height / h);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const uint32_t p = pixels[static_cast<size_t>(sy) * static_cast<size_t>(sprite.width) + static_cast<size_t>(sx)];
          for (int k = 0; k < 4; ++k) sum[k] += (p >> (8 * k)) & 0xffu;
        }
      const uint32_t n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      uint32_t out = 0;
      for (int k = 0; k < 4; ++k) out |= (sum[k] / n) << (8 * k);
      scratch_[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = out;
    }
  const AtlasRegion* region = Add(key, w, h, scratch_.data());
  if (region) sprite.LetPixelsGo();
  std::vector<uint32_t>().swap(scratch_);
  return region;
}

}  // namespace engine
