#pragma once
// Pictures packed into a few large pages, so that sprites, glyphs and flat
// colours can all be drawn from one texture array in a handful of draw calls.
//
// The atlas keeps no page pixels of its own: each picture packed waits as a
// pending upload until the renderer has copied it to its texture array
// (`PendingUploads`, then `UploadsDone` frees them). Pages are opened as the
// last one fills; `Generation` moves on when everything was cleared, and the
// renderer then starts its array again. `PageRows` says how much of a page is
// in use, so a renderer copying pages between arrays copies no more.
//
//   TextureAtlas atlas;
//   const AtlasRegion* r = atlas.SpriteRegion(*sprite);  // r->page, r->u0 ... r->v1

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render.hpp"

namespace engine {

struct AtlasRegion {
  int page = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // v0 is the picture's top row
  int width = 0, height = 0;             // as packed (large sprites are shrunk to fit a page)
  bool opaque = false;                   // every pixel fully opaque
};

class TextureAtlas {
 public:
  static constexpr int kPageSize = 2048;
  static constexpr int kMaxPages = 6;

  TextureAtlas();

  // The sprite's place, packed on first use (by the sprite's id).
  const AtlasRegion* SpriteRegion(const Sprite& sprite);
  // Any other small picture under a key of the caller's (bit 63 set keeps it
  // apart from sprites): null until added.
  const AtlasRegion* Find(uint64_t key) const;
  // Packs RGBA pixels (0xAABBGGRR, rows top first); null when no page has room.
  const AtlasRegion* Add(uint64_t key, int width, int height, const uint32_t* pixels);
  // A white texel, for flat colours.
  const AtlasRegion& White() const { return white_; }

  // Called before each frame is built: once kMaxPages pages are in use, it
  // starts again from empty so that long runs (changing texts) stay bounded.
  // During a frame it may take up to two pages more, so that what a frame
  // asks for is there in that frame.
  void BeginFrame();

  // A block of a page to write: `width` x `height` pixels (padding included)
  // at (x, y), from `Pixels(upload)`, rows top first.
  struct Upload {
    int page = 0, x = 0, y = 0, width = 0, height = 0;
    size_t offset = 0;
  };
  const std::vector<Upload>& PendingUploads() const { return uploads_; }
  const uint32_t* Pixels(const Upload& upload) const { return staged_.data() + upload.offset; }
  // The renderer has the pending blocks: their pixels are let go.
  void UploadsDone();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Rows of `page` in use, from the top.
  int PageRows(int page) const;
  uint64_t Generation() const { return generation_; }
  size_t EntryCount() const { return entries_.size(); }

 private:
  struct Page {
    int shelfY = 0, shelfHeight = 0, cursorX = 0;
  };
  bool Reserve(int width, int height, int& page, int& x, int& y);
  void Stage(int page, int x, int y, int width, int height, const uint32_t* pixels);
  void Clear();

  std::vector<Page> pages_;
  std::unordered_map<uint64_t, AtlasRegion> entries_;
  AtlasRegion white_;
  uint64_t generation_ = 1;
  std::vector<uint32_t> scratch_;
  std::vector<Upload> uploads_;
  std::vector<uint32_t> staged_;
};

}  // namespace engine
