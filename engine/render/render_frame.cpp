#include "engine/render_frame.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace engine {

namespace {

// The least difference of normalised depth at which two pictures facing the
// eye (one depth all over) are told apart: 8 steps of a 24-bit depth buffer.
constexpr float kLevelDepthMargin = 1e-6f;

uint32_t Pack(const Color& c) { return Sprite::Pack(c); }
Vector3 Apply(const Matrix4& m, const Vector3& p) { return Vector3(m * Vector4(p, 1.0f)); }
Vector3 Apply(const Matrix4& m, const Vector2& p) { return Vector3(m * Vector4(p, 0.0f, 1.0f)); }

// Corners of a sprite renderer's picture in the world, posed: bottom-left,
// top-left, top-right, bottom-right.
void SpriteCorners(const SpriteRenderer& r, Vector3 corners[4]) {
  const Sprite& sp = *r.sprite;
  const float w = static_cast<float>(sp.width) / sp.pixelsPerUnit;
  const float h = static_cast<float>(sp.height) / sp.pixelsPerUnit;
  const float left = -sp.pivot.x * w, top = sp.pivot.y * h;
  Matrix4 m = r.transform().LocalToWorldMatrix();
  if (r.poseOffset != Vector3(0) || r.poseAngle != 0.0f || r.poseScale != Vector2(1)) {
    m = glm::translate(m, r.poseOffset);
    m = glm::rotate(m, r.poseAngle * kDegToRad, Vector3(0, 0, 1));
    m = glm::scale(m, Vector3(r.poseScale, 1.0f));
  }
  corners[0] = Apply(m, Vector3(left, top - h, 0));
  corners[1] = Apply(m, Vector3(left, top, 0));
  corners[2] = Apply(m, Vector3(left + w, top, 0));
  corners[3] = Apply(m, Vector3(left + w, top - h, 0));
}

// The point s/255 across and t/255 up a quad, mixed as a * (1 - f) + b * f,
// which gives a and b exactly at 0 and 1, so a whole quad keeps its corners to
// the bit and blocks that share a side share its points exactly.
Vector3 QuadPoint(const Vector3 corners[4], uint8_t s, uint8_t t) {
  const auto mix = [](const auto& a, const auto& b, float f) { return a * (1.0f - f) + b * f; };
  const float fs = static_cast<float>(s) / 255.0f, ft = static_cast<float>(t) / 255.0f;
  return mix(mix(corners[0], corners[3], fs), mix(corners[1], corners[2], fs), ft);
}

bool Overlap(const Vector2& aMin, const Vector2& aMax, const Vector2& bMin, const Vector2& bMax) {
  return aMin.x < bMax.x && bMin.x < aMax.x && aMin.y < bMax.y && bMin.y < aMax.y;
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

std::optional<Multisampling> ParseMultisampling(std::string_view text) {
  if (text == "auto") return Multisampling::Automatic;
  if (text == "on") return Multisampling::On;
  if (text == "off") return Multisampling::Off;
  return std::nullopt;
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
  PartOfQuad(corners, r, color, flash, flipX, QuadPart{});
}

// The point s/255 across and t/255 up a quad (corners: bottom-left, top-left,
// top-right, bottom-right) with its texel of the picture.
QuadVertex RenderFrameBuilder::QuadCorner(const Vector3 corners[4], const AtlasRegion& r, uint32_t color,
                                          uint8_t flash, bool flipX, uint8_t s, uint8_t t) {
  const auto mix = [](float a, float b, float f) { return a * (1.0f - f) + b * f; };
  const float u0 = flipX ? r.u1 : r.u0, u1 = flipX ? r.u0 : r.u1;
  const float fs = static_cast<float>(s) / 255.0f, ft = static_cast<float>(t) / 255.0f;
  return QuadVertex{QuadPoint(corners, s, t), {mix(u0, u1, fs), mix(r.v1, r.v0, ft)}, color,
                    static_cast<uint8_t>(r.page), flash, {s, t}};
}

void RenderFrameBuilder::PartOfQuad(const Vector3 corners[4], const AtlasRegion& r, uint32_t color, uint8_t flash,
                                    bool flipX, const QuadPart& part) {
  const auto corner = [&](uint8_t s, uint8_t t) { return QuadCorner(corners, r, color, flash, flipX, s, t); };
  const QuadVertex v[4] = {corner(part.s0, part.t0), corner(part.s0, part.t1), corner(part.s1, part.t1),
                           corner(part.s1, part.t0)};
  Triangle(v[0], v[1], v[2]);
  Triangle(v[0], v[2], v[3]);
}

// How a picture is cut into blocks, as strips from the bottom up, each strip
// blocks side by side across it: with an inside for the opaque pass, the rows
// below it, the strip of the inside with what lies left and right of it, and
// the rows above; and where the picture is see-through in places
// (AtlasRegion::seenCells) only its blocks that show anything, rows of the
// grid with the same such blocks taken as one strip (the inside's strip as
// one, so nothing splits the inside's sides). Blocks left out would only have
// blended fully see-through texels. Both passes cut a picture the same way.
void RenderFrameBuilder::CutPicture(const AtlasRegion& r, bool flipX, const QuadPart* inside, float quadPixels) {
  constexpr int n = AtlasRegion::kCells;
  const auto edge = [](int k) { return AtlasRegion::CellEdge(k); };
  const auto cut = [&](uint64_t seenCells) {
    const auto row = [&](int j) {
      auto bits = static_cast<uint32_t>((seenCells >> (j * n)) & 0xffu);
      if (flipX) {  // columns counted from the quad's left, which shows the picture's right
        uint32_t turned = 0;
        for (int c = 0; c < n; ++c) turned |= ((bits >> c) & 1u) << (n - 1 - c);
        bits = turned;
      }
      return bits;
    };
    // The runs of seen columns within s0 .. s1 into `strip`.
    const auto runs = [&](uint32_t bits, int s0, int s1, PictureStrip& strip) {
      for (int c = 0; c < n;) {
        if (!(bits >> c & 1u) || edge(c + 1) <= s0 || edge(c) >= s1) {
          ++c;
          continue;
        }
        int end = c;
        while (end + 1 < n && (bits >> (end + 1) & 1u) && edge(end + 1) < s1) ++end;
        strip.block[strip.blocks++] = {std::max(edge(c), s0), std::min(edge(end + 1), s1), false};
        c = end + 1;
      }
    };
    // The rows t0 .. t1 across the whole picture, rows of the grid alike as one strip.
    const auto rows = [&](int t0, int t1) {
      for (int j = 0; j < n;) {
        if (edge(j + 1) <= t0 || edge(j) >= t1) {
          ++j;
          continue;
        }
        const uint32_t bits = row(j);
        int last = j;
        while (last + 1 < n && edge(last + 1) < t1 && row(last + 1) == bits) ++last;
        PictureStrip& strip = strips_[stripCount_++];
        strip.t0 = std::max(edge(j), t0);
        strip.t1 = std::min(edge(last + 1), t1);
        strip.blocks = 0;
        runs(bits, 0, 255, strip);
        j = last + 1;
      }
    };
    stripCount_ = 0;
    if (!inside) {
      rows(0, 255);
      return;
    }
    const QuadPart& in = *inside;
    if (in.t0 > 0) rows(0, in.t0);
    PictureStrip& middle = strips_[stripCount_++];
    middle.t0 = in.t0;
    middle.t1 = in.t1;
    middle.blocks = 0;
    uint32_t bits = 0;
    for (int j = 0; j < n; ++j)
      if (edge(j + 1) > in.t0 && edge(j) < in.t1) bits |= row(j);
    runs(bits, 0, in.s0, middle);
    middle.block[middle.blocks++] = {in.s0, in.s1, true};
    runs(bits, in.s1, 255, middle);
    if (in.t1 < 255) rows(in.t1, 255);
  };
  // Triangles and blended area (in 255ths squared) of the cut as it stands.
  const auto weigh = [&](int& triangles, int& area) {
    triangles = area = 0;
    int bottom[kMaxStripBlocks * 2 + 2], top[kMaxStripBlocks * 2 + 2];
    for (int i = 0; i < stripCount_; ++i)
      for (int k = 0; k < strips_[i].blocks; ++k) {
        const PictureBlock& b = strips_[i].block[k];
        triangles += BlockSide(i, b, -1, bottom) + BlockSide(i, b, 1, top) - 2;
        if (!b.inside) area += (b.s1 - b.s0) * (strips_[i].t1 - strips_[i].t0);
      }
  };
  if (r.seenCells == ~0ull) {
    cut(~0ull);
    return;
  }
  cut(r.seenCells);
  int triangles = 0, area = 0, wholeTriangles = 0, wholeArea = 0;
  weigh(triangles, area);
  const int kept = stripCount_;
  stripsKept_.assign(strips_, strips_ + kept);
  cut(~0ull);
  weigh(wholeTriangles, wholeArea);
  // A triangle more costs the driver about as much as shading this many pixels.
  constexpr float kPixelsPerTriangle = 48.0f;
  const float pixelsPerStep = quadPixels / (255.0f * 255.0f);
  if (static_cast<float>(area) * pixelsPerStep + kPixelsPerTriangle * static_cast<float>(triangles - wholeTriangles) <
      static_cast<float>(wholeArea) * pixelsPerStep) {
    std::copy(stripsKept_.begin(), stripsKept_.end(), strips_);
    stripCount_ = kept;
  }
}

// The corners along a block's bottom (side -1) or top (1): its ends and the
// ends of the blocks of the strip beside that fall between them, so that the
// triangles on both sides of a seam share their corners exactly and no pixel
// on it is missed or drawn twice.
int RenderFrameBuilder::BlockSide(int strip, const PictureBlock& block, int side, int* out) const {
  int count = 0;
  out[count++] = block.s0;
  const int beside = strip + side;
  if (beside >= 0 && beside < stripCount_)
    for (int k = 0; k < strips_[beside].blocks; ++k)
      for (const int s : {strips_[beside].block[k].s0, strips_[beside].block[k].s1})
        if (s > block.s0 && s < block.s1 && std::find(out + 1, out + count, s) == out + count) {
          int at = count++;
          for (; out[at - 1] > s; --at) out[at] = out[at - 1];
          out[at] = s;
        }
  out[count++] = block.s1;
  return count;
}

// The blocks of the picture as last cut, those of the opaque pass or the
// rest: a block split nowhere as its quad, one split on a side zipped from
// left to right between its bottom and top corners.
void RenderFrameBuilder::DrawCutPicture(const Vector3 corners[4], const AtlasRegion& r, uint32_t color, uint8_t flash,
                                        bool flipX, bool insides) {
  const auto b = [](int v) { return static_cast<uint8_t>(v); };
  const auto corner = [&](int s, int t) { return QuadCorner(corners, r, color, flash, flipX, b(s), b(t)); };
  int bottom[kMaxStripBlocks * 2 + 2], top[kMaxStripBlocks * 2 + 2];
  for (int i = 0; i < stripCount_; ++i) {
    const PictureStrip& strip = strips_[i];
    for (int k = 0; k < strip.blocks; ++k) {
      const PictureBlock& block = strip.block[k];
      if (block.inside != insides) continue;
      const int nb = BlockSide(i, block, -1, bottom), nt = BlockSide(i, block, 1, top);
      if (nb == 2 && nt == 2) {
        PartOfQuad(corners, r, color, flash, flipX, {b(block.s0), b(block.s1), b(strip.t0), b(strip.t1)});
        continue;
      }
      int ib = 0, it = 0;
      while (ib + 1 < nb || it + 1 < nt) {
        const QuadVertex pb = corner(bottom[ib], strip.t0), pt = corner(top[it], strip.t1);
        if (it + 1 >= nt || (ib + 1 < nb && bottom[ib + 1] <= top[it + 1]))
          Triangle(pb, pt, corner(bottom[++ib], strip.t0));
        else
          Triangle(pb, pt, corner(top[++it], strip.t1));
      }
    }
  }
}

// The part of a picture the opaque pass may draw unblended: a band a little
// over a pixel wide in from each side (the part-covered edge pixels lie within
// half a pixel of it), and within the picture's largest block of opaque pixels,
// a texel in from its sides where they are not the picture's own (filtering
// there mixes in the texels beside). False when nothing is left.
bool RenderFrameBuilder::OpaqueInside(const Vector2 ndc[4], const AtlasRegion& r, bool flipX, QuadPart& out) const {
  const AtlasRegion::PixelBox& box = r.opaqueBox;
  if (box.Empty() || r.width <= 0 || r.height <= 0) return false;
  const Vector2 screen(static_cast<float>(frame_->width), static_cast<float>(frame_->height));
  Vector2 px[4];
  for (int i = 0; i < 4; ++i) px[i] = (ndc[i] * 0.5f + 0.5f) * screen;
  // A small inside saves less than the blocks around it cost to set up: a
  // picture whose opaque block cannot make one is let be before anything else.
  constexpr float kLeastInsidePixels = 32.0f * 32.0f;
  const Vector2 across = px[3] - px[0], up = px[1] - px[0];
  const float quadPixels = std::abs(across.x * up.y - across.y * up.x);
  const float boxShare =
      static_cast<float>((box.x1 - box.x0) * (box.y1 - box.y0)) / static_cast<float>(r.width * r.height);
  if (quadPixels * boxShare < kLeastInsidePixels) return false;
  // The least distance in pixels between two opposite sides, a-b and c-d.
  const auto apart = [&](int a, int b, int c, int d) {
    const auto from = [&](int p, int q, int o) {
      const Vector2 along = px[q] - px[p];
      const float length = glm::length(along);
      if (length <= 1e-6f) return 0.0f;
      const Vector2 to = px[o] - px[p];
      return std::abs(along.x * to.y - along.y * to.x) / length;
    };
    return std::min({from(a, b, c), from(a, b, d), from(c, d, a), from(c, d, b)});
  };
  constexpr float kBandPixels = 2.0f;  // edge pixels lie within half a pixel of a side
  const auto band = [&](float pixels) {
    return pixels <= kBandPixels ? 255 : static_cast<int>(std::ceil(kBandPixels / pixels * 255.0f));
  };
  const int s = band(apart(0, 1, 3, 2)), t = band(apart(0, 3, 1, 2));
  // The opaque block in texels across from the quad's left side and up from its bottom.
  const float w = static_cast<float>(r.width), h = static_cast<float>(r.height);
  float left = box.x0 > 0 ? static_cast<float>(box.x0 + 1) : 0.0f;
  float right = box.x1 < r.width ? static_cast<float>(box.x1 - 1) : w;
  if (flipX) std::tie(left, right) = std::pair(w - right, w - left);
  const float bottom = box.y1 < r.height ? h - static_cast<float>(box.y1 - 1) : 0.0f;
  const float top = box.y0 > 0 ? h - static_cast<float>(box.y0 + 1) : h;
  const int s0 = std::max(s, static_cast<int>(std::ceil(left / w * 255.0f)));
  const int s1 = std::min(255 - s, static_cast<int>(std::floor(right / w * 255.0f)));
  const int t0 = std::max(t, static_cast<int>(std::ceil(bottom / h * 255.0f)));
  const int t1 = std::min(255 - t, static_cast<int>(std::floor(top / h * 255.0f)));
  if (s0 >= s1 || t0 >= t1) return false;
  if (quadPixels * static_cast<float>((s1 - s0) * (t1 - t0)) / (255.0f * 255.0f) < kLeastInsidePixels) return false;
  const auto b = [](int v) { return static_cast<uint8_t>(v); };
  out = {b(s0), b(s1), b(t0), b(t1)};
  return true;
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
  meshClipMin_ = Vector2(1e30f);
  meshClipMax_ = Vector2(-1e30f);
  atlas_.BeginFrame();
  CanvasSource* interface = RenderRegistry::Of(engine).Canvases();
  if (interface) interface->Layout(width, height);
  const CameraView& camera = frame.camera;

  // Opaque meshes first, the rest waits to be sorted.
  items_.clear();
  opaque_.clear();
  uint32_t sequence = 0;
  for (const Ref<Component>& ref : RenderRegistry::Of(engine).Drawn()) {
    Component* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    const Vector3 at = c->transform().Position();
    const float distance = glm::dot(at - camera.eye, camera.forward);
    if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
      if (!mesh->mesh) continue;
      if (mesh->SharedMaterial().GetColor().a < 0.999f)
        items_.push_back({mesh->sortingLayer, mesh->sortingOrder, distance, sequence++, c, nullptr});
      else
        opaque_.push_back({distance, mesh});
    } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c)) {
      if (sprite->sprite) items_.push_back({sprite->sortingLayer, sprite->sortingOrder, distance, sequence++, c, nullptr});
    } else if (auto* label = dynamic_cast<TextLabel3D*>(c)) {
      if (!label->text.empty()) items_.push_back({label->sortingLayer, label->sortingOrder, distance, sequence++, c, nullptr});
    } else if (auto* fx = dynamic_cast<ParticleEffect*>(c)) {
      if (fx->IsPlaying()) items_.push_back({fx->sortingLayer, fx->sortingOrder, distance, sequence++, c, nullptr});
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
  canvases_.clear();
  if (interface) interface->CollectDrawn(canvases_);
  for (DrawnCanvas* canvas : canvases_) {
    if (!canvas->InWorld()) continue;
    const float distance = glm::dot(canvas->DrawPosition() - camera.eye, camera.forward);
    items_.push_back({canvas->DrawLayer(), canvas->DrawOrder(), distance, sequence++, nullptr, canvas});
  }

  // Blended things: by layer, then order, then far to near.
  std::sort(items_.begin(), items_.end(), [](const WorldItem& a, const WorldItem& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.distance != b.distance) return a.distance > b.distance;
    return a.sequence < b.sequence;
  });
  // Opaque pictures whose depth keeps the order: their insides near to far
  // with depth written, so what they hide is never shaded; their edges later,
  // blended, in their place in the order.
  ChooseOpaquePictures();
  if (!opaquePictures_.empty()) {
    opaqueNearToFar_ = opaquePictures_;
    std::sort(opaqueNearToFar_.begin(), opaqueNearToFar_.end(),
              [&](uint32_t a, uint32_t b) { return footprints_[a].nearest < footprints_[b].nearest; });
    Begin(frame, DrawCommand::Kind::OpaqueQuads);
    for (const uint32_t index : opaqueNearToFar_)
      AppendSprite(*static_cast<SpriteRenderer*>(items_[index].drawn), items_[index].lift, SpritePart::Inside,
                   footprints_[index].inside);
  }
  for (size_t i = 0, next = 0; i < items_.size(); ++i) {
    if (next < opaquePictures_.size() && opaquePictures_[next] == i) {
      ++next;
      Begin(frame, DrawCommand::Kind::WorldQuads);
      AppendSprite(*static_cast<SpriteRenderer*>(items_[i].drawn), items_[i].lift, SpritePart::AroundInside,
                   footprints_[i].inside);
      continue;
    }
    DrawWorldItem(items_[i]);
  }

  // Screen canvases over everything, in their order.
  for (DrawnCanvas* canvas : canvases_) {
    if (canvas->InWorld()) continue;
    Begin(frame, DrawCommand::Kind::ScreenQuads);
    canvas->Draw(*this);
  }

  // The meshes' rectangle on the screen, in whole pixels around it.
  frame.meshPixels = {};
  if (meshClipMin_.x <= meshClipMax_.x) {
    const auto px = [&](float ndc, int size) { return (ndc * 0.5f + 0.5f) * static_cast<float>(size); };
    frame.meshPixels.x0 = std::clamp(static_cast<int>(std::floor(px(meshClipMin_.x, width))), 0, width);
    frame.meshPixels.x1 = std::clamp(static_cast<int>(std::ceil(px(meshClipMax_.x, width))), 0, width);
    frame.meshPixels.y0 = std::clamp(static_cast<int>(std::floor(px(-meshClipMax_.y, height))), 0, height);
    frame.meshPixels.y1 = std::clamp(static_cast<int>(std::ceil(px(-meshClipMin_.y, height))), 0, height);
  }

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
  // Where it lands on the screen; a corner behind the eye makes it the whole screen.
  const Matrix4& viewProjection = frame.camera.viewProjection;
  for (size_t i = before; i < frame.meshVertices.size(); ++i) {
    const Vector4 clip = viewProjection * Vector4(frame.meshVertices[i].position, 1.0f);
    if (clip.w <= 1e-6f) {
      meshClipMin_ = Vector2(-1.0f);
      meshClipMax_ = Vector2(1.0f);
      break;
    }
    const Vector2 ndc = glm::clamp(Vector2(clip.x, clip.y) / clip.w, Vector2(-1.0f), Vector2(1.0f));
    meshClipMin_ = glm::min(meshClipMin_, ndc);
    meshClipMax_ = glm::max(meshClipMax_, ndc);
  }
}

void RenderFrameBuilder::LiftedCorners(const SpriteRenderer& r, float lift, Vector3 corners[4]) const {
  SpriteCorners(r, corners);
  if (lift == 0.0f) return;
  const Vector3 toEye = -frame_->camera.forward * lift;
  for (int i = 0; i < 4; ++i) corners[i] += toEye;
}

void RenderFrameBuilder::AppendSprite(SpriteRenderer& r, float lift, SpritePart part, const QuadPart& inside) {
  const AtlasRegion* region = atlas_.SpriteRegion(*r.sprite);
  if (!region) return;
  Vector3 corners[4];
  LiftedCorners(r, lift, corners);
  const float blend = std::clamp(r.SharedMaterial().GetFloat(HitEffectBlend()), 0.0f, 1.0f);
  const uint32_t color = Pack(r.Shade(Color::White(), false));
  const auto flash = static_cast<uint8_t>(std::lround(blend * 255.0f));
  // The quad's size on the screen, for weighing how finely to leave out what shows nothing.
  float quadPixels = 0.0f;
  if (region->seenCells != ~0ull) {
    Vector2 px[3];
    for (int i = 0; i < 3; ++i) {
      const Vector4 clip = frame_->camera.viewProjection * Vector4(corners[i], 1.0f);
      px[i] = Vector2(clip) / std::max(clip.w, 1e-6f) * 0.5f *
              Vector2(static_cast<float>(frame_->width), static_cast<float>(frame_->height));
    }
    const Vector2 up = px[1] - px[0], across = px[2] - px[1];
    quadPixels = std::abs(up.x * across.y - up.y * across.x);
  }
  CutPicture(*region, r.flipX, part == SpritePart::Whole ? nullptr : &inside, quadPixels);
  DrawCutPicture(corners, *region, color, flash, r.flipX, part == SpritePart::Inside);
}

bool RenderFrameBuilder::QuadFootprint(const Vector3 corners[4], Footprint& out, Vector2* cornersOnScreen) const {
  const CameraView& camera = frame_->camera;
  out.min = Vector2(1e30f);
  out.max = Vector2(-1e30f);
  out.nearest = 1e30f;
  out.farthest = -1e30f;
  Vector3 ndc[4];
  for (int i = 0; i < 4; ++i) {
    const Vector4 clip = camera.viewProjection * Vector4(corners[i], 1.0f);
    if (clip.w <= 1e-6f) return false;  // behind the eye: no footprint to trust
    ndc[i] = Vector3(clip) / clip.w;
    if (cornersOnScreen) cornersOnScreen[i] = Vector2(ndc[i]);
    out.min = glm::min(out.min, Vector2(ndc[i]));
    out.max = glm::max(out.max, Vector2(ndc[i]));
    const float distance = glm::dot(corners[i] - camera.eye, camera.forward);
    out.nearest = std::min(out.nearest, distance);
    out.farthest = std::max(out.farthest, distance);
  }
  // A flat picture's depth on the screen is a plane (with either projection);
  // one seen edge on has none to speak of.
  const Vector3 n = glm::cross(ndc[1] - ndc[0], ndc[2] - ndc[0]);
  out.flat = std::abs(n.z) > 1e-9f;
  if (out.flat) out.depthAt = {-n.x / n.z, -n.y / n.z, ndc[0].z + (n.x * ndc[0].x + n.y * ndc[0].y) / n.z};
  return true;
}

// Whether `a` lies nearer than `b` wherever both may be on the screen, by more
// than the depth test could confuse: two flat pictures are compared plane to
// plane at the corners of where their rectangles meet (the difference of two
// planes is largest at a corner), anything else by its span of distances.
bool RenderFrameBuilder::WhollyNearer(const Footprint& a, const Footprint& b) {
  if (a.flat && b.flat) {
    // In normalised depth; coplanar pictures keep their order by blending.
    // Pictures facing the eye have one depth all over, which the depth buffer
    // (24 bits: 2^-23 of this range a step) tells apart at a far smaller
    // difference than a slanted plane's.
    const bool level = a.depthAt.x == 0.0f && a.depthAt.y == 0.0f && b.depthAt.x == 0.0f && b.depthAt.y == 0.0f;
    const float kDepthMargin = level ? kLevelDepthMargin : 1e-5f;
    const Vector2 lo = glm::max(a.min, b.min), hi = glm::min(a.max, b.max);
    for (const Vector2 p : {lo, hi, Vector2(lo.x, hi.y), Vector2(hi.x, lo.y)}) {
      const float da = a.depthAt.x * p.x + a.depthAt.y * p.y + a.depthAt.z;
      const float db = b.depthAt.x * p.x + b.depthAt.y * p.y + b.depthAt.z;
      if (!(da < db - kDepthMargin)) return false;
    }
    return true;
  }
  constexpr float kDistanceMargin = 1e-3f;
  return a.farthest < b.nearest - kDistanceMargin;
}

// Where an item of the blended order other than a picture may draw: 3D text
// (facing the camera, pulled toward it by up to half its size, along the line
// of sight, so where it shows does not move) within a box around its anchor
// that its longest line cannot outgrow; particles within their size around
// each; the rest (canvases in the world, see-through meshes, pictures with a
// corner behind the eye) anywhere at any depth.
void RenderFrameBuilder::ItemFootprint(const WorldItem& item, Footprint& f) const {
  f.min = Vector2(-1e30f);
  f.max = Vector2(1e30f);
  f.nearest = -1e30f;
  f.farthest = 1e30f;
  f.flat = false;
  f.opaquePass = false;
  if (item.canvas) return;
  if (auto* label = dynamic_cast<TextLabel3D*>(item.drawn)) {
    f.nearest = item.distance - label->size;
    f.farthest = item.distance + 1e-3f;
    // No glyph is wider than 1.2 lines or taller than 1.5; text is centred,
    // or starts or ends at the anchor, so the box reaches a whole line's width
    // either way. Bytes count at least the glyphs; the outline adds its width.
    size_t lines = 1, longest = 0, run = 0;
    for (const char ch : label->text) {
      if (ch == '\n') {
        ++lines;
        run = 0;
      } else {
        longest = std::max(longest, ++run);
      }
    }
    const float ring = 1.0f + 2.0f * label->outlineWidth;
    const Vector2 half(label->size * (1.2f * static_cast<float>(longest) + 1.0f) * ring,
                       label->size * (1.5f * static_cast<float>(lines) + 1.0f) * ring);
    ScreenBox(label->transform().Position(), half, f);
  } else if (auto* fx = dynamic_cast<ParticleEffect*>(item.drawn)) {
    const CameraView& camera = frame_->camera;
    f.nearest = item.distance;
    f.farthest = item.distance;
    Footprint around{};
    bool boxed = true;
    f.min = Vector2(1e30f);
    f.max = Vector2(-1e30f);
    for (const auto& p : fx->Particles()) {
      const float d = glm::dot(p.position - camera.eye, camera.forward);
      f.nearest = std::min(f.nearest, d - fx->size);
      f.farthest = std::max(f.farthest, d + fx->size);
      if (!boxed) continue;
      boxed = ScreenBox(p.position, Vector2(fx->size), around);
      f.min = glm::min(f.min, around.min);
      f.max = glm::max(f.max, around.max);
    }
    if (!boxed || f.min.x > f.max.x) {
      f.min = Vector2(-1e30f);
      f.max = Vector2(1e30f);
    }
  }
  f.opaquePass = false;
}

// A box on the screen, in normalised device coordinates, around a point of the
// world and reaching `half` world units each way across and up the view; the
// whole screen when the point is behind the eye.
bool RenderFrameBuilder::ScreenBox(const Vector3& at, Vector2 half, Footprint& f) const {
  const CameraView& camera = frame_->camera;
  const Vector4 clip = camera.viewProjection * Vector4(at, 1.0f);
  const float distance = glm::dot(at - camera.eye, camera.forward);
  if (clip.w <= 1e-6f || distance <= 1e-4f) {
    f.min = Vector2(-1e30f);
    f.max = Vector2(1e30f);
    return false;
  }
  const float pixelsPerUnit = camera.PixelsPerUnit(distance, height_);
  const Vector2 reach = half * pixelsPerUnit * Vector2(2.0f / static_cast<float>(std::max(frame_->width, 1)),
                                                       2.0f / static_cast<float>(std::max(height_, 1)));
  const Vector2 centre = Vector2(clip) / clip.w;
  f.min = centre - reach;
  f.max = centre + reach;
  return true;
}

// The inside of a picture (its opaque pixels that it covers whole) may leave
// the blended order for the opaque pass when that cannot change what shows:
// the picture is untinted by alpha; whatever comes before it in the order and
// overlaps the inside on the screen lies wholly farther (the depth test hides
// it under the inside, as drawing over it would); and whatever comes after it
// and overlaps the inside lies wholly nearer (its depth hides nothing that
// should draw over it). The rest of the picture stays in the order, so its
// edges and see-through parts blend over what is under them.
//
// Pictures that share one distance would all be coplanar, and so could not
// hide each other: seen through an orthographic camera, where moving along
// the line of sight moves nothing on the screen, each is drawn a step nearer
// than the one before it at that distance (the steps tell apart by
// kLevelDepthMargin), unless it meets the meshes on the screen, whose depth
// it must keep.
void RenderFrameBuilder::ChooseOpaquePictures() {
  opaquePictures_.clear();
  footprints_.resize(items_.size());
  picturesAtDistance_.clear();
  const CameraView& camera = frame_->camera;
  float liftStep = 0.0f;
  if (camera.orthographic) {
    const float depthPerUnit = std::abs((camera.viewProjection * Vector4(camera.forward, 0.0f)).z);
    if (depthPerUnit > 0.0f) liftStep = 2.0f * kLevelDepthMargin / depthPerUnit;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    Footprint& f = footprints_[i];
    auto* sprite = items_[i].canvas ? nullptr : dynamic_cast<SpriteRenderer*>(items_[i].drawn);
    // A picture's own place; anywhere when a corner is behind the eye.
    Vector3 corners[4], inside[4];
    Vector2 onScreen[4];
    items_[i].lift = 0.0f;
    if (sprite && liftStep > 0.0f) {
      const float distance = items_[i].distance;
      auto at = std::find_if(picturesAtDistance_.begin(), picturesAtDistance_.end(),
                             [&](const auto& counted) { return counted.first == distance; });
      if (at == picturesAtDistance_.end()) at = picturesAtDistance_.insert(at, {distance, 0u});
      items_[i].lift = static_cast<float>(at->second++) * liftStep;
    }
    if (sprite) LiftedCorners(*sprite, items_[i].lift, corners);
    if (!sprite || !QuadFootprint(corners, f, onScreen)) {
      ItemFootprint(items_[i], f);
      continue;
    }
    if (items_[i].lift != 0.0f && Overlap(f.min, f.max, meshClipMin_, meshClipMax_)) {
      items_[i].lift = 0.0f;
      SpriteCorners(*sprite, corners);
      QuadFootprint(corners, f, onScreen);
    }
    f.opaquePass = false;
    const AtlasRegion* region = atlas_.SpriteRegion(*sprite->sprite);
    if (!region || sprite->Shade(Color::White(), false).a < 1.0f) continue;
    if (!OpaqueInside(onScreen, *region, sprite->flipX, f.inside)) continue;
    const QuadPart& p = f.inside;
    inside[0] = QuadPoint(corners, p.s0, p.t0);
    inside[1] = QuadPoint(corners, p.s0, p.t1);
    inside[2] = QuadPoint(corners, p.s1, p.t1);
    inside[3] = QuadPoint(corners, p.s1, p.t0);
    Footprint insideFootprint{};
    if (!QuadFootprint(inside, insideFootprint)) continue;
    f.insideMin = insideFootprint.min;
    f.insideMax = insideFootprint.max;
    f.opaquePass = true;
  }
  const auto overlap = [](const Footprint& a, const Footprint& b) { return Overlap(a.min, a.max, b.min, b.max); };
  for (size_t i = 0; i < footprints_.size(); ++i) {
    if (!footprints_[i].opaquePass) continue;
    // Only the inside is drawn with depth: what overlaps the rest keeps its place by blending.
    Footprint f = footprints_[i];
    f.min = f.insideMin;
    f.max = f.insideMax;
    bool keep = true;
    for (size_t j = 0; j < i && keep; ++j)
      if (overlap(f, footprints_[j])) keep = WhollyNearer(f, footprints_[j]);
    for (size_t j = i + 1; j < footprints_.size() && keep; ++j)
      if (overlap(f, footprints_[j])) keep = WhollyNearer(footprints_[j], f);
    footprints_[i].opaquePass = keep;
    if (keep) opaquePictures_.push_back(static_cast<uint32_t>(i));
  }
}

void RenderFrameBuilder::DrawWorldItem(const WorldItem& item) {
  RenderFrame& frame = *frame_;
  const CameraView& camera = frame.camera;
  if (item.canvas) {
    Begin(frame, DrawCommand::Kind::WorldQuads);
    item.canvas->Draw(*this);
    return;
  }
  Component* c = item.drawn;
  if (auto* mesh = dynamic_cast<MeshRenderer*>(c)) {
    Begin(frame, DrawCommand::Kind::TransparentMeshes);
    AppendMesh(*mesh);
    return;
  }
  Begin(frame, DrawCommand::Kind::WorldQuads);
  if (auto* r = dynamic_cast<SpriteRenderer*>(c)) {
    AppendSprite(*r, item.lift, SpritePart::Whole, QuadPart{});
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
    const Color color = label->GetColor();
    if (label->outline.a > 0.0f && color.a > 0.0f) {
      Color ring = label->outline;
      ring.a *= color.a;
      const float width = std::max(1.0f, label->outlineWidth * static_cast<float>(pixels)) * unitsPerPixel;
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 0.785398163f;
        Matrix4 around = m;
        around[3] = Vector4(placed + (camera.right * std::cos(a) + camera.up * std::sin(a)) * width, 1.0f);
        Text(label->text, pixels, true, box, around, false, Pack(ring));
      }
    }
    Text(label->text, pixels, true, box, m, false, Pack(color));
  } else if (auto* fx = dynamic_cast<ParticleEffect*>(c)) {
    for (const auto& p : fx->Particles()) {
      if (p.age >= p.lifetime) continue;
      Color color = fx->color;
      color.a *= 1.0f - p.age / p.lifetime;
      const Vector3 rx = camera.right * (fx->size * 0.5f), uy = camera.up * (fx->size * 0.5f);
      const Vector3 corners[4] = {p.position - rx - uy, p.position - rx + uy, p.position + rx + uy, p.position + rx - uy};
      Quad(corners, atlas_.White(), Pack(color), 0, false);
    }
  }
}

const AtlasRegion* RenderFrameBuilder::Region(const Sprite* sprite) {
  return sprite ? atlas_.SpriteRegion(*sprite) : &atlas_.White();
}

float RenderFrameBuilder::PixelsPerUnitAt(const Vector3& world) const {
  const CameraView& camera = frame_->camera;
  return camera.PixelsPerUnit(glm::dot(world - camera.eye, camera.forward), height_);
}

void RenderFrameBuilder::Text(std::string_view text, int pixelSize, bool bold, const TextBox& box,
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
    Quad(corners, *q.region, color, 0, false);
  }
}

}  // namespace engine
