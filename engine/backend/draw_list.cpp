/*
 * Turns the active objects of a scene into textured, coloured triangles in screen pixels, grouped
 * into batches to be drawn in order. Build first collects meshes, sprites, 3D text and particles
 * into one list, and Flush sorts that list far to near, as there is no depth test to rely on. The
 * canvases follow, one Flush each and unsorted, so the interface covers the world and later
 * elements cover earlier ones. Batches hold raw sprite pointers, and keepAlive_ holds the owners
 * until the next Build.
 */
#include "engine/draw_list.hpp"

#include <algorithm>
#include <cmath>

#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace engine {

namespace {

// The light left on a face turned away from the light; a face turned straight at it gets 0.38 +
// 0.62 = 1.
constexpr float kAmbient = 0.38f;
const Vector3 kLightTravel = glm::normalize(Vector3(0.35f, -0.55f, 1.0f));  // light moving into the scene

Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

struct Projector {
  const CameraView& camera;
  float width;
  float height;
  // Screen position and depth; false when behind the eye.
  bool Project(const Vector3& world, Vector2& screen, float& depth) const {
    const Vector4 clip = camera.viewProjection * Vector4(world, 1.0f);
    // Points at or behind the eye would divide by zero or come out mirrored, so they are refused
    // and the outputs stay unset.
    if (clip.w <= 1e-4f) return false;
    const Vector3 ndc = Vector3(clip) / clip.w;
    // Screen y runs downward, hence the flip: on an 800 by 600 screen, ndc (0, 0) lands at (400,
    // 300) and ndc y = 1 at the top edge.
    screen = {(ndc.x + 1.0f) * 0.5f * width, (1.0f - ndc.y) * 0.5f * height};
    // The w before the division serves as depth: in a perspective view it grows with distance,
    // which is the order Flush sorts by.
    depth = clip.w;
    return true;
  }
};

template <typename T>
void CollectActive(Engine& engine, std::vector<T*>& out) {
  out.clear();
  for (const auto& c : engine.FindObjectsOfType<T>())
    if (c->IsActiveAndEnabled()) out.push_back(c.Get());
}

}  // namespace

// Corners and uvs go round the quad in the same order; the callers use bottom left, top left, top
// right, bottom right. The two triangles share the diagonal from corner 0 to corner 2.
void DrawList::AddQuad(std::vector<Triangle>& out, float depth, DrawTexture texture,
                       const Vector2 corners[4], const Vector2 uvs[4], const Color& color) {
  Triangle a{depth, texture, {{corners[0], color, uvs[0]}, {corners[1], color, uvs[1]}, {corners[2], color, uvs[2]}}};
  Triangle b{depth, texture, {{corners[0], color, uvs[0]}, {corners[2], color, uvs[2]}, {corners[3], color, uvs[3]}}};
  out.push_back(a);
  out.push_back(b);
}

void DrawList::Flush(std::vector<Triangle>& triangles, bool sort) {
  // Far first (painter's order); equal depths keep their order.
  if (sort)
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.depth > b.depth; });
  for (const Triangle& t : triangles) {
    // Only neighbours with the same texture share a batch. Gathering equal textures from further
    // apart would break the drawing order.
    if (batches_.empty() || batches_.back().texture.sprite != t.texture.sprite ||
        batches_.back().texture.silhouette != t.texture.silhouette)
      batches_.push_back({t.texture, {}});
    auto& v = batches_.back().vertices;
    v.insert(v.end(), {t.v[0], t.v[1], t.v[2]});
  }
  // Emptied for the caller, which fills the same list again for the next canvas.
  triangles.clear();
}

void DrawList::Build(Engine& engine, int width, int height, const CameraView& camera,
                     const TextRasteriser& text) {
  // Cleared together with keepAlive_, since the old batches point at sprites that it owns.
  batches_.clear();
  keepAlive_.clear();
  background_ = camera.background;
  const Projector projector{camera, static_cast<float>(width), static_cast<float>(height)};
  // Matches the corner order of the quads below: v is 0 at the top of a picture and 1 at the
  // bottom.
  const Vector2 fullUv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  std::vector<Triangle> world;

  // Meshes, lit per face.
  std::vector<MeshRenderer*> meshes;
  CollectActive(engine, meshes);
  for (MeshRenderer* r : meshes) {
    if (!r->mesh) continue;
    const Matrix4 m = r->transform().LocalToWorldMatrix();
    const Color base = r->SharedMaterial().GetColor();
    const Mesh& mesh = *r->mesh;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const size_t n0 = mesh.positions.size();
      if (mesh.indices[i] >= n0 || mesh.indices[i + 1] >= n0 || mesh.indices[i + 2] >= n0) continue;  // damaged
      Vector3 p[3];
      for (int k = 0; k < 3; ++k) p[k] = Vector3(m * Vector4(mesh.positions[mesh.indices[i + static_cast<size_t>(k)]], 1.0f));
      // Taken from the corners in world space, so it stays right under uneven scaling. The winding
      // of the indices decides which side is the front.
      Vector3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
      const float len = glm::length(n);
      // A triangle without area has no direction, and dividing by its length would spoil the
      // normal.
      if (len <= 1e-9f) continue;
      n /= len;
      if (glm::dot(n, p[0] - camera.eye) >= 0.0f) continue;  // facing away
      Vector2 s[3];
      float depth = 0.0f;
      bool visible = true;
      for (int k = 0; k < 3 && visible; ++k) {
        float d;
        visible = projector.Project(p[k], s[k], d);
        depth += d / 3.0f;
      }
      // One corner at or behind the eye drops the whole triangle; nothing is clipped.
      if (!visible) continue;
      const float light = kAmbient + (1.0f - kAmbient) * std::max(0.0f, glm::dot(n, -kLightTravel));
      const Color c{base.r * light, base.g * light, base.b * light, base.a};
      world.push_back({depth, {}, {{s[0], c, {0, 0}}, {s[1], c, {0, 0}}, {s[2], c, {0, 0}}}});
    }
  }

  // Sprites in their object's x-y plane.
  std::vector<SpriteRenderer*> sprites;
  CollectActive(engine, sprites);
  for (SpriteRenderer* r : sprites) {
    if (!r->sprite) continue;
    const Sprite& sp = *r->sprite;
    const Matrix4 m = r->transform().LocalToWorldMatrix();
    const float w = static_cast<float>(sp.width) / sp.pixelsPerUnit;
    const float h = static_cast<float>(sp.height) / sp.pixelsPerUnit;
    // The pivot is measured from the top left. A 64 by 32 sprite at 32 pixels per unit is 2 by 1
    // units; with pivot (0.5, 0.5) it spans -1 to 1 across and -0.5 to 0.5 up.
    const float left = -sp.pivot.x * w, top = sp.pivot.y * h;
    const Vector3 local[4] = {{left, top - h, 0}, {left, top, 0}, {left + w, top, 0}, {left + w, top - h, 0}};
    Vector2 corners[4];
    float depth = 0.0f;
    bool visible = true;
    for (int k = 0; k < 4 && visible; ++k) {
      float d;
      visible = projector.Project(Vector3(m * Vector4(local[k], 1.0f)), corners[k], d);
      depth += d / 4.0f;
    }
    if (!visible) continue;
    Vector2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // Mirrors the picture and not the quad, so a sprite with an off-centre pivot stays in place
    // when it turns.
    if (r->flipX)
      for (auto& u : uv) u.x = 1.0f - u.x;
    // Sorting order nudges sprites at the same depth in front of each other.
    const float sortedDepth = depth - 0.001f * static_cast<float>(r->sortingOrder);
    const Color tint = r->Shade(Color::White(), false);
    const float blend = std::clamp(r->SharedMaterial().GetFloat(HitEffectBlend()), 0.0f, 1.0f);
    keepAlive_.push_back(r->sprite);
    // The hit flash: the sprite shaded, then its white silhouette over it at
    // the blend's opacity, which moves every pixel that far toward white.
    AddQuad(world, sortedDepth, {&sp, false}, corners, uv, tint);
    // The small step puts the silhouette after its sprite. At depths where it is lost to rounding,
    // the stable sort keeps the order of insertion. With a blend of 0.3, a channel at 0.5 becomes
    // 0.5 * 0.7 + 0.3 = 0.65 on an opaque sprite.
    if (blend > 0.0f) AddQuad(world, sortedDepth - 1e-5f, {&sp, true}, corners, uv, Color(1, 1, 1, blend * tint.a));
  }

  // 3D text, facing the screen.
  std::vector<TextLabel3D*> labels;
  CollectActive(engine, labels);
  for (TextLabel3D* label : labels) {
    if (label->text.empty() || !text) continue;
    Vector2 at, up;
    float depth, d2;
    const Vector3 p = label->transform().Position();
    if (!projector.Project(p, at, depth) || !projector.Project(p + Vector3(0, label->size, 0), up, d2)) continue;
    // The text height in pixels is the screen distance between the label's position and a point
    // size units above it. The limits keep distant text from vanishing and near text from needing
    // a huge picture.
    const int pixels = std::clamp(static_cast<int>(std::lround(std::abs(at.y - up.y))), 4, 512);
    auto picture = text(label->text, pixels, 0, label->alignment, true);
    if (!picture) continue;
    // The batch keeps only a raw pointer, and this local owner ends with the loop pass.
    keepAlive_.push_back(picture);
    const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
    const Vector2 corners[4] = {{at.x - w / 2, at.y + h / 2}, {at.x - w / 2, at.y - h / 2},
                                {at.x + w / 2, at.y - h / 2}, {at.x + w / 2, at.y + h / 2}};
    AddQuad(world, depth - 0.001f * static_cast<float>(label->sortingOrder), {picture.get(), false}, corners,
            fullUv, label->GetColor());
  }

  // Particle bursts as small squares.
  std::vector<ParticleEffect*> effects;
  CollectActive(engine, effects);
  for (ParticleEffect* fx : effects) {
    for (const auto& pt : fx->Particles()) {
      // Also skips a lifetime of zero, which the fade below would divide by.
      if (pt.age >= pt.lifetime) continue;
      Vector2 at, edge;
      float depth, d2;
      if (!projector.Project(pt.position, at, depth) ||
          !projector.Project(pt.position + Vector3(fx->size, 0, 0), edge, d2))
        continue;
      // At least one pixel to each side of the centre, so distant particles stay visible.
      const float half = std::max(1.0f, std::abs(edge.x - at.x) * 0.5f);
      Color c = fx->color;
      // Fades evenly with age: 0.5 s into a 2 s life, three quarters of the opacity is left.
      c.a *= 1.0f - pt.age / pt.lifetime;
      const Vector2 corners[4] = {{at.x - half, at.y + half}, {at.x - half, at.y - half},
                                  {at.x + half, at.y - half}, {at.x + half, at.y + half}};
      AddQuad(world, depth, {}, corners, fullUv, c);
    }
  }
  // Must come before the canvases, whose triangles are appended after the world's and so cover it.
  Flush(world, true);

  // The canvases, each over the world, in hierarchy order.
  auto& ui = engine.Service<UISystem>();
  // Layout for this screen size has to come before the scale factors and rectangles are read
  // below.
  ui.Layout(width, height);
  std::vector<Triangle> flat;
  for (Canvas* canvas : ui.Canvases()) {
    const float scale = canvas->ScaleFactor();
    std::vector<SceneObject*> order;
    // Depth first with the parent ahead of its children, so children draw over it. An inactive
    // object hides its whole subtree. The lambda gets itself as an argument because it cannot
    // refer to itself by name.
    auto walk = [&](auto&& self, SceneObject& o) -> void {
      if (!o.ActiveInHierarchy()) return;
      order.push_back(&o);
      for (Transform* child : o.transform().Children()) self(self, child->sceneObject());
    };
    walk(walk, canvas->sceneObject());
    for (SceneObject* o : order) {
      auto* rect = o->GetComponent<RectTransform>().Get();
      if (!rect) continue;
      const Rect r = rect->ScreenRect();
      // Within one object, images come first, then labels, then particles, so text lies over its
      // own background.
      for (const auto& image : o->GetComponents<Image>()) {
        if (!image->IsActiveAndEnabled()) continue;
        Color c = image->GetColor();
        if (Button* button = o->GetComponent<Button>().Get()) c = Times(c, button->CurrentTint());
        DrawTexture tex{image->GetSprite().get(), false};
        if (image->GetSprite()) keepAlive_.push_back(image->GetSprite());
        const float fill = image->fillMethod == FillMethod::None ? 1.0f : image->FillAmount();
        if (fill <= 0.0f) continue;
        const Vector2 size = r.Size();
        // Texture coordinates follow from the place in the full rectangle, so a part-filled image
        // is cropped and not squeezed. In a rectangle from x = 100 to 300, x = 150 gives u = 0.25.
        auto uvOf = [&](const Vector2& p) { return Vector2((p.x - r.min.x) / size.x, (p.y - r.min.y) / size.y); };
        if (image->fillMethod == FillMethod::Radial360 && fill < 1.0f) {
          const Vector2 centre = r.Center();
          Vector2 outline[Image::kMaxRadialPoints];
          const int n = image->RadialFillOutline(r, outline);
          // A fan around the centre: n outline points make n - 1 triangles. A full circle takes
          // the plain quad below instead.
          for (int k = 0; k + 1 < n; ++k) {
            const Vector2 a = outline[k], b = outline[k + 1];
            flat.push_back({0, tex, {{centre, c, uvOf(centre)}, {a, c, uvOf(a)}, {b, c, uvOf(b)}}});
          }
          continue;
        }
        const Rect shown = image->FilledRect(r);
        const Vector2 corners[4] = {{shown.min.x, shown.max.y}, shown.min, {shown.max.x, shown.min.y}, shown.max};
        const Vector2 uvs[4] = {uvOf(corners[0]), uvOf(corners[1]), uvOf(corners[2]), uvOf(corners[3])};
        AddQuad(flat, 0, tex, corners, uvs, c);
      }
      for (const auto& label : o->GetComponents<TextLabel>()) {
        if (!label->IsActiveAndEnabled() || label->Text().empty() || !text) continue;
        const int pixels = std::clamp(static_cast<int>(std::lround(label->fontSize * scale)), 4, 512);
        const int wrap = label->wrap ? std::max(1, static_cast<int>(r.Size().x)) : 0;
        auto picture = text(label->Text(), pixels, wrap, label->alignment, label->bold);
        if (!picture) continue;
        keepAlive_.push_back(picture);
        const float w = static_cast<float>(picture->width), h = static_cast<float>(picture->height);
        // The alignments run row by row in threes, so value 5 is column 2, row 1: right-hand side,
        // middle height.
        const int column = static_cast<int>(label->alignment) % 3, row = static_cast<int>(label->alignment) / 3;
        const float x = column == 0 ? r.min.x : column == 1 ? r.Center().x - w / 2 : r.max.x - w;
        const float y = row == 0 ? r.min.y : row == 1 ? r.Center().y - h / 2 : r.max.y - h;
        const Vector2 corners[4] = {{x, y + h}, {x, y}, {x + w, y}, {x + w, y + h}};
        AddQuad(flat, 0, {picture.get(), false}, corners, fullUv, label->GetColor());
      }
      for (const auto& emitter : o->GetComponents<UIParticleEmitter>()) {
        if (!emitter->IsActiveAndEnabled()) continue;
        const float half = emitter->particleSize * scale * 0.5f;
        DrawTexture tex{emitter->sprite.get(), false};
        if (emitter->sprite) keepAlive_.push_back(emitter->sprite);
        for (const auto& p : emitter->Particles()) {
          // The particle is still waiting for its delay to pass.
          if (p.age < p.delay) continue;
          const Vector2 at = emitter->PositionOf(p);
          const Vector2 corners[4] = {{at.x - half, at.y + half}, {at.x - half, at.y - half},
                                      {at.x + half, at.y - half}, {at.x + half, at.y + half}};
          AddQuad(flat, 0, tex, corners, fullUv, emitter->color);
        }
      }
    }
    // Flushed per canvas and without sorting, since every depth here is 0 and the order of
    // insertion is the drawing order.
    Flush(flat, false);
  }
}

}  // namespace engine
