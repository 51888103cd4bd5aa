#pragma once
// Pictures packed into a few pages, so that sprites, glyphs and flat colours
// can be drawn from a handful of textures in a handful of draw calls.
//
// A page is kPageWidth x kPageRows pixels, a texture of its own for the
// renderer, filled on a skyline, each picture as high up as it fits. The atlas
// grows a page at a time and lets a page go once what is still drawn on it has
// moved to the others, so no texture is ever made again at a new size and
// copied whole while the game plays (a driver keeping textures in main memory
// clears all of a new texture, and the old one lives until the frames using it
// are drawn). Texture coordinates are in units of the picture's page.
// Each page has a white block, for flat colours: `White` gives the one on the
// page last asked for, so that a flat quad does not split a batch.
//
// The atlas keeps no page pixels of its own: each picture packed waits as a
// pending upload until the renderer has copied it to its page's texture
// (`PendingUploads`, then `UploadsDone` frees them). `Generation` moves on
// when everything was cleared, and the renderer then drops every texture.
//
// Pictures not drawn for a while (a finished level's art, old captions) are
// let go: every kCompactCheckFrames, when the pages hold well over what the
// pictures drawn lately need, the pages with least still drawn on them are
// emptied, those pictures packed into room on the other pages (or, for two or
// more pages, into fewer new ones). The renderer copies them on the GPU
// (`PendingMoves`, then `MovesDone`) and drops the emptied pages' textures
// (`ReleasedPages`). The rest are packed again if they are drawn again.
//
// Tall pictures (interface panels, card faces) may get a texture of their own
// instead (`SetOwnTextureRows`, which the renderer calls), made once at the
// picture's size and let go (`ReleasedPages` too) when the picture has not
// been drawn for kIdleFrames. Such a picture's page is kFirstOwnPage or more,
// and its region is its whole texture (edges clamped, so no padding). Its
// pixels wait in a block of their own, the picture's own decoded pixels
// where it has a file, which the renderer lets go as soon as it has made the
// texture (`Uploaded`): a level's end panels never have two copies each.
//
//   TextureAtlas atlas;
//   const AtlasRegion* r = atlas.SpriteRegion(*sprite);  // r->page, r->u0 ... r->v1

#include <algorithm>
#include <array>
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
  // A page's height: 4 MB of texture, the step the atlas grows by. A picture
  // too tall for one (and without a texture of its own) opens a page as tall
  // as it needs, up to kTallPageRows.
  static constexpr int kPageRows = 384;
  static constexpr int kTallPageRows = 2048;
  // Rows held (the pages' heights added up) at which the next frame starts
  // again from empty, and the most a frame that gets there may hold.
  static constexpr int kRowBudget = 6 * 2048;
  static constexpr int kRowCap = 8 * 2048;
  static constexpr int kMaxPages = kRowCap / kPageRows;
  // Pictures of at most this many pixels are copied to the page they are
  // drawn among.
  static constexpr int kCopiedArea = 128 * 128;
  // Frames without a draw after which a picture no longer counts as in use,
  // and how often pages are looked at for letting go.
  static constexpr uint64_t kIdleFrames = 1200;
  static constexpr uint64_t kCompactCheckFrames = 120;
  // Pages from here on are pictures with textures of their own; at most
  // kOwnPages at once (page numbers fit a byte), further ones are packed.
  static constexpr int kFirstOwnPage = 128;
  static constexpr int kOwnPages = 127;
  static bool IsOwnPage(int page) { return page >= kFirstOwnPage; }

  TextureAtlas();

  // The sprite's place, packed on first use (by the sprite's id).
  const AtlasRegion* SpriteRegion(const Sprite& sprite);
  // Any other small picture under a key of the caller's (bit 63 set keeps it
  // apart from sprites; bits 48 to 61 are the atlas's): null until added.
  // A small picture asked for among pictures of another page is copied there
  // on the GPU when that page has room (a `Move` that keeps its source), so
  // that what is drawn together comes from one texture.
  const AtlasRegion* Find(uint64_t key);
  // Packs RGBA pixels (0xAABBGGRR, rows top first); null when no page has room.
  const AtlasRegion* Add(uint64_t key, int width, int height, const uint32_t* pixels);
  // A white texel for flat colours, on the page last asked for.
  const AtlasRegion& White() const;

  // Called before each frame is built: once kRowBudget rows are held, it
  // starts again from empty so that long runs (changing texts) stay bounded.
  // During a frame it may go on up to kRowCap, so that what a frame asks for
  // is there in that frame.
  void BeginFrame();

  // The tallest texture the renderer can make: pages opened for one tall
  // picture are no taller (nor than kTallPageRows).
  void SetPageRowLimit(int rows) { pageRowLimit_ = std::clamp(rows, kPageRows, kTallPageRows); }

  // Pictures taller than `rows` get textures of their own; 0 (the
  // default, for renderers without them): none.
  void SetOwnTextureRows(int rows) { ownTextureRows_ = rows; }
  int OwnTextureCount() const { return ownCount_; }
  // Pages let go since the renderer last looked (emptied atlas pages, own
  // pages whose picture went unused): it drops their textures after the moves
  // and before the uploads. An own page may be taken again at once, an atlas
  // page once `PagesReleased` was called. A new Generation drops them all.
  const std::vector<int>& ReleasedPages() const { return released_; }
  void PagesReleased();

  // A block of a page to write: `width` x `height` pixels (padding included)
  // at (x, y), from `Pixels(upload)`, rows top first.
  struct Upload {
    int page = 0, x = 0, y = 0, width = 0, height = 0;
    size_t offset = 0;  // in the staged pixels, or the own block's number
  };
  const std::vector<Upload>& PendingUploads() const { return uploads_; }
  const uint32_t* Pixels(const Upload& upload) const;
  // An own texture's pixels, once it is made, are let go at once.
  void Uploaded(const Upload& upload);
  // The renderer has the pending blocks: their pixels are let go.
  void UploadsDone();

  // Blocks (padding included) to copy from one page to another, both open in
  // the atlas: out of a page being emptied, or a small picture copied to the
  // page it is drawn among. In order; pending uploads come after the moves.
  struct Move {
    int fromPage = 0, fromX = 0, fromY = 0;
    int toPage = 0, toX = 0, toY = 0;
    int width = 0, height = 0;
  };
  const std::vector<Move>& PendingMoves() const { return moves_; }
  void MovesDone();

  // Page numbers in use run below PageCount; a page that was let go is not
  // open (no rows) until it is taken again.
  int PageCount() const { return static_cast<int>(pages_.size()); }
  int OpenPageCount() const;
  bool PageOpen(int page) const { return PageHeight(page) > 0; }
  // The height of `page`'s texture (0 when not open).
  int PageHeight(int page) const;
  // Rows of `page` in use, from the top.
  int PageRows(int page) const;
  // The open pages' heights added up: the textures' size in rows of kPageWidth.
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
    int rows = 0;                  // the texture's height; 0: not open
    bool releasing = false;        // let go, its texture not yet dropped
  };
  struct Entry {
    AtlasRegion region;
    int x = 0, y = 0;               // the picture's top-left pixel on its page
    uint64_t lastUsed = 0;  // the frame it was last asked for
    uint64_t staged = 0;    // handedOver_ when it was staged or copied
  };
  // A place for a picture of `width` x `height` (padding added here) on an
  // open page not in `avoid` (a bit per page), opening a page when none has
  // room; `opened` tells whether it did. `near` first tries the page last
  // asked for, so that pictures drawn together share a page.
  bool Reserve(int width, int height, uint64_t avoid, bool near, bool mayOpen, int& page, int& x, int& y,
               bool& opened);
  static uint64_t CopyKey(uint64_t key, int page) { return key ^ (static_cast<uint64_t>(page + 1) << 48); }
  // A copy of `entry` on `page` if it has room, else null.
  const AtlasRegion* CopyTo(uint64_t key, Entry& entry, int page);
  int OpenPage(int rows);
  static void PlaceOnSkyline(Page& page, size_t segment, int width, int bottom);
  void Stage(int page, int x, int y, int width, int height, const uint32_t* pixels);
  void StageWhite(int page);
  void Place(Entry& entry, int page, int x, int y);
  void Asked(const AtlasRegion& region);
  bool DrawnLately(const Entry& entry) const;
  void Compact();
  // Empties `victims` (a bit per page) into the other pages and at most
  // `newPages` new ones; false, changing nothing, when they do not fit.
  bool Evacuate(uint64_t victims, int newPages);
  void Clear();
  const AtlasRegion* AddOwn(uint64_t key, const Sprite& sprite);
  void ReleaseIdleOwnPages();

  std::vector<Page> pages_;
  std::unordered_map<uint64_t, Entry> entries_;
  // Each open page's white block (the middle of it), by page.
  std::array<AtlasRegion, kMaxPages> whites_{};
  mutable int lastPage_ = 0;  // the atlas page of the picture last asked for
  uint64_t handedOver_ = 1;   // UploadsDone calls: what was staged before the last is on the GPU
  uint64_t generation_ = 1;
  int pageRowLimit_ = kTallPageRows;
  std::vector<uint32_t> scratch_;
  std::vector<int> opaqueRuns_, opaqueStack_;  // LargestOpaqueBox's scratch
  std::vector<Upload> uploads_;
  std::vector<Move> moves_;
  uint64_t frame_ = 0;
  std::vector<uint32_t> staged_;
  std::vector<std::vector<uint32_t>> ownStaged_;  // by upload, for own pages
  int ownTextureRows_ = 0;
  int ownCount_ = 0;
  std::vector<uint64_t> ownKeys_;  // per own page, the picture's key; 0 for none
  std::vector<int> released_;
};

}  // namespace engine
