#pragma once
// Pictures packed into a few large pages, so that sprites, glyphs and flat
// colours can all be drawn from one texture array in a handful of draw calls.
//
// A page is kPageWidth pixels wide and as tall as the renderer allows (up to
// kRowCap rows), filled from the top, each picture as high up as it fits; a renderer sizes its texture
// to the rows in use and grows it as they fill, so that texture memory follows
// what is packed rather than the page's full size (a driver keeping textures
// in main memory clears all of a texture's storage when it is made).
// Texture coordinates are in units of the page width down the page too, so
// they stay true whatever height the renderer's texture has: the renderer
// scales v by kPageWidth / its texture's height.
//
// The atlas keeps no page pixels of its own: each picture packed waits as a
// pending upload until the renderer has copied it to its texture array
// (`PendingUploads`, then `UploadsDone` frees them). `Generation` moves on
// when everything was cleared, and the renderer then starts its array again.
//
// Pictures not drawn for a while (a finished level's art, a closed panel) are
// let go: when the rows held are well over what the pictures drawn lately
// need, those are packed again from empty, tallest first, and the renderer
// moves them on the GPU (`PendingMoves`, then `MovesDone`) into a texture of
// the new size. The rest are packed again if they are drawn again.
//
// Tall pictures (interface panels, card faces) may get a texture of their own
// instead (`SetOwnTextureRows`, which the renderer calls): on a shelf such a
// picture leaves most of the rows beside it empty, and the first time a panel
// is shown the atlas texture would grow by its height, a copy with the old
// and the new texture alive at once. Its own texture is made once, at the
// picture's size, and let go (`ReleasedOwnPages`) when the picture has not
// been drawn for kIdleFrames. Such a picture's page is kFirstOwnPage or more,
// and its region is in units of its own texture, whose height needs no scale.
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
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in page widths; v0 is the picture's top row
  int width = 0, height = 0;             // as packed (large sprites are shrunk to fit a page)
  bool opaque = false;                   // every pixel fully opaque
  // The largest block of fully opaque pixels, x0 <= x < x1 and y0 <= y < y1
  // from the top-left (empty when there is none): where a picture that is not
  // opaque all over (a part-covered last row, a silhouette over its sky) may
  // still be drawn unblended.
  struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
  } opaqueBox;
  // Which blocks of a kCells x kCells grid over the picture show anything:
  // bit (row * kCells + column), rows from the bottom and columns from the
  // left of the quad as drawn unturned, block k spanning CellEdge(k) to
  // CellEdge(k + 1) of 255 across or up. A clear bit means every pixel the
  // block's part of a quad covers samples only fully see-through texels
  // (filtering, a turned-over picture's rounding included), so drawing that
  // part blended changes nothing.
  static constexpr int kCells = 8;
  static constexpr int CellEdge(int k) { return (255 * k + kCells / 2) / kCells; }
  uint64_t seenCells = ~0ull;
};

// The largest rectangle of pixels (0xAABBGGRR, rows top first) whose alpha is
// 255; `runs` and `stack` are scratch storage, reused between calls.
AtlasRegion::PixelBox LargestOpaqueBox(int width, int height, const uint32_t* pixels, std::vector<int>& runs,
                                       std::vector<int>& stack);
// AtlasRegion::seenCells for pixels (0xAABBGGRR, rows top first); `scratch` is reused between calls.
uint64_t SeenCells(int width, int height, const uint32_t* pixels, std::vector<int>& scratch);

class TextureAtlas {
 public:
  static constexpr int kPageWidth = 2048;
  // Every GL ES 3 device takes textures this tall: pages are no shorter.
  static constexpr int kMinPageRows = 2048;
  // Rows held (pages times the tallest page's rows in use, what a texture
  // array of them takes) at which the next frame starts again from empty, and
  // the most a frame that gets there may hold.
  static constexpr int kRowBudget = 6 * 2048;
  static constexpr int kRowCap = 8 * 2048;
  // Frames without a draw after which a picture no longer counts as in use,
  // how often that is looked at, and the rows held under which it is not.
  static constexpr uint64_t kIdleFrames = 1200;
  static constexpr uint64_t kCompactCheckFrames = 120;
  static constexpr int kCompactAboveRows = 512;
  // Pages from here on are pictures with textures of their own; at most
  // kOwnPages at once (page numbers fit a byte), further ones are packed.
  static constexpr int kFirstOwnPage = 128;
  static constexpr int kOwnPages = 127;
  static bool IsOwnPage(int page) { return page >= kFirstOwnPage; }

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

  // Called before each frame is built: once kRowBudget rows are held, it
  // starts again from empty so that long runs (changing texts) stay bounded.
  // During a frame it may go on up to kRowCap, so that what a frame asks for
  // is there in that frame.
  void BeginFrame();

  // The tallest texture the renderer can make (kMinPageRows until it says):
  // the last page and those opened from now on may be that tall, up to
  // kRowCap. Pages before the last keep the height they had.
  void SetPageRowLimit(int rows);

  // Pictures taller than `rows` get textures of their own; 0 (the
  // default, for renderers without them): none.
  void SetOwnTextureRows(int rows) { ownTextureRows_ = rows; }
  int OwnTextureCount() const { return ownCount_; }
  // Own pages whose pictures were let go since the renderer last looked: it
  // drops their textures before it takes the uploads (a page may be taken
  // again at once). A new Generation drops them all.
  const std::vector<int>& ReleasedOwnPages() const { return releasedOwn_; }
  void OwnPagesReleased() { releasedOwn_.clear(); }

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

  // Blocks (padding included) to copy from the renderer's texture as it was
  // to a new one of the current size, made for them, sorted by `fromPage`.
  // Pending uploads come after the moves.
  struct Move {
    int fromPage = 0, fromX = 0, fromY = 0;
    int toPage = 0, toX = 0, toY = 0;
    int width = 0, height = 0;
  };
  const std::vector<Move>& PendingMoves() const { return moves_; }
  void MovesDone();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Rows of `page` in use, from the top.
  int PageRows(int page) const;
  // The most rows any page has in use: the height a texture array needs.
  int TallestPageRows() const;
  // Page count times TallestPageRows.
  int RowsHeld() const;
  // The rows the pictures drawn in the last kIdleFrames frames would take packed without gaps.
  int LiveRows() const;
  uint64_t Generation() const { return generation_; }
  size_t EntryCount() const { return entries_.size(); }

 private:
  // The skyline: from column x to the next segment's (or the page's right
  // edge), the rows from the top down to y are taken.
  struct Segment {
    int x = 0, y = 0;
  };
  struct Page {
    std::vector<Segment> skyline;  // left to right, starting at column 0
    int rowLimit = kMinPageRows;
  };
  struct Entry {
    AtlasRegion region;
    int x = 0, y = 0;               // the picture's top-left pixel on its page
    mutable uint64_t lastUsed = 0;  // the frame it was last asked for
  };
  bool Reserve(int width, int height, int& page, int& x, int& y);
  static void PlaceOnSkyline(Page& page, size_t segment, int width, int bottom);
  void Stage(int page, int x, int y, int width, int height, const uint32_t* pixels);
  void Place(Entry& entry, int page, int x, int y);
  void PlaceWhite();
  // Kept when packing again: the white pixel, and what was drawn in the last kIdleFrames frames.
  bool DrawnLately(uint64_t key, const Entry& entry) const;
  void Compact();
  void Clear();
  const AtlasRegion* AddOwn(uint64_t key, int width, int height, const uint32_t* pixels);
  void ReleaseIdleOwnPages();

  std::vector<Page> pages_;
  std::unordered_map<uint64_t, Entry> entries_;
  AtlasRegion white_;
  uint64_t generation_ = 1;
  int pageRowLimit_ = kMinPageRows;
  std::vector<uint32_t> scratch_;
  std::vector<int> opaqueRuns_, opaqueStack_;  // LargestOpaqueBox's scratch
  std::vector<Upload> uploads_;
  std::vector<Move> moves_;
  uint64_t frame_ = 0;
  std::vector<uint32_t> staged_;
  int ownTextureRows_ = 0;
  int ownCount_ = 0;
  std::vector<uint64_t> ownKeys_;  // per own page, the picture's key; 0 for none
  std::vector<int> releasedOwn_;
};

}  // namespace engine
