/*
 * Turns anchors, pivots and sizes into transform positions, and pointer positions into clicks.
 * UISystem fits the active screen canvases to the screen, then walks each canvas's tree so that
 * rectangles write their places into their transforms; hit tests and particles read the matrices
 * back. A press enters through the claim given to Pointer, which lays out, looks for the topmost
 * image and remembers its button. The Pointer stage hook then follows that press until its
 * release, which may click. Transform position and anchored position are two views of one place,
 * reconciled in SyncUnder.
 */
#include "engine/ui.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/camera.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/pointer.hpp"
#include "engine/scene_object.hpp"

namespace engine {

// --- rectangle transform ---------------------------------------------------------

RectTransform* RectTransform::ParentRect() const {
  // Only the direct parent counts. A plain object in between cuts the chain, and the element is
  // then anchored to the origin under a parent size of zero.
  const Transform* parent = transform().Parent();
  return parent ? parent->sceneObject().GetComponent<RectTransform>().Get() : nullptr;
}

// Climbs through the parents on each call, since a size may depend on the one above. SyncTree
// passes sizes down instead and skips the climb.
Vector2 RectTransform::Size() const {
  const RectTransform* parent = ParentRect();
  return SizeUnder(parent ? parent->Size() : Vector2(0, 0));
}

namespace {
// A rectangle of `size` around its pivot. The pivot is measured up from the
// bottom; transform space runs down.
Rect AroundPivot(const Vector2& size, const Vector2& pivot) {
  // A 100 by 40 rectangle with its pivot at the top centre (0.5, 1) gives min (-50, 0) and max
  // (50, 40): it hangs below the pivot, as y grows downwards.
  const Vector2 min{-pivot.x * size.x, -(1.0f - pivot.y) * size.y};
  return {min, min + size};
}
}  // namespace

Rect RectTransform::LocalRect() const { return AroundPivot(Size(), pivot_); }

Vector2 RectTransform::AnchorReference() const {
  const RectTransform* parent = ParentRect();
  return AnchorReference(parent, parent ? parent->Size() : Vector2(0, 0));
}

Vector2 RectTransform::AnchorReference(const RectTransform* parent, const Vector2& parentSize) const {
  if (!parent) return {0, 0};
  // The reference is measured from the parent's pivot, where a child's local position has its
  // origin. In an 800 by 600 parent with pivot (0, 1), anchors (0, 0) and (1, 1) give a = (0, 600)
  // and b = (800, 0); an own pivot of (0.5, 1) then picks (400, 0). With equal anchors the own
  // pivot has no effect here.
  const Rect pr = AroundPivot(parentSize, parent->pivot_);
  const Vector2 ps = pr.Size();
  const Vector2 a{pr.min.x + anchorMin_.x * ps.x, pr.max.y - anchorMin_.y * ps.y};
  const Vector2 b{pr.min.x + anchorMax_.x * ps.x, pr.max.y - anchorMax_.y * ps.y};
  return a + (b - a) * pivot_;
}

namespace {
// Anchored positions count y up; transform space counts it down.
Vector2 Flip(const Vector2& v) { return {v.x, -v.y}; }
}  // namespace

void RectTransform::Sync() {
  const RectTransform* parent = ParentRect();
  SyncUnder(parent, parent ? parent->Size() : Vector2(0, 0));
}

void RectTransform::SyncUnder(const RectTransform* parent, const Vector2& parentSize) {
  // A canvas at the top is placed by the canvas itself.
  if (!parent && GetComponent<Canvas>()) return;
  const Vector3 local = transform().LocalPosition();
  const Vector2 current{local.x, local.y};
  // A position other than the one written last was set directly on the transform, and it wins: the
  // anchored position is worked back from it. With the last reference at (400, 300) and the
  // transform moved to (410, 280), it becomes (10, 20).
  if (current != lastWritten_) anchoredPosition_ = Flip(current - lastReference_);
  const Vector2 reference = AnchorReference(parent, parentSize);
  const Vector2 placed = reference + Flip(anchoredPosition_);
  // Written only when it moves: a still element keeps its change stamp, and
  // with it the world placements cached under it.
  if (placed != current) transform().SetLocalPosition({placed.x, placed.y, local.z});
  // Kept as a pair: the next call detects a direct move by the first and undoes the anchoring with
  // the second. A reference from another layout would shift the element.
  lastWritten_ = placed;
  lastReference_ = reference;
}

Vector2 RectTransform::AnchoredPosition() {
  Sync();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(const Vector2& v) {
  // Takes in a direct move of the transform first. Otherwise the second Sync would find that move,
  // work the anchored position back from it and lose v.
  Sync();
  anchoredPosition_ = v;
  Sync();
}

void RectTransform::SetAnchorMin(const Vector2& v) { SetAnchors(v, anchorMax_); }
void RectTransform::SetAnchorMax(const Vector2& v) { SetAnchors(anchorMin_, v); }

// The anchored position stays, so the element travels with its anchors. Moving both from (0, 0) to
// (1, 1) in an 800 by 600 parent carries it 800 right and 600 up.
void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
  Sync();
  anchorMin_ = min;
  anchorMax_ = max;
  Sync();
}

// With equal anchors the transform stays where it is and the rectangle shifts around it; with
// anchors apart the reference point moves as well.
void RectTransform::SetPivot(const Vector2& v) {
  Sync();
  pivot_ = v;
  Sync();
}

void RectTransform::Place(const Vector2& anchorMin, const Vector2& anchorMax, const Vector2& pivot,
                          const Vector2& anchoredPosition, const Vector2& sizeDelta) {
  // As in SetAnchoredPosition, a pending direct move must be absorbed before the new values go in.
  // All five are set before the second Sync, so no position is computed from a mix of old and new.
  Sync();
  anchorMin_ = anchorMin;
  anchorMax_ = anchorMax;
  pivot_ = pivot;
  sizeDelta_ = sizeDelta;
  anchoredPosition_ = anchoredPosition;
  Sync();
}

namespace {
// A world matrix takes in the ancestors' positions, but one Sync writes only its own element, so
// the rectangles above need theirs too.
void SyncChain(RectTransform& rect) {
  // Bring the chain up to date from the top down.
  RectTransform* chain[64];
  size_t n = 0;
  // Stops at the first ancestor without a rectangle, or once the 64 nearest are gathered.
  for (RectTransform* r = &rect; r && n < 64;) {
    chain[n++] = r;
    const Transform* parent = r->transform().Parent();
    r = parent ? parent->sceneObject().GetComponent<RectTransform>().Get() : nullptr;
  }
  while (n > 0) chain[--n]->Sync();
}
}  // namespace

Rect RectTransform::ScreenRect() {
  SyncChain(*this);
  const Rect local = LocalRect();
  const Matrix4 m = transform().LocalToWorldMatrix();
  // Starts inside out, so that the first corner sets both bounds. All four corners are needed
  // because under a rotation any of them can be the outermost.
  Rect out{{1e30f, 1e30f}, {-1e30f, -1e30f}};
  for (const Vector2& corner : {local.min, local.max, Vector2(local.min.x, local.max.y), Vector2(local.max.x, local.min.y)}) {
    const Vector4 w = m * Vector4(corner.x, corner.y, 0.0f, 1.0f);
    out.min = glm::min(out.min, Vector2(w.x, w.y));
    out.max = glm::max(out.max, Vector2(w.x, w.y));
  }
  return out;
}

Matrix4 RectTransform::DrawMatrix() {
  SyncChain(*this);
  const Matrix4 element = transform().LocalToWorldMatrix();
  const Canvas* canvas = GetComponentInParent<Canvas>(true).Get();
  if (!canvas || !canvas->IsWorld()) return element;
  // Laid out y down like a screen canvas; shown y up in the world.
  const Matrix4 placed = canvas->transform().LocalToWorldMatrix();
  // Read from the right: into the world, into the canvas's space, y mirrored there, and back out.
  // A point 50 down in the layout (y = 50) is drawn at y = -50 of the canvas, which is below its
  // origin in a world with y up.
  return placed * glm::scale(Matrix4(1.0f), Vector3(1, -1, 1)) * glm::inverse(placed) * element;
}

bool RectTransform::ContainsScreenPoint(const Vector2& screen) {
  const Matrix4 m = DrawMatrix();
  // For a screen canvas the pointer is a line along z through the screen point; a world canvas
  // replaces it with the camera's ray.
  Vector3 origin{screen.x, screen.y, -1.0f}, direction{0, 0, 1};
  const Canvas* canvas = GetComponentInParent<Canvas>(true).Get();
  if (canvas && canvas->IsWorld()) {
    const Camera* camera = CameraRegistry::Of(engine()).Main();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay(screen);
    origin = ray.origin;
    direction = ray.direction;
  }
  // Into the element's own space, then onto its plane.
  const Matrix4 inverse = glm::inverse(m);
  // The 1 lets the matrix's translation act on the point, the 0 keeps it off the direction. In the
  // element's space its plane is z = 0, which makes the crossing a single division.
  const Vector3 o = Vector3(inverse * Vector4(origin, 1.0f));
  const Vector3 d = Vector3(inverse * Vector4(direction, 0.0f));
  // The line runs along the plane, seen edge-on: there is no usable crossing, and the division
  // would blow up.
  if (std::abs(d.z) < 1e-9f) return false;
  const float t = -o.z / d.z;
  if (t < 0.0f && canvas && canvas->IsWorld()) return false;  // behind the camera
  const Vector3 p = o + d * t;
  return LocalRect().Contains({p.x, p.y});
}

// --- canvas --------------------------------------------------------------------------

void Canvas::Fit(int screenWidth, int screenHeight) {
  if (IsWorld()) return;
  const float w = static_cast<float>(std::max(screenWidth, 1));
  const float h = static_cast<float>(std::max(screenHeight, 1));
  // The two ratios are blended as logarithms, so that twice and half cancel out. With an 800 by
  // 600 reference, a 1600 by 300 screen and a match of 0.5, the logarithms 1 and -1 average to 0:
  // the scale is 1 and the size 1600 by 300. The lower limits of 1 keep log2 away from zero.
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float byWidth = std::log2(w / std::max(referenceResolution.x, 1.0f));
  const float byHeight = std::log2(h / std::max(referenceResolution.y, 1.0f));
  scale_ = std::exp2(byWidth + (byHeight - byWidth) * match);
  size_ = {w / scale_, h / scale_};
  // Set only what changed, so that a canvas fitted again to the same screen
  // keeps the world placements cached under it.
  Transform& t = transform();
  const Vector3 scale{scale_, scale_, 1};
  if (t.LocalPosition() != Vector3(0, 0, 0)) t.SetLocalPosition({0, 0, 0});
  if (t.LocalRotation() != math::Identity()) t.SetLocalRotation(math::Identity());
  if (t.LocalScale() != scale) t.SetLocalScale(scale);
  if (auto* rect = GetComponent<RectTransform>().Get()) {
    rect->SetPivot({0, 1});  // its top-left corner at the transform's origin
    rect->SetSizeDelta(size_);
  }
}

// For a fitted canvas this undoes the division in Fit and gives the screen's pixels.
Rect Canvas::ScreenArea() const { return {{0, 0}, size_ * scale_}; }

void Canvas::OnEnabled() { engine().Service<UISystem>().Register(*this); }
void Canvas::OnDisabled() { engine().Service<UISystem>().Unregister(*this); }

// --- image and button --------------------------------------------------------------

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

// y runs down, so min.y is the top edge. A height from 0 to 100 filled to 0.25 shows 75 to 100
// from the bottom, or 0 to 25 from the top. Other fill methods get the full rectangle back.
Rect Image::FilledRect(const Rect& full) const {
  Rect shown = full;
  const Vector2 size = full.Size();
  if (fillMethod == FillMethod::Horizontal) {
    if (fillOrigin == 1) shown.min.x = full.max.x - size.x * fillAmount_;
    else shown.max.x = full.min.x + size.x * fillAmount_;
  } else if (fillMethod == FillMethod::Vertical) {
    if (fillOrigin == 1) shown.max.y = full.min.y + size.y * fillAmount_;  // from the top
    else shown.min.y = full.max.y - size.y * fillAmount_;                  // from the bottom
  }
  return shown;
}

// Walks the border clockwise from the top centre and returns the number of points written, without
// the centre. A quarter of a square gives three: top centre, top right corner, middle of the right
// side. An empty fill gives one; a full one gives six, the last back at the start.
int Image::RadialFillOutline(const Rect& full, Vector2 (&points)[kMaxRadialPoints]) const {
  const Vector2 centre = full.Center(), half = full.Size() * 0.5f;
  const float start = -kPi / 2, end = start + 2 * kPi * fillAmount_;
  float angles[kMaxRadialPoints];
  int n = 0;
  angles[n++] = start;
  const Vector2 corners[4] = {{half.x, half.y}, {-half.x, half.y}, {-half.x, -half.y}, {half.x, -half.y}};
  for (const Vector2& k : corners) {
    // Brings each corner into the turn that begins at start. The top left one comes out of atan2
    // below -90 degrees and would otherwise sort before the start.
    float a = std::atan2(k.y, k.x);
    while (a <= start) a += 2 * kPi;
    if (a < end) angles[n++] = a;
  }
  angles[n++] = end;
  for (int i = 1; i < n; ++i)  // a handful of angles
    for (int j = i; j > 0 && angles[j] < angles[j - 1]; --j) std::swap(angles[j], angles[j - 1]);
  int written = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && !(angles[i] > angles[i - 1])) continue;  // a corner at the start or the end
    const Vector2 d{std::cos(angles[i]), std::sin(angles[i])};
    // Distance along the ray to the vertical and the horizontal sides; the nearer one is the
    // border. A ray parallel to a pair of sides gets a huge distance, so the other pair decides.
    const float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
    const float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
    points[written++] = centre + d * std::min(tx, ty);
  }
  return written;
}

Color Button::CurrentTint() const {
  // Disabled wins over pressed, also when a button is switched off during a press.
  if (!interactable_) return disabledTint;
  return pressedLook_ ? pressedTint : normalTint;
}

void Button::Click() {
  onClick.Raise();
  // A handler may change the list (or destroy the button); walk a copy.
  const auto listeners = listeners_;
  for (const auto& handler : listeners) {
    // Caught per handler, so that one failing does not keep the later ones from running.
    try {
      handler();
    } catch (const std::exception& e) {
      Log::Error("Exception in a click handler of " + Describe() + ": " + e.what());
    }
  }
}

// --- particle emitter ------------------------------------------------------------------

void UIParticleEmitter::Play() {
  auto* rect = GetComponent<RectTransform>().Get();
  const Vector2 start = rect ? rect->ScreenRect().Center() : Vector2(transform().Position());
  const Canvas* canvas = GetComponentInParent<Canvas>().Get();
  const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  Random& random = engine().random();
  // Playing again drops the particles still in flight. Each new one waits 0.03 longer than the one
  // before it, so the eleventh starts 0.3 after the first.
  particles_.clear();
  for (int i = 0; i < count; ++i) {
    const float angle = random.Range(0.0f, 2.0f * kPi);
    const float radius = scatterRadius * scale * random.Range(0.4f, 1.0f);
    particles_.push_back({start, start + Vector2(std::cos(angle), std::sin(angle)) * radius, 0.0f,
                          0.03f * static_cast<float>(i)});
  }
}

Vector2 UIParticleEmitter::PositionOf(const Particle& p) const {
  const float t = p.age - p.delay;
  if (t <= 0.0f) return p.start;
  if (t < scatterTime) {
    const float u = t / scatterTime;
    // Fast at first, then slowing: halfway through the time, three quarters of the way is done.
    return p.start + (p.spread - p.start) * (1.0f - (1.0f - u) * (1.0f - u));
  }
  // The target is looked up on each call, so the flight follows one that moves. Without a target
  // the end equals the spread point and the particle rests there. The squared u starts slowly: a
  // quarter of the way at half time.
  RectTransform* goal = target.Get();
  const Vector2 end = goal ? goal->ScreenRect().Center() : p.spread;
  const float u = std::min((t - scatterTime) / flightTime, 1.0f);
  return p.spread + (end - p.spread) * (u * u);
}

void UIParticleEmitter::OnFrame() {
  if (particles_.empty()) return;
  const float dt = engine().time().DeltaTime();
  for (auto& p : particles_) p.age += dt;
  const float done = scatterTime + flightTime;
  // Age counts from Play, delay included, so each particle gets its full scatter and flight time
  // however late it started.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [&](const Particle& p) { return p.age - p.delay >= done; }),
                   particles_.end());
}

// --- interface system -----------------------------------------------------------------

UISystem::UISystem(Engine& engine) : engine_(engine) {
  // Made before this service, so torn down after it.
  RenderRegistry::Of(engine).SetCanvasSource(this);
  Pointer::Of(engine).SetPressClaim([this](const Vector2& screen) {
    // The hit test needs canvases fitted to the current screen size, so layout comes before it.
    Layout(Screen::Of(engine_).Width(), Screen::Of(engine_).Height());
    return PointerDown(screen);
  });
  // Runs after the engine's own pointer step, which asks the claim above.
  pointerHook_ = engine.AddStageHook(FrameStage::Pointer, [this] { FollowPointer(); });
}

// The registry, the pointer and the stage hook all hold this object, so each has to let go of it
// here.
UISystem::~UISystem() {
  RenderRegistry::Of(engine_).SetCanvasSource(nullptr);
  engine_.RemoveStageHook(pointerHook_);
  Pointer::Of(engine_).SetPressClaim(nullptr);
}

void UISystem::FollowPointer() {
  // Set by PointerDown when an image was hit, with or without a button, and cleared by PointerUp.
  if (!pressClaimed_) return;
  const Pointer& pointer = Pointer::Of(engine_);
  Layout(Screen::Of(engine_).Width(), Screen::Of(engine_).Height());
  if (pointer.Held()) PointerHeld(pointer.Position());
  else PointerUp(pointer.Position());
}

void UISystem::Register(Canvas& canvas) {
  // A canvas already listed keeps its place, because registration order decides between equal sort
  // orders.
  for (auto& c : canvases_)
    if (c.Get() == &canvas) return;
  canvases_.emplace_back(&canvas);
}

void UISystem::Unregister(Canvas& canvas) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; }),
                  canvases_.end());
}

std::vector<Canvas*> UISystem::Canvases() const {
  std::vector<Canvas*> out;
  CollectCanvases(out);
  return out;
}

void UISystem::CollectCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  for (const auto& c : canvases_)
    if (Canvas* canvas = c.Get(); canvas && canvas->IsActiveAndEnabled()) out.push_back(canvas);
  // Insertion sort: stable, and no allocation for the few canvases there are.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j]->sortOrder < out[j - 1]->sortOrder; --j) std::swap(out[j], out[j - 1]);
}

void UISystem::CollectDrawn(std::vector<DrawnCanvas*>& out) {
  // Shares canvasScratch_ with Layout, which loops over it: nothing reached from that loop may
  // call back into either.
  CollectCanvases(canvasScratch_);
  out.assign(canvasScratch_.begin(), canvasScratch_.end());
}

namespace {
// Top down, each element handed its parent's rectangle and size rather than
// looking them up the chain again.
void SyncTree(SceneObject& o, const RectTransform* parent, const Vector2& parentSize) {
  if (!o.ActiveInHierarchy()) return;
  RectTransform* rect = o.GetComponent<RectTransform>().Get();
  if (rect) rect->SyncUnder(parent, parentSize);
  // An object without a rectangle hands its children no parent and a zero size, the same result
  // ParentRect gives them.
  const Vector2 size = rect ? rect->SizeUnder(parentSize) : Vector2(0, 0);
  for (Transform* child : o.transform().Children()) SyncTree(child->sceneObject(), rect, size);
}

// The images that take presses, in drawing order.
void CollectPressable(SceneObject& o, std::vector<Image*>& out) {
  if (!o.ActiveInHierarchy()) return;
  o.ForEachComponent<Image>([&](Image& image) {
    if (image.raycastTarget && image.IsActiveAndEnabled()) out.push_back(&image);
  });
  for (Transform* child : o.transform().Children()) CollectPressable(child->sceneObject(), out);
}
}  // namespace

void UISystem::Layout(int screenWidth, int screenHeight) {
  CollectCanvases(canvasScratch_);
  for (Canvas* canvas : canvasScratch_) {
    canvas->Fit(screenWidth, screenHeight);
    const Transform* above = canvas->transform().Parent();
    const RectTransform* parent = above ? above->sceneObject().GetComponent<RectTransform>().Get() : nullptr;
    SyncTree(canvas->sceneObject(), parent, parent ? parent->Size() : Vector2(0, 0));
  }
}

Image* UISystem::HitTest(const Vector2& screen) const {
  CollectCanvases(hitCanvases_);
  std::vector<Image*>& images = hitImages_;
  // Screen canvases are tried before world ones, whatever their sort order; within a pass the
  // highest sort order comes first.
  for (int pass = 0; pass < 2; ++pass) {
    const bool world = pass == 1;
    for (auto it = hitCanvases_.rbegin(); it != hitCanvases_.rend(); ++it) {
      if ((*it)->IsWorld() != world) continue;
      images.clear();
      CollectPressable((*it)->sceneObject(), images);
      // Later in the hierarchy is drawn on top, so it is hit first.
      for (auto img = images.rbegin(); img != images.rend(); ++img) {
        auto* rect = (*img)->GetComponent<RectTransform>().Get();
        if (rect && rect->ContainsScreenPoint(screen)) return *img;
      }
    }
  }
  return nullptr;
}

bool UISystem::PointerDown(const Vector2& screen) {
  pressedButton_.Reset();
  Image* hit = HitTest(screen);
  pressClaimed_ = hit != nullptr;
  if (!hit) return false;
  // The button may sit on the image or on an object above it. One that is not interactable is
  // remembered too, without the pressed look, since PointerUp asks again.
  if (Button* button = hit->GetComponentInParent<Button>().Get(); button && button->IsActiveAndEnabled()) {
    pressedButton_ = button;
    button->pressedLook_ = button->Interactable();
  }
  return true;
}

void UISystem::PointerHeld(const Vector2& screen) {
  Button* button = pressedButton_.Get();
  if (!button) return;
  auto* rect = button->GetComponent<RectTransform>().Get();
  // Sliding off the button takes the pressed look away, and sliding back restores it.
  button->pressedLook_ = button->Interactable() && rect && rect->ContainsScreenPoint(screen);
}

void UISystem::PointerUp(const Vector2& screen) {
  Button* button = pressedButton_.Get();
  // The press is settled before Click, the last step, because a handler may destroy the button or
  // run code that looks at this state.
  pressedButton_.Reset();
  pressClaimed_ = false;
  if (!button) return;
  button->pressedLook_ = false;
  auto* rect = button->GetComponent<RectTransform>().Get();
  const bool inside = rect && rect->ContainsScreenPoint(screen);
  if (inside && button->Interactable() && button->IsActiveAndEnabled()) button->Click();
}

}  // namespace engine
