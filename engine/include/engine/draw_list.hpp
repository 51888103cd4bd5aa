#pragma once
// Turns the scene into flat, depth-sorted, screen-space triangles that any 2D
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

// Where and how the world is seen: view-projection (left-handed, x right, y up,
// looking along +z) and the eye position.
struct CameraView {
  Matrix4 viewProjection{1.0f};
  Vector3 eye{0, 0, -10};
  Color background{0.11f, 0.12f, 0.16f, 1.0f};
};

// A view from (0, 0, -10) toward the origin, for scenes without a camera.
CameraView DefaultCameraView(int width, int height);
// The view of the engine's main camera, or the default view when there is none.
CameraView MainCameraView(Engine& engine, int width, int height);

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
