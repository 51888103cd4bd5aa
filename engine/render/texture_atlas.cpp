#include "engine/texture_atlas.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

namespace {
constexpr int kPad = 1;  // edge pixels repeated around each picture, so filtering never reads a neighbour
constexpr int kWhiteBlock = 4 + 2 * kPad;  // each page's white texels, padded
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
  ownStaged_.clear();
  // The renderer drops every texture with the generation.
  ownKeys_.assign(kOwnPages, 0);
  ownCount_ = 0;
  released_.clear();
  ++generation_;
  lastPage_ = OpenPage(kPageRows);
  StageWhite(lastPage_);
}

int TextureAtlas::OpenPage(int rows) {
  // A page let go is taken again once the renderer has dropped its texture.
  size_t slot = 0;
  while (slot < pages_.size() && (pages_[slot].rows > 0 || pages_[slot].releasing)) ++slot;
  if (slot == pages_.size()) {
    if (pages_.size() >= static_cast<size_t>(kMaxPages)) return -1;
    pages_.emplace_back();
  }
  Page& p = pages_[slot];
  p.rows = rows;
  p.skyline.assign(1, Segment{0, 0});
  // The white block first, top left; its middle is sampled.
  PlaceOnSkyline(p, 0, kWhiteBlock, kWhiteBlock);
  AtlasRegion& white = whites_[slot];
  white = {};
  white.page = static_cast<int>(slot);
  white.width = white.height = 4;
  white.opaque = true;
  white.opaqueBox = {0, 0, 4, 4};
  white.u0 = white.u1 = static_cast<float>(kWhiteBlock) * 0.5f / static_cast<float>(kPageWidth);
  white.v0 = white.v1 = static_cast<float>(kWhiteBlock) * 0.5f / static_cast<float>(rows);
  return static_cast<int>(slot);
}

void TextureAtlas::StageWhite(int page) {
  uint32_t white[16];
  std::fill(std::begin(white), std::end(white), 0xffffffffu);
  Stage(page, kPad, kPad, 4, 4, white);
}

const AtlasRegion& TextureAtlas::White() const {
  const bool open = lastPage_ >= 0 && lastPage_ < PageCount() && PageOpen(lastPage_);
  if (!open) {
    lastPage_ = 0;
    while (lastPage_ + 1 < PageCount() && !PageOpen(lastPage_)) ++lastPage_;
  }
  return whites_[static_cast<size_t>(lastPage_)];
}

void TextureAtlas::Asked(const AtlasRegion& region) {
  if (!IsOwnPage(region.page)) lastPage_ = region.page;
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

void TextureAtlas::PagesReleased() {
  released_.clear();
  for (Page& p : pages_) p.releasing = false;
}

void TextureAtlas::ReleaseIdleOwnPages() {
  if (ownCount_ == 0) return;
  for (size_t slot = 0; slot < ownKeys_.size(); ++slot) {
    if (ownKeys_[slot] == 0) continue;
    auto it = entries_.find(ownKeys_[slot]);
    if (it != entries_.end() && DrawnLately(it->second)) continue;
    if (it != entries_.end()) entries_.erase(it);
    ownKeys_[slot] = 0;
    --ownCount_;
    released_.push_back(kFirstOwnPage + static_cast<int>(slot));
  }
}

const AtlasRegion* TextureAtlas::AddOwn(uint64_t key, const Sprite& sprite) {
  const auto free = std::find(ownKeys_.begin(), ownKeys_.end(), 0u);
  if (free == ownKeys_.end()) return nullptr;
  const int page = kFirstOwnPage + static_cast<int>(free - ownKeys_.begin());
  *free = key;
  ++ownCount_;
  const int width = sprite.width, height = sprite.height;
  Entry& entry = entries_[key];
  AtlasRegion& r = entry.region;
  r.width = width;
  r.height = height;
  const uint32_t* pixels = sprite.Pixels().data();
  r.opaqueBox = LargestOpaqueBox(width, height, pixels, opaqueRuns_, opaqueStack_);
  r.seenCells = SeenCells(width, height, pixels, opaqueRuns_);
  r.opaque = r.opaqueBox.x0 == 0 && r.opaqueBox.y0 == 0 && r.opaqueBox.x1 == width && r.opaqueBox.y1 == height;
  entry.lastUsed = frame_;
  entry.x = 0;
  entry.y = 0;
  // The whole texture: its edges are clamped, as padding would repeat them.
  r.page = page;
  r.u0 = r.v0 = 0.0f;
  r.u1 = r.v1 = 1.0f;
  uploads_.push_back({page, 0, 0, width, height, ownStaged_.size()});
  ownStaged_.push_back(sprite.TakePixels());
  return &r;
}

const uint32_t* TextureAtlas::Pixels(const Upload& upload) const {
  if (IsOwnPage(upload.page)) return ownStaged_[upload.offset].data();
  return staged_.data() + upload.offset;
}

void TextureAtlas::Uploaded(const Upload& upload) {
  if (IsOwnPage(upload.page) && upload.offset < ownStaged_.size()) std::vector<uint32_t>().swap(ownStaged_[upload.offset]);
}

bool TextureAtlas::DrawnLately(const Entry& entry) const { return frame_ - entry.lastUsed <= kIdleFrames; }

namespace {
size_t PaddedArea(const AtlasRegion& r) {
  return static_cast<size_t>(r.width + 2 * kPad) * static_cast<size_t>(r.height + 2 * kPad);
}
}  // namespace

int TextureAtlas::LiveRows() const {
  size_t area = 0;
  for (const auto& [key, entry] : entries_)
    if (!IsOwnPage(entry.region.page) && DrawnLately(entry)) area += PaddedArea(entry.region);
  return static_cast<int>((area + kPageWidth - 1) / kPageWidth);
}

void TextureAtlas::Compact() {
  // Only once the renderer has everything where the atlas says it is.
  if (!uploads_.empty() || !moves_.empty()) return;
  // What each page still has in use, and whether it holds anything else.
  std::array<size_t, kMaxPages> live{};
  uint64_t stale = 0;
  for (const auto& [key, entry] : entries_) {
    const int page = entry.region.page;
    if (IsOwnPage(page)) continue;
    if (DrawnLately(entry)) live[static_cast<size_t>(page)] += PaddedArea(entry.region);
    else stale |= uint64_t{1} << page;
  }
  // Nothing to gain unless, packed without gaps, what is in use would take
  // fewer pages than are open.
  size_t liveArea = 0;
  for (size_t area : live) liveArea += area;
  const size_t pageArea = static_cast<size_t>(kPageWidth) * static_cast<size_t>(kPageRows);
  const int needed = static_cast<int>((liveArea + pageArea - 1) / pageArea);
  if (OpenPageCount() <= needed || stale == 0) return;
  // The pages with anything unused on them, least in use first: the first
  // emptied into room on the others; failing that the first two into one new
  // page, the first three into two, so that memory only ever goes down but
  // for the frame the copies are made in.
  std::vector<int> order;
  for (int page = 0; page < PageCount(); ++page)
    if (PageOpen(page) && (stale >> page & 1u)) order.push_back(page);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return live[static_cast<size_t>(a)] != live[static_cast<size_t>(b)]
               ? live[static_cast<size_t>(a)] < live[static_cast<size_t>(b)]
               : a < b;
  });
  uint64_t victims = 0;
  for (size_t k = 0; k < order.size() && k < 3; ++k) {
    victims |= uint64_t{1} << order[k];
    if (Evacuate(victims, static_cast<int>(k))) return;
  }
}

bool TextureAtlas::Evacuate(uint64_t victims, int newPages) {
  // What is still drawn on them, tallest first (packed closest that way).
  struct Kept {
    uint64_t key;
    Entry* entry;
    int page, x, y;
  };
  std::vector<Kept> kept;
  for (auto& [key, entry] : entries_)
    if (!IsOwnPage(entry.region.page) && (victims >> entry.region.page & 1u) && DrawnLately(entry))
      kept.push_back({key, &entry, 0, 0, 0});
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.entry->region.height != b.entry->region.height) return a.entry->region.height > b.entry->region.height;
    if (a.entry->region.width != b.entry->region.width) return a.entry->region.width > b.entry->region.width;
    return a.key < b.key;
  });
  // A dry run on copies of the pages and whites, kept if everything fits.
  const std::vector<Page> before = pages_;
  const auto whitesBefore = whites_;
  std::vector<int> opened;
  bool fits = true;
  for (Kept& k : kept) {
    bool open = false;
    if (!Reserve(k.entry->region.width, k.entry->region.height, victims, false, true, k.page, k.x, k.y, open) ||
        (open && static_cast<int>(opened.size()) == newPages)) {
      fits = false;
      break;
    }
    if (open) opened.push_back(k.page);
  }
  // One page at least stays open, for the white block (pages opened in the
  // dry run are open).
  const int left = OpenPageCount() - std::popcount(victims);
  if (!fits || left < 1) {
    pages_ = before;
    whites_ = whitesBefore;
    return false;
  }
  for (int page : opened) StageWhite(page);
  for (const Kept& k : kept) {
    const AtlasRegion& r = k.entry->region;
    moves_.push_back({r.page, k.entry->x - kPad, k.entry->y - kPad, k.page, k.x - kPad, k.y - kPad, r.width + 2 * kPad,
                      r.height + 2 * kPad});
    Place(*k.entry, k.page, k.x, k.y);
  }
  std::sort(moves_.begin(), moves_.end(), [](const Move& a, const Move& b) { return a.fromPage < b.fromPage; });
  // What else was on them is let go, and so are they.
  for (auto it = entries_.begin(); it != entries_.end();) {
    const int page = it->second.region.page;
    if (!IsOwnPage(page) && (victims >> page & 1u)) it = entries_.erase(it);
    else ++it;
  }
  for (int page = 0; page < PageCount(); ++page) {
    if (!(victims >> page & 1u)) continue;
    Page& p = pages_[static_cast<size_t>(page)];
    p.rows = 0;
    p.skyline.clear();
    p.releasing = true;
    released_.push_back(page);
  }
  return true;
}

void TextureAtlas::Place(Entry& entry, int page, int x, int y) {
  const float rows = static_cast<float>(PageHeight(page));
  AtlasRegion& r = entry.region;
  entry.x = x;
  entry.y = y;
  r.page = page;
  r.u0 = static_cast<float>(x) / static_cast<float>(kPageWidth);
  r.v0 = static_cast<float>(y) / rows;
  r.u1 = static_cast<float>(x + r.width) / static_cast<float>(kPageWidth);
  r.v1 = static_cast<float>(y + r.height) / rows;
}

void TextureAtlas::MovesDone() { moves_.clear(); }

int TextureAtlas::OpenPageCount() const {
  int open = 0;
  for (const Page& p : pages_) open += p.rows > 0 ? 1 : 0;
  return open;
}

int TextureAtlas::PageHeight(int page) const {
  return page >= 0 && page < PageCount() ? pages_[static_cast<size_t>(page)].rows : 0;
}

int TextureAtlas::RowsHeld() const {
  int rows = 0;
  for (const Page& p : pages_) rows += p.rows;
  return rows;
}

bool TextureAtlas::Reserve(int width, int height, uint64_t avoid, bool near, bool mayOpen, int& page, int& x,
                           int& y, bool& opened) {
  opened = false;
  const int w = width + 2 * kPad, h = height + 2 * kPad;
  if (w > kPageWidth || h > pageRowLimit_) return false;
  // Bottom-left on the skyline (the lowest free row of each run of columns):
  // a picture goes as high up as it fits, into the space beside or over
  // shorter ones. Of the places, the one that adds fewest rows to its page's
  // rows in use, then the highest, then the leftmost.
  bool found = false;
  size_t bestPage = 0, bestSegment = 0;
  int bestAdded = 0, bestTop = 0, bestX = 0;
  const auto search = [&](size_t i) {
    const Page& p = pages_[i];
    if (p.rows == 0 || (avoid >> i & 1u)) return;
    const int rows = PageRows(static_cast<int>(i));
    for (size_t j = 0; j < p.skyline.size(); ++j) {
      const int left = p.skyline[j].x;
      if (left + w > kPageWidth) break;
      int top = 0;
      for (size_t k = j; k < p.skyline.size() && p.skyline[k].x < left + w; ++k) top = std::max(top, p.skyline[k].y);
      const int bottom = top + h;
      if (bottom > p.rows) continue;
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
  };
  // On the page of what was asked for just before it if it fits there, so
  // that the quads of a frame change page seldom; otherwise wherever fits best.
  if (near && lastPage_ >= 0 && lastPage_ < PageCount()) search(static_cast<size_t>(lastPage_));
  for (size_t i = 0; i < pages_.size() && !found; ++i) search(i);
  if (!found && !mayOpen) return false;
  if (!found) {
    // A new page, as tall as the picture needs if it is taller than a page
    // (the white block beside it); the last rows up to the cap are for the
    // frame that fills the atlas, the next frame starts again.
    constexpr int kStep = 128;
    const int rows = h + kWhiteBlock <= kPageRows
                         ? kPageRows
                         : std::min((h + kWhiteBlock + kStep - 1) / kStep * kStep, pageRowLimit_);
    if (RowsHeld() + rows > kRowCap) return false;
    const int fresh = OpenPage(rows);
    if (fresh < 0) return false;
    opened = true;
    search(static_cast<size_t>(fresh));
    if (!found) {
      // Only under the white block: too tall beside it.
      Page& p = pages_[static_cast<size_t>(fresh)];
      p.rows = 0;
      p.skyline.clear();
      return false;
    }
  }
  PlaceOnSkyline(pages_[bestPage], bestSegment, w, bestTop + h);
  page = static_cast<int>(bestPage);
  x = bestX + kPad;
  y = bestTop + kPad;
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
  ownStaged_.clear();
  ++handedOver_;
  // A burst of new pictures (the first frames) should not keep its staging memory.
  if (staged_.capacity() > (size_t{1} << 18)) std::vector<uint32_t>().swap(staged_);
  else staged_.clear();
}

int TextureAtlas::PageRows(int page) const {
  if (!PageOpen(page)) return 0;
  int rows = 0;
  for (const Segment& segment : pages_[static_cast<size_t>(page)].skyline) rows = std::max(rows, segment.y);
  return rows;
}

const AtlasRegion* TextureAtlas::Find(uint64_t key) {
  const bool paged = lastPage_ >= 0 && lastPage_ < PageCount() && PageOpen(lastPage_);
  if (paged) {
    auto copy = entries_.find(CopyKey(key, lastPage_));
    if (copy != entries_.end()) {
      copy->second.lastUsed = frame_;
      return &copy->second.region;
    }
  }
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  Entry& entry = it->second;
  const AtlasRegion& r = entry.region;
  // Copied among the pictures of the page in use once it is on the GPU; the
  // original is then left to go unused, and let go with its page.
  if (paged && r.page != lastPage_ && !IsOwnPage(r.page) && r.width * r.height <= kCopiedArea &&
      entry.staged < handedOver_)
    if (const AtlasRegion* copy = CopyTo(key, entry, lastPage_)) return copy;
  entry.lastUsed = frame_;
  Asked(r);
  return &r;
}

const AtlasRegion* TextureAtlas::CopyTo(uint64_t key, Entry& entry, int page) {
  const AtlasRegion& from = entry.region;
  int toPage = 0, x = 0, y = 0;
  bool opened = false;
  if (!Reserve(from.width, from.height, ~(uint64_t{1} << page), false, false, toPage, x, y, opened)) return nullptr;
  moves_.push_back({from.page, entry.x - kPad, entry.y - kPad, toPage, x - kPad, y - kPad, from.width + 2 * kPad,
                    from.height + 2 * kPad});
  Entry& copy = entries_[CopyKey(key, page)];
  copy.region = from;
  copy.lastUsed = frame_;
  copy.staged = handedOver_;
  Place(copy, toPage, x, y);
  return &copy.region;
}

const AtlasRegion* TextureAtlas::Add(uint64_t key, int width, int height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return nullptr;
  int page = 0, x = 0, y = 0;
  bool opened = false;
  if (!Reserve(width, height, 0, true, true, page, x, y, opened)) return nullptr;
  if (opened) StageWhite(page);
  Stage(page, x, y, width, height, pixels);
  Entry& entry = entries_[key];
  entry.staged = handedOver_;
  entry.region.width = width;
  entry.region.height = height;
  entry.region.opaqueBox = LargestOpaqueBox(width, height, pixels, opaqueRuns_, opaqueStack_);
  entry.region.seenCells = SeenCells(width, height, pixels, opaqueRuns_);
  const AtlasRegion::PixelBox& box = entry.region.opaqueBox;
  entry.region.opaque = box.x0 == 0 && box.y0 == 0 && box.x1 == width && box.y1 == height;
  entry.lastUsed = frame_;
  Place(entry, page, x, y);
  Asked(entry.region);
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
  // The same limit whether or not it gets a texture of its own, so a picture
  // looks the same on every renderer: what fits a tall page with its edge
  // pixels and the page's white block.
  const int limit = kTallPageRows - 2 * kPad - kWhiteBlock;
  if (sprite.width <= limit && sprite.height <= limit) {
    const AtlasRegion* region = nullptr;
    // An own texture takes the pixels (handed over, not copied).
    if (ownTextureRows_ > 0 && sprite.height > ownTextureRows_) region = AddOwn(key, sprite);
    if (region) return region;
    region = Add(key, sprite.width, sprite.height, pixels.data());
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
