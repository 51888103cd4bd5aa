#pragma once
// The software path, kept to compare against and for machines without GL:
// turns the scene into flat, depth-sorted, screen-space triangles that any 2D
// rasteriser can draw: the 3D world through the camera (meshes with simple
// light, sprites, 3D text, particles), then each canvas in hierarchy order.
// Back ends supply how text becomes a picture; everything else is here, so
// what is drawn does not depend on the back end.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/render.hpp"
#include "engine/render_frame.hpp"
#include "engine/ui.hpp"

namespace engine {

class Engine;

struct DrawVertex {
  Vector2 position;  // screen pixels, y down
  Color color;
  Vector2 uv;
};

// A picture a triangle samples: a sprite, a text picture, or none (flat colour).
struct DrawTexture {
  const Sprite* sprite = nullptr;  // kept alive by the list's `keepAlive`
  bool silhouette = false;         // the sprite's shape in white (hit flash)
};

struct DrawBatch {
  DrawTexture texture;
  std::vector<DrawVertex> vertices;  // three per triangle
};

// Makes the picture of a line of text (white on transparent); cached by the caller.
using TextRasteriser = std::function<std::shared_ptr<Sprite>(const std::string& text, int pixelHeight,
                                                             int wrapWidth, TextAlignment alignment,
                                                             bool bold)>;

class DrawList {
 public:
  void Build(Engine& engine, int width, int height, const CameraView& camera,
             const TextRasteriser& text);
  const std::vector<DrawBatch>& Batches() const { return batches_; }
  Color Background() const { return background_; }

 private:
  struct Triangle {
    float depth;
    DrawTexture texture;
    DrawVertex v[3];
  };
  void AddQuad(std::vector<Triangle>& out, float depth, DrawTexture texture, const Vector2 corners[4],
               const Vector2 uvs[4], const Color& color);
  void Flush(std::vector<Triangle>& triangles, bool sort);

  std::vector<DrawBatch> batches_;
  std::vector<std::shared_ptr<Sprite>> keepAlive_;
  Color background_;
};

}  // namespace engine
