// A canvas drawn by the frame builder: its elements in hierarchy order, each
// over the ones before it, through the painter the builder hands it.

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene_object.hpp"
#include "engine/ui.hpp"

namespace engine {

namespace {

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// The w of 1 makes the matrix's translation count; the resulting w is dropped without a divide.
Vector3 Apply(const Matrix4& m, const Vector2& p) { return Vector3(m * Vector4(p, 0.0f, 1.0f)); }

// Matrices are indexed column first, so m[0][1] is how far the element's x axis leans into y. A
// half turn keeps both off-diagonal terms near zero, and only the sign tests turn it down.
bool IsAxisAligned(const Matrix4& m) {
  // No turn and no mirror: the element's x runs along screen x and its y along screen y.
  return std::abs(m[0][1]) < 1e-5f && std::abs(m[1][0]) < 1e-5f && m[0][0] > 0.0f && m[1][1] > 0.0f;
}

// Works in the element's own units and lets the vertex lambda carry each point through m. A radial
// fill becomes a fan of triangles, anything else one rectangle cut down to the filled part.
void DrawImage(CanvasPainter& painter, const Image& image, const Button* button, const Rect& r, const Matrix4& m) {
  Color color = image.GetColor();
  if (button) color = Times(color, button->CurrentTint());
  const AtlasRegion* region = painter.Region(image.GetSprite().get());
  if (!region) return;
  const float fill = image.fillMethod == FillMethod::None ? 1.0f : image.FillAmount();
  const Vector2 size = r.Size();
  // Also keeps the division by size in the vertex lambda away from zero.
  if (fill <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
  const uint32_t packed = Sprite::Pack(color);
  auto vertex = [&](const Vector2& p) {
    // Measured against the whole rectangle, not the filled part, so a partial fill cuts the sprite
    // off instead of squeezing it. A point a quarter of the way across a region with u from 0.4 to
    // 0.8 gets u 0.5.
    const Vector2 t = (p - r.min) / size;
    return QuadVertex{Apply(m, p), {region->u0 + t.x * (region->u1 - region->u0), region->v0 + t.y * (region->v1 - region->v0)},
                      packed, static_cast<uint8_t>(region->page), 0, {0, 0}};
  };
  if (image.fillMethod == FillMethod::Radial360 && fill < 1.0f) {
    Vector2 outline[Image::kMaxRadialPoints];
    const int n = image.RadialFillOutline(r, outline);
    const QuadVertex middle = vertex(r.Center());
    // n outline points give n - 1 triangles around the centre; fewer than two draw nothing.
    for (int k = 0; k + 1 < n; ++k) painter.Triangle(middle, vertex(outline[k]), vertex(outline[k + 1]));
    return;
  }
  const Rect shown = image.FilledRect(r);
  // A rectangle's corners say where they lie across it, so that its edges can be smoothed.
  auto corner = [&](const Vector2& p, uint8_t across, uint8_t up) {
    QuadVertex v = vertex(p);
    v.edge[0] = across;
    v.edge[1] = up;
    return v;
  };
  // y grows downwards here: the top corners take min.y and the bottom ones max.y.
  const QuadVertex bl = corner({shown.min.x, shown.max.y}, 0, 0), tl = corner(shown.min, 0, 255),
                   tr = corner({shown.max.x, shown.min.y}, 255, 255), br = corner(shown.max, 255, 0);
  painter.Triangle(bl, tl, tr);
  painter.Triangle(bl, tr, br);
}

void DrawLabel(CanvasPainter& painter, const TextLabel& label, const Rect& r, const Matrix4& m, float pixelsPerUnit,
               bool snap) {
  if (label.Text().empty()) return;
  const Vector2 size = r.Size();
  // A font size of 14 at 1.5 pixels per unit gives 21 pixels; tiny text stays at one pixel or
  // more.
  const int pixels = std::max(1, static_cast<int>(std::lround(label.fontSize * pixelsPerUnit)));
  TextBox box{size.x * pixelsPerUnit, size.y * pixelsPerUnit, label.alignment, label.wrap, label.shrinkToFit};
  // From the box's pixels to the element's units, then on as the element is drawn.
  Matrix4 boxToTarget = glm::translate(m, Vector3(r.min, 0.0f));
  // Undoes the scaling of the box: 200 units at 1.5 pixels per unit make a box 300 pixels wide,
  // which this brings back to 200 units.
  boxToTarget = glm::scale(boxToTarget, Vector3(1.0f / pixelsPerUnit, 1.0f / pixelsPerUnit, 1.0f));
  const Color color = label.GetColor();
  if (label.outline.a > 0.0f && color.a > 0.0f) {
    // Eight copies in the ring's colour around the letters, under them.
    Color ring = label.outline;
    // The ring fades together with the letters.
    ring.a *= color.a;
    // The outline width is a share of the letter height: 0.05 at 40 pixels gives 2 pixels, and
    // never less than one.
    const float width = std::max(1.0f, label.outlineWidth * static_cast<float>(pixels));
    for (int i = 0; i < 8; ++i) {
      // An eighth of a full turn per copy, in radians.
      const float a = static_cast<float>(i) * 0.785398163f;
      // Applied inside the box's scale, so the offset counts in text pixels, like width.
      const Matrix4 around = glm::translate(boxToTarget, Vector3(std::cos(a) * width, std::sin(a) * width, 0.0f));
      painter.Text(label.Text(), pixels, label.bold, box, around, snap, Sprite::Pack(ring));
    }
  }
  painter.Text(label.Text(), pixels, label.bold, box, boxToTarget, snap, Sprite::Pack(color));
}

// Particle positions go to the painter without the element's matrix, so the canvas scale has to be
// put into the size by hand.
void DrawBurst(CanvasPainter& painter, const UIParticleEmitter& emitter) {
  const Canvas* canvas = emitter.GetComponentInParent<Canvas>().Get();
  const float half = emitter.particleSize * (canvas ? canvas->ScaleFactor() : 1.0f) * 0.5f;
  const AtlasRegion* region = painter.Region(emitter.sprite.get());
  if (!region) return;
  for (const auto& p : emitter.Particles()) {
    // Age runs through the delay too; until it is over the particle stays hidden.
    if (p.age < p.delay) continue;
    const Vector2 at = emitter.PositionOf(p);
    const Vector3 corners[4] = {{at.x - half, at.y + half, 0}, {at.x - half, at.y - half, 0},
                                {at.x + half, at.y - half, 0}, {at.x + half, at.y + half, 0}};
    painter.Quad(corners, *region, Sprite::Pack(emitter.color));
  }
}

void DrawElement(CanvasPainter& painter, RectTransform& rect, bool world, float worldPixelsPerUnit) {
  const Matrix4 m = rect.DrawMatrix();
  // Pixels per element unit along its height: what its text is rasterised for.
  const float pixelsPerUnit = glm::length(Vector3(m[1])) * worldPixelsPerUnit;
  // Snapping is kept for upright text on a screen canvas.
  const bool snap = !world && IsAxisAligned(m);
  SceneObject& o = rect.sceneObject();
  const Rect r = rect.LocalRect();
  // Components draw in their stored order, so a later one on the same object covers an earlier
  // one.
  for (const auto& component : o.Components()) {
    Component* c = component.get();
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* image = dynamic_cast<Image*>(c)) DrawImage(painter, *image, o.GetComponent<Button>().Get(), r, m);
    else if (auto* label = dynamic_cast<TextLabel*>(c)) DrawLabel(painter, *label, r, m, pixelsPerUnit, snap);
    else if (auto* emitter = dynamic_cast<UIParticleEmitter*>(c); emitter && !world)  // bursts fly on the screen only
      DrawBurst(painter, *emitter);
  }
}

// Draws a parent before its children, so children lie on top. An inactive object hides its whole
// subtree, while one without a RectTransform draws nothing itself but still passes the walk on.
void DrawTree(CanvasPainter& painter, SceneObject& o, bool world, float worldPixelsPerUnit) {
  if (!o.ActiveInHierarchy()) return;
  if (auto* rect = o.GetComponent<RectTransform>().Get()) DrawElement(painter, *rect, world, worldPixelsPerUnit);
  for (Transform* child : o.transform().Children()) DrawTree(painter, child->sceneObject(), world, worldPixelsPerUnit);
}

}  // namespace

Vector3 Canvas::DrawPosition() const { return transform().Position(); }

void Canvas::Draw(CanvasPainter& painter) {
  const bool world = IsWorld();
  // Taken once, at the canvas's position, and used for all text in the tree.
  const float worldPixelsPerUnit = world ? painter.PixelsPerUnitAt(DrawPosition()) : 1.0f;
  DrawTree(painter, sceneObject(), world, worldPixelsPerUnit);
}

}  // namespace engine
