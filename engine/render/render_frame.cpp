#include "engine/render_frame.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/scene_object.hpp"
#include "engine/ui.hpp"

namespace engine {

namespace {

uint32_t Pack(const Color& c) { return Sprite::Pack(c); }
Color Times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Vector3 Apply(const Matrix4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1.0f)); }
Vector3 Apply(const Matrix4& m, const Vector2& p) { return Vector3(m * Vector4(p, 0.0f, 1.0f)); }

bool IsAxisAligned(const Matrix4& m) {
  // No turn and no mirror: the element's x runs along screen x and its y along screen y.
  return std::abs(m[0][1]) < 1e-5f && std::abs(m[1][0]) < 1e-5f && m[0][0] > 0.0f && m[1][1] > 0.0f;
}

}  // namespace

float CameraView::PixelsPerUnit(float distance, int screenHeight) const {
  const float h = static_cast<float>(std::max(screenHeight, 1));
  if (orthographic) return h / (2.0f * std::max(orthographicSize, 1e-6f));
  return h / (2.0f * std::max(distance, 1e-4f) * std::max(tanHalfFov, 1e-6f));
}

CameraView DefaultCameraView(int width, int height) {
  CameraView view;
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  view.eye = {0, 0, -10};
  view.tanHalfFov = std::tan(30.0f * kDegToRad);
  view.viewProjection = glm::perspectiveLH(60.0f * kDegToRad, aspect, 0.1f, 100.0f) *
                        glm::lookAtLH(view.eye, Vector3(0, 0, 0), Vector3(0, 1, 0));
  return view;
}

CameraView MainCameraView(Engine& engine, int width, int height) {
  Camera* camera = CameraRegistry::Of(engine).Main();
  if (!camera) return DefaultCameraView(width, height);
  CameraView view;
  const Transform& t = camera->transform();
  view.eye = t.Position();
  view.forward = t.Forward();
  view.right = t.Right();
  view.up = t.Up();
  view.orthographic = camera->GetProjection() == Camera::Projection::Orthographic;
  view.tanHalfFov = std::tan(0.5f * camera->FieldOfView() * kDegToRad);
  view.orthographicSize = camera->OrthographicSize();
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const Matrix4 projection =
      view.orthographic
          ? glm::orthoLH(-camera->OrthographicSize() * aspect, camera->OrthographicSize() * aspect,
                         -camera->OrthographicSize(), camera->OrthographicSize(), camera->NearClip(),
                         camera->FarClip())
          : glm::perspectiveLH(camera->FieldOfView() * kDegToRad, aspect, camera->NearClip(), camera->FarClip());
  // The camera looks along its local +z with +y up, as the left-handed look-at does.
  view.viewProjection = projection * glm::lookAtLH(view.eye, view.eye + view.forward, view.up);
  return view;
}

// --- building ----------------------------------------------------------------------------

void RenderFrameBuilder::Begin(RenderFrame& frame, DrawCommand::Kind kind) {
  const bool mesh = kind == DrawCommand::Kind::OpaqueClosedMeshes || kind == DrawCommand::Kind::OpaqueMeshes ||
                    kind == DrawCommand::Kind::TransparentMeshes;
  const uint32_t at = static_cast<uint32_t>(mesh ? frame.meshVertices.size() : frame.quadVertices.size());
  if (!frame.commands.empty()) {
    DrawCommand& last = frame.commands.back();
    if (last.kind == kind && last.first + last.count == at) return;  // keep one batch going
    if (last.count == 0) {
      last = {kind, at, 0};
      return;
    }
  }
  frame.commands.push_back({kind, at, 0});
}

void RenderFrameBuilder::Triangle(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c) {
  frame_->quadVertices.push_back(a);
  frame_->quadVertices.push_back(b);
  frame_->quadVertices.push_back(c);
  frame_->commands.back().count += 3;
}

void RenderFrameBuilder::Quad(const Vector3 corners[4], const AtlasRegion& r, uint32_t color, uint8_t flash,
                              bool flipX) {
  // Corners: bottom-left, top-left, top-right, bottom-right.
  const float u0 = flipX ? r.u1 : r.u0, u1 = flipX ? r.u0 : r.u1;
  const auto page = static_cast<uint8_t>(r.page);
  const QuadVertex v[4] = {{corners[0], {u0, r.v1}, color, page, flash, {0, 0}},
                           {corners[1], {u0, r.v0}, color, page, flash, {0, 0}},
                           {corners[2], {u1, r.v0}, color, page, flash, {0, 0}},
                           {corners[3], {u1, r.v1}, color, page, flash, {0, 0}}};
  Triangle(v[0], v[1], v[2]);
  Triangle(v[0], v[2], v[3]);
}

void RenderFrameBuilder::Build(Engine& engine, int width, int height, RenderFrame& frame) {
  frame_ = &frame;
  height_ = height;
  frame.width = width;
  frame.height = height;
  frame.camera = MainCameraView(engine, width, height);
  frame.screenProjection = glm::orthoLH(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
  frame.meshVertices.clear();
  frame.quadVertices.clear();
  frame.commands.clear();
  atlas_.BeginFrame();
  auto& ui = engine.Service<UISystem>();
  ui.Layout(width, height);
  const CameraView& camera = frame.camera;

  // Opaque meshes first, the rest waits to be sorted.
  items_.clear();
  opaque_.clear();
  uint32_t sequence = 0;
  for (const Ref<Component>& ref : engine.Service<RenderRegistry>().Drawn()) {
    Component* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    const Vector3 at = c->transform().Position();
    const float distance = glm::dot(at - camera.eye, camera.forward);
    if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
      if (!mesh->mesh) continue;
      if (mesh->SharedMaterial().GetColor().a < 0.999f)
        items_.push_back({mesh->sortingLayer, mesh->sortingOrder, distance, sequence++, c});
      else
        opaque_.push_back({distance, mesh});
    } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c)) {
      if (sprite->sprite) items_.push_back({sprite->sortingLayer, sprite->sortingOrder, distance, sequence++, c});
    } else if (auto* label = dynamic_cast<TextLabel3D*>(c)) {
      if (!label->text.empty()) items_.push_back({label->sortingLayer, label->sortingOrder, distance, sequence++, c});
    } else if (auto* fx = dynamic_cast<ParticleEffect*>(c)) {
      if (fx->IsPlaying()) items_.push_back({fx->sortingLayer, fx->sortingOrder, distance, sequence++, c});
    }
  }
  // Near to far, so the depth test spares the shading of what is hidden;
  // closed solids in one batch, open meshes in another.
  std::sort(opaque_.begin(), opaque_.end(), [](const OpaqueItem& a, const OpaqueItem& b) {
    return a.distance < b.distance;
  });
  for (const bool closed : {true, false}) {
    Begin(frame, closed ? DrawCommand::Kind::OpaqueClosedMeshes : DrawCommand::Kind::OpaqueMeshes);
    for (const OpaqueItem& item : opaque_)
      if (item.mesh->mesh->closed == closed) AppendMesh(*item.mesh);
  }
  ui.CollectCanvases(canvases_);
  for (Canvas* canvas : canvases_) {
    if (!canvas->IsWorld()) continue;
    const float distance = glm::dot(canvas->transform().Position() - camera.eye, camera.forward);
    items_.push_back({canvas->sortingLayer, canvas->sortOrder, distance, sequence++, canvas});
  }

  // Blended things: by layer, then order, then far to near.
  std::sort(items_.begin(), items_.end(), [](const WorldItem& a, const WorldItem& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.sequence < b.sequence;
  });
  for (const WorldItem& item : items_) DrawWorldItem(item);

  // Screen canvases over everything, in their order.
  for (Canvas* canvas : canvases_)
    if (!canvas->IsWorld()) DrawCanvas(*canvas, false);

  // Batches that stayed empty draw nothing.
  frame.commands.erase(std::remove_if(frame.commands.begin(), frame.commands.end(),
                                      [](const DrawCommand& d) { return d.count == 0; }),
                       frame.commands.end());
  frame_ = nullptr;
}

void RenderFrameBuilder::AppendMesh(MeshRenderer& renderer) {
  RenderFrame& frame = *frame_;
  const Matrix4 m = renderer.transform().LocalToWorldMatrix();
  const glm::mat3 linear(m);
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
  const uint32_t packed = Pack(renderer.SharedMaterial().GetColor());
  const Mesh& data = *renderer.mesh;
  // A mirroring transform turns the winding over; put it back so culling keeps the outside.
  const bool mirrored = glm::determinant(linear) < 0.0f;
  const size_t before = frame.meshVertices.size();
  const size_t count = data.indices.size() / 3 * 3;
  for (size_t i = 0; i < count; i += 3) {
    uint32_t corner[3] = {data.indices[i], data.indices[i + 1], data.indices[i + 2]};
    if (corner[0] >= data.positions.size() || corner[1] >= data.positions.size() || corner[2] >= data.positions.size())
      continue;  // a damaged triangle is left out whole
    if (mirrored) std::swap(corner[1], corner[2]);
    for (const uint32_t index : corner) {
      const Vector3 n = index < data.normals.size() ? data.normals[index] : Vector3(0, 1, 0);
      frame.meshVertices.push_back({Apply(m, data.positions[index]), glm::normalize(normalMatrix * n), packed});
    }
  }
  frame.commands.back().count += static_cast<uint32_t>(frame.meshVertices.size() - before);
}

void RenderFrameBuilder::DrawWorldItem(const WorldItem& item) {
  RenderFrame& frame = *frame_;
  const CameraView& camera = frame.camera;
  Component* c = item.drawn;
  if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
    Begin(frame, DrawCommand::Kind::TransparentMeshes);
    AppendMesh(*mesh);
    return;
  }
  if (auto* canvas = dynamic_cast<Canvas*>(c)) {
    DrawCanvas(*canvas, true);
    return;
  }
  Begin(frame, DrawCommand::Kind::WorldQuads);
  if (auto* r = dynamic_cast<SpriteRenderer*>(c)) {
    const Sprite& sp = *r->sprite;
    const AtlasRegion* region = atlas_.SpriteRegion(sp);
    if (!region) return;
    const float w = static_cast<float>(sp.width) / sp.pixelsPerUnit;
    const float h = static_cast<float>(sp.height) / sp.pixelsPerUnit;
    const float left = -sp.pivot.x * w, top = sp.pivot.y * h;
    Matrix4 m = r->transform().LocalToWorldMatrix();
    if (r->poseOffset != Vector3(0) || r->poseAngle != 0.0f || r->poseScale != Vector2(1)) {
      m = glm::translate(m, r->poseOffset);
      m = glm::rotate(m, r->poseAngle * kDegToRad, Vector3(0, 0, 1));
      m = glm::scale(m, Vector3(r->poseScale, 1.0f));
    }
    const Vector3 corners[4] = {Apply(m, Vector3(left, top - h, 0)), Apply(m, Vector3(left, top, 0)),
                                Apply(m, Vector3(left + w, top, 0)), Apply(m, Vector3(left + w, top - h, 0))};
    const float blend = std::clamp(r->SharedMaterial().GetFloat(kHitEffectBlend), 0.0f, 1.0f);
    Quad(corners, *region, Pack(r->Shade(Color::White(), false)), static_cast<uint8_t>(std::lround(blend * 255.0f)),
         r->flipX);
  } else if (auto* label = dynamic_cast<TextLabel3D*>(c)) {
    // Facing the camera, pulled toward it by half a line and grown to keep its size on screen.
    const Vector3 anchor = label->transform().Position();
    const float distance = std::max(glm::dot(anchor - camera.eye, camera.forward), 1e-3f);
    const float pull = std::min(label->size * 0.5f, distance * 0.5f);
    const Vector3 toEye = camera.orthographic ? -camera.forward : glm::normalize(camera.eye - anchor);
    const Vector3 placed = anchor + toEye * pull;
    const float placedDistance = std::max(glm::dot(placed - camera.eye, camera.forward), 1e-3f);
    const float pixelsPerUnit = camera.PixelsPerUnit(distance, height_);
    const int pixels = std::max(1, static_cast<int>(std::lround(label->size * pixelsPerUnit)));
    const float unitsPerPixel = (camera.orthographic ? 1.0f : placedDistance / distance) / pixelsPerUnit;
    Matrix4 m(1.0f);
    m[0] = Vector4(camera.right * unitsPerPixel, 0.0f);
    m[1] = Vector4(-camera.up * unitsPerPixel, 0.0f);  // text pixels run down
    m[2] = Vector4(camera.forward, 0.0f);
    m[3] = Vector4(placed, 1.0f);
    TextBox box;
    box.alignment = label->alignment;
    DrawText(label->text, pixels, true, box, m, false, Pack(label->GetColor()));
  } else if (auto* fx = dynamic_cast<ParticleEffect*>(c)) {
    for (const auto& p : fx->Particles()) {
      if (p.age >= p.lifetime) continue;
      Color color = fx->color;
      color.a *= 1.0f - p.age / p.lifetime;
      const Vector3 rx = camera.right * (fx->size * 0.5f), uy = camera.up * (fx->size * 0.5f);
      const Vector3 corners[4] = {p.position - rx - uy, p.position - rx + uy, p.position + rx + uy, p.position + rx - uy};
      Quad(corners, atlas_.White(), Pack(color), 0);
    }
  }
}

void RenderFrameBuilder::DrawCanvas(Canvas& canvas, bool world) {
  // Elements in hierarchy order, each over the ones before it.
  walk_.clear();
  auto visit = [this](auto&& self, SceneObject& o) -> void {
    if (!o.ActiveInHierarchy()) return;
    walk_.push_back(&o);
    for (Transform* child : o.transform().Children()) self(self, child->sceneObject());
  };
  visit(visit, canvas.sceneObject());
  Begin(*frame_, world ? DrawCommand::Kind::WorldQuads : DrawCommand::Kind::ScreenQuads);
  float worldPixelsPerUnit = 1.0f;
  if (world) {
    const float distance = glm::dot(canvas.transform().Position() - frame_->camera.eye, frame_->camera.forward);
    worldPixelsPerUnit = frame_->camera.PixelsPerUnit(distance, height_);
  }
  for (SceneObject* o : walk_) {
    auto* rect = o->GetComponent<RectTransform>().Get();
    if (!rect) continue;
    const Matrix4 m = rect->DrawMatrix();
    // Pixels per element unit along its height: what its text is rasterised for.
    const float unitScale = glm::length(Vector3(m[1]));
    DrawElement(*rect, m, unitScale * worldPixelsPerUnit, !world && IsAxisAligned(m));
  }
}

void RenderFrameBuilder::DrawElement(RectTransform& rect, const Matrix4& m, float pixelsPerUnit, bool snap) {
  SceneObject& o = rect.sceneObject();
  const Rect r = rect.LocalRect();
  const Vector2 size = r.Size();
  for (const auto& component : o.Components()) {
    Component* c = component.get();
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* image = dynamic_cast<Image*>(c)) {
      Color color = image->GetColor();
      if (Button* button = o.GetComponent<Button>().Get()) color = Times(color, button->CurrentTint());
      const AtlasRegion* region = image->GetSprite() ? atlas_.SpriteRegion(*image->GetSprite()) : &atlas_.White();
      if (!region) continue;
      const float fill = image->fillMethod == FillMethod::None ? 1.0f : image->FillAmount();
      if (fill <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) continue;
      const uint32_t packed = Pack(color);
      auto vertex = [&](const Vector2& p) {
        const Vector2 t = (p - r.min) / size;
        return QuadVertex{Apply(m, p), {region->u0 + t.x * (region->u1 - region->u0), region->v0 + t.y * (region->v1 - region->v0)},
                          packed, static_cast<uint8_t>(region->page), 0, {0, 0}};
      };
      if (image->fillMethod == FillMethod::Radial360 && fill < 1.0f) {
        // A fan from the centre, clockwise from the top (y runs down here), with the corners it passes.
        const Vector2 centre = r.Center(), half = size * 0.5f;
        auto boundary = [&](float angle) {
          const Vector2 d{std::cos(angle), std::sin(angle)};
          const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
          const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
          return centre + d * std::min(tx, ty);
        };
        const float start = -kPi / 2, end = start + 2 * kPi * fill;
        float angles[10];
        int n = 0;
        angles[n++] = start;
        const Vector2 cornerPoints[4] = {{half.x, half.y}, {-half.x, half.y}, {-half.x, -half.y}, {half.x, -half.y}};
        for (const Vector2& k : cornerPoints) {
          float a = std::atan2(k.y, k.x);
          while (a <= start) a += 2 * kPi;
          if (a < end) angles[n++] = a;
        }
        angles[n++] = end;
        for (int i = 1; i < n; ++i)  // a handful of angles
          for (int j = i; j > 0 && angles[j] < angles[j - 1]; --j) std::swap(angles[j], angles[j - 1]);
        const QuadVertex middle = vertex(centre);
        for (int k = 0; k + 1 < n; ++k)
          if (angles[k + 1] > angles[k]) Triangle(middle, vertex(boundary(angles[k])), vertex(boundary(angles[k + 1])));
        continue;
      }
      const Rect shown = image->FilledRect(r);
      const QuadVertex bl = vertex({shown.min.x, shown.max.y}), tl = vertex(shown.min),
                       tr = vertex({shown.max.x, shown.min.y}), br = vertex(shown.max);
      Triangle(bl, tl, tr);
      Triangle(bl, tr, br);
    } else if (auto* label = dynamic_cast<TextLabel*>(c)) {
      if (label->Text().empty()) continue;
      const int pixels = std::max(1, static_cast<int>(std::lround(label->fontSize * pixelsPerUnit)));
      TextBox box{size.x * pixelsPerUnit, size.y * pixelsPerUnit, label->alignment, label->wrap};
      // From the box's pixels to the element's units, then on as the element is drawn.
      Matrix4 boxToTarget = glm::translate(m, Vector3(r.min, 0.0f));
      boxToTarget = glm::scale(boxToTarget, Vector3(1.0f / pixelsPerUnit, 1.0f / pixelsPerUnit, 1.0f));
      DrawText(label->Text(), pixels, label->bold, box, boxToTarget, snap, Pack(label->GetColor()));
    } else if (auto* emitter = dynamic_cast<UIParticleEmitter*>(c)) {
      if (frame_->commands.back().kind != DrawCommand::Kind::ScreenQuads) continue;  // bursts fly on the screen only
      const Canvas* canvas = emitter->GetComponentInParent<Canvas>().Get();
      const float half = emitter->particleSize * (canvas ? canvas->ScaleFactor() : 1.0f) * 0.5f;
      const AtlasRegion* region = emitter->sprite ? atlas_.SpriteRegion(*emitter->sprite) : &atlas_.White();
      if (!region) continue;
      for (const auto& p : emitter->Particles()) {
        if (p.age < p.delay) continue;
        const Vector2 at = emitter->PositionOf(p);
        const Vector3 corners[4] = {{at.x - half, at.y + half, 0}, {at.x - half, at.y - half, 0},
                                    {at.x + half, at.y - half, 0}, {at.x + half, at.y + half, 0}};
        Quad(corners, *region, Pack(emitter->color), 0);
      }
    }
  }
}

void RenderFrameBuilder::DrawText(std::string_view text, int pixelSize, bool bold, const TextBox& box,
                                  const Matrix4& boxToTarget, bool snap, uint32_t color) {
  glyphQuads_.clear();
  glyphs_.Layout(text, pixelSize, bold, box, atlas_, glyphQuads_);
  if (glyphQuads_.empty()) return;
  // On the screen and unturned, the box's corner goes to a whole pixel so every glyph does.
  Vector3 origin = Apply(boxToTarget, Vector2(0, 0));
  const float px = boxToTarget[0][0];
  const float py = boxToTarget[1][1];
  const bool whole = snap && std::abs(px - 1.0f) < 1e-3f && std::abs(py - 1.0f) < 1e-3f;
  origin = {std::round(origin.x), std::round(origin.y), origin.z};
  for (const GlyphQuad& q : glyphQuads_) {
    Vector3 corners[4];
    if (whole) {
      corners[0] = origin + Vector3(q.min.x, q.max.y, 0);
      corners[1] = origin + Vector3(q.min.x, q.min.y, 0);
      corners[2] = origin + Vector3(q.max.x, q.min.y, 0);
      corners[3] = origin + Vector3(q.max.x, q.max.y, 0);
    } else {
      corners[0] = Apply(boxToTarget, Vector2(q.min.x, q.max.y));
      corners[1] = Apply(boxToTarget, q.min);
      corners[2] = Apply(boxToTarget, Vector2(q.max.x, q.min.y));
      corners[3] = Apply(boxToTarget, q.max);
    }
    Quad(corners, *q.region, color, 0);
  }
}

}  // namespace engine
