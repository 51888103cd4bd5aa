#pragma once
// What one frame draws, ready for a GPU: lit mesh triangles in world space for
// the depth-buffered pass, then textured triangles (sprites, glyphs, images,
// particles, all from one texture atlas) in the order they must be blended,
// then the screen canvases in pixels. Building it needs no GL, so what is
// drawn does not depend on the back end and can be checked in tests.
//
//   RenderFrameBuilder builder(atlas, glyphs);
//   builder.Build(engine, 540, 960, frame);   // frame.commands: a few draw calls

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/ref.hpp"
#include "engine/text.hpp"
#include "engine/texture_atlas.hpp"

namespace engine {

class Engine;
class Component;
class MeshRenderer;
class SpriteRenderer;
class Sprite;

// World position, normal and colour (0xAABBGGRR) of a mesh corner.
struct MeshVertex {
  Vector3 position;
  Vector3 normal;
  uint32_t color;
};

// A corner of a textured triangle: where (world units, or screen pixels in
// the screen pass), which atlas texel, the tint, the atlas page, how far
// toward white it flashes (0 to 255), and where the corner lies across its
// quad (0 or 255 on each side) so that a renderer without multisampling can
// smooth the quad's edges; {0, 0} on every corner means no edges to smooth.
struct QuadVertex {
  Vector3 position;
  Vector2 uv;
  uint32_t color;
  uint8_t page;
  uint8_t flash;
  uint8_t edge[2];
};

// Whether frames are drawn multisampled. Automatic turns it off where the GL
// driver rasterises on the CPU (there 4x samples cost more than the rest of the
// frame, and the renderer smooths edges in its shaders instead).
enum class Multisampling { Automatic, On, Off };

// "auto", "on" or "off"; nullopt for anything else.
std::optional<Multisampling> ParseMultisampling(std::string_view text);

struct DrawCommand {
  enum class Kind : uint8_t {
    OpaqueClosedMeshes, // mesh vertices, depth written, back faces culled (world winding counter-clockwise)
    OpaqueMeshes,       // mesh vertices, depth written, both sides drawn
    TransparentMeshes,  // mesh vertices, blended, depth tested only
    OpaqueQuads,        // quad vertices in the world, the opaque insides of pictures near to far, depth written,
                        // not blended (inside the pixels the picture covers whole and inside its opaque pixels;
                        // the rest of each picture is drawn later among the world quads, in its place in the
                        // order, as blocks around the inside)
    WorldQuads,         // quad vertices in the world, blended, depth tested only
    ScreenQuads,        // quad vertices in pixels over everything
  };
  Kind kind;
  uint32_t first;  // first vertex
  uint32_t count;  // vertices
};

// Where and how the world is seen. A left-handed view: x right, y up, looking along +z.
struct CameraView {
  Matrix4 viewProjection{1.0f};
  Vector3 eye{0, 0, -10};
  Vector3 forward{0, 0, 1};
  Vector3 right{1, 0, 0};
  Vector3 up{0, 1, 0};
  bool orthographic = false;
  float tanHalfFov = 0.57735f;    // perspective
  float orthographicSize = 5.0f;  // orthographic
  Color background{0.11f, 0.12f, 0.16f, 1.0f};

  // Screen pixels per world unit at a distance along the view.
  float PixelsPerUnit(float distance, int screenHeight) const;
};

// A view from (0, 0, -10) toward the origin, for scenes without a camera.
CameraView DefaultCameraView(int width, int height);
// The view of the engine's main camera, or the default view when there is none.
CameraView MainCameraView(Engine& engine, int width, int height);

struct RenderFrame {
  int width = 0, height = 0;
  CameraView camera;
  Matrix4 screenProjection{1.0f};  // pixels, y down, to clip space
  std::vector<MeshVertex> meshVertices;
  std::vector<QuadVertex> quadVertices;
  std::vector<DrawCommand> commands;
  // The screen pixels the meshes reach, x0 <= x < x1 and y0 <= y < y1 from the
  // top-left (empty when there are none): where mesh outlines may need smoothing.
  struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  } meshPixels;

  size_t Triangles() const { return (meshVertices.size() + quadVertices.size()) / 3; }
};

// What a canvas draws with: textured triangles into the frame's current batch
// (screen pixels for a canvas on the screen, world units for one in the world),
// pictures and glyphs from the frame's atlas.
class CanvasPainter {
 public:
  // Where a picture sits in the atlas (no sprite: plain white); null when it cannot be placed.
  virtual const AtlasRegion* Region(const Sprite* sprite) = 0;
  virtual void Triangle(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c) = 0;
  // Corners: bottom-left, top-left, top-right, bottom-right.
  virtual void Quad(const Vector3 corners[4], const AtlasRegion& region, uint32_t color) = 0;
  // Text laid out in `box` (pixels), carried by `boxToTarget` to where it is drawn;
  // `snap` puts an unturned, unscaled box on whole pixels.
  virtual void Text(std::string_view text, int pixelSize, bool bold, const TextBox& box,
                    const Matrix4& boxToTarget, bool snap, uint32_t color) = 0;
  // Screen pixels per world unit at a point in the world, through the frame's camera.
  virtual float PixelsPerUnitAt(const Vector3& world) const = 0;

 protected:
  ~CanvasPainter() = default;
};

// A canvas as the frame builder sees it: drawn on the screen over everything,
// or among the world's blended things by layer, order and distance.
class DrawnCanvas {
 public:
  virtual bool InWorld() const = 0;
  virtual int DrawLayer() const = 0;
  virtual int DrawOrder() const = 0;
  virtual Vector3 DrawPosition() const = 0;
  virtual void Draw(CanvasPainter& painter) = 0;

 protected:
  ~DrawnCanvas() = default;
};

// Whatever keeps the canvases (the interface) lays them out for the screen and
// lists them in drawing order; it registers itself with the RenderRegistry.
class CanvasSource {
 public:
  virtual void Layout(int screenWidth, int screenHeight) = 0;
  virtual void CollectDrawn(std::vector<DrawnCanvas*>& out) = 0;

 protected:
  ~CanvasSource() = default;
};

// The drawn components of one engine (renderers, 3D text, particle effects),
// in the order they were enabled, and the source of its canvases. They
// register themselves while enabled.
class RenderRegistry {
 public:
  explicit RenderRegistry(Engine&) {}
  static RenderRegistry& Of(Engine& engine);
  // `slot` is the drawn component's own note of where it stands in the list:
  // pools enable and disable their copies all the time, and a search of the
  // whole list each time grew with the scene.
  static constexpr size_t kNoSlot = SIZE_MAX;
  void Add(Component& drawn, size_t& slot);
  void Remove(Component& drawn, size_t& slot);
  // In the order they were enabled; a removed one may leave an empty Ref
  // behind for a while (readers skip those).
  const std::vector<Ref<Component>>& Drawn() const { return drawn_; }
  // One source at a time; null takes it away.
  void SetCanvasSource(CanvasSource* source) { canvasSource_ = source; }
  CanvasSource* Canvases() const { return canvasSource_; }

 private:
  void Compact();

  std::vector<Ref<Component>> drawn_;
  std::vector<size_t*> slots_;  // beside drawn_: each one's own note, to move it on compacting
  size_t holes_ = 0;
  CanvasSource* canvasSource_ = nullptr;
};

class RenderFrameBuilder final : private CanvasPainter {
 public:
  RenderFrameBuilder(TextureAtlas& atlas, GlyphCache& glyphs) : atlas_(atlas), glyphs_(glyphs) {}
  // Lays out the interface for the screen size and fills `frame`, reusing its storage.
  void Build(Engine& engine, int width, int height, RenderFrame& frame);

 private:
  struct OpaqueItem {
    float distance;
    MeshRenderer* mesh;
  };
  struct WorldItem {
    int layer;
    int order;
    float distance;
    uint32_t sequence;
    Component* drawn;        // a renderer, 3D text or particle effect
    DrawnCanvas* canvas;     // or a canvas in the world
    float lift = 0.0f;       // a picture drawn this much nearer along the view than it is (see ChooseOpaquePictures)
  };
  // A block of a quad, from s0 to s1 across and t0 to t1 up, in 255ths.
  struct QuadPart {
    uint8_t s0 = 0, s1 = 255, t0 = 0, t1 = 255;
  };
  // An item's place on the screen and its depth span, for choosing what may
  // move into the opaque pass. A flat picture also knows its plane: its depth
  // in normalised device coordinates is depthAt.x * x + depthAt.y * y + depthAt.z.
  struct Footprint {
    Vector2 min, max;          // normalised device coordinates
    float nearest, farthest;   // distance along the view
    bool flat;                 // depthAt holds the plane
    Vector3 depthAt;
    bool opaquePass;
    QuadPart inside;                // with opaquePass: the part the opaque pass draws,
    Vector2 insideMin, insideMax;   // and where that lands on the screen
  };
  static bool WhollyNearer(const Footprint& a, const Footprint& b);
  bool ScreenBox(const Vector3& at, Vector2 half, Footprint& out) const;
  void ChooseOpaquePictures();
  // `cornersOnScreen`, when given, takes the corners in normalised device coordinates.
  bool QuadFootprint(const Vector3 corners[4], Footprint& out, Vector2* cornersOnScreen = nullptr) const;
  bool OpaqueInside(const Vector2 cornersOnScreen[4], const AtlasRegion& region, bool flipX, QuadPart& out) const;
  void ItemFootprint(const WorldItem& item, Footprint& out) const;
  enum class SpritePart { Whole, Inside, AroundInside };
  void AppendSprite(SpriteRenderer& renderer, float lift, SpritePart part, const QuadPart& inside);
  // A sprite renderer's corners in the world as drawn: posed, and moved `lift` toward the eye.
  void LiftedCorners(const SpriteRenderer& renderer, float lift, Vector3 corners[4]) const;
  void Begin(RenderFrame& frame, DrawCommand::Kind kind);
  void Quad(const Vector3 corners[4], const AtlasRegion& region, uint32_t color, uint8_t flash, bool flipX);
  static QuadVertex QuadCorner(const Vector3 corners[4], const AtlasRegion& region, uint32_t color, uint8_t flash,
                               bool flipX, uint8_t s, uint8_t t);
  void PartOfQuad(const Vector3 corners[4], const AtlasRegion& region, uint32_t color, uint8_t flash, bool flipX,
                  const QuadPart& part);
  // A picture cut into blocks (see CutPicture): strips from the bottom up, blocks across each, in 255ths.
  struct PictureBlock {
    int s0, s1;
    bool inside;  // the opaque pass's
  };
  static constexpr int kMaxStripBlocks = AtlasRegion::kCells + 1;
  struct PictureStrip {
    int t0, t1, blocks;
    PictureBlock block[kMaxStripBlocks];
  };
  // `quadPixels`: the whole quad's area on the screen.
  void CutPicture(const AtlasRegion& region, bool flipX, const QuadPart* inside, float quadPixels);
  int BlockSide(int strip, const PictureBlock& block, int side, int* out) const;
  void DrawCutPicture(const Vector3 corners[4], const AtlasRegion& region, uint32_t color, uint8_t flash, bool flipX,
                      bool insides);
  void AppendMesh(MeshRenderer& mesh);
  void DrawWorldItem(const WorldItem& item);

  // What canvases draw with.
  const AtlasRegion* Region(const Sprite* sprite) override;
  void Triangle(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c) override;
  void Quad(const Vector3 corners[4], const AtlasRegion& region, uint32_t color) override {
    Quad(corners, region, color, 0, false);
  }
  void Text(std::string_view text, int pixelSize, bool bold, const TextBox& box, const Matrix4& boxToTarget,
            bool snap, uint32_t color) override;
  float PixelsPerUnitAt(const Vector3& world) const override;

  TextureAtlas& atlas_;
  GlyphCache& glyphs_;
  RenderFrame* frame_ = nullptr;
  int height_ = 0;
  std::vector<OpaqueItem> opaque_;
  std::vector<WorldItem> items_;
  std::vector<Footprint> footprints_;      // one for each of items_
  std::vector<uint32_t> opaquePictures_;   // indices into items_, moved into the opaque pass
  std::vector<uint32_t> opaqueNearToFar_;  // the same, in the order they are drawn
  std::vector<std::pair<float, uint32_t>> picturesAtDistance_;  // pictures counted so far at each distance
  Vector2 meshClipMin_{0.0f}, meshClipMax_{0.0f};  // the meshes' extent in normalised device coordinates
  PictureStrip strips_[2 * AtlasRegion::kCells + 1];
  int stripCount_ = 0;
  std::vector<PictureStrip> stripsKept_;
  std::vector<GlyphQuad> glyphQuads_;
  std::vector<DrawnCanvas*> canvases_;
};

}  // namespace engine
