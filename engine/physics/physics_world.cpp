/*
 * Turns 3D colliders into world-space shapes and passes the colliders to a shared scene template,
 * which steps them, tracks contacts and finds candidates for queries. An enabled collider adds
 * itself to its engine's world and keeps the handle it gets in proxy_; disabling gives the handle
 * back. The world hooks Step into the engine's Physics stage for as long as it lives. Raycast
 * takes candidates from the scene and makes the exact test itself.
 */
#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics.hpp"
#include "physics_scene.hpp"

namespace engine {

namespace {

// Columns of a local-to-world matrix: unit axes and the scale along each.
struct Frame {
  Vector3 origin;
  Vector3 axes[3];
  Vector3 scale;
};

// Splits each column into a length and a direction: (0, 2, 0) gives scale 2 and axis (0, 1, 0).
// Lengths have no sign, so mirroring shows in the axes and not in the scale.
Frame FrameOf(const Matrix4& m) {
  Frame f;
  f.origin = Vector3(m[3]);
  for (int i = 0; i < 3; ++i) {
    const Vector3 column(m[i]);
    const float length = glm::length(column);
    f.scale[i] = length;
    Vector3 unit(0.0f);
    unit[i] = 1.0f;
    // A column scaled to nothing has no direction, and dividing by its length would give NaN, so
    // the matching unit axis stands in.
    f.axes[i] = length > 1e-12f ? column / length : unit;
  }
  return f;
}

}  // namespace

// --- colliders ------------------------------------------------------------------

// The worlds keep the body above each collider; a body coming or going tells them.
void RigidBody::OnEnabled() { ++physics_detail::g_bodyClock; }
void RigidBody::OnDisabled() { ++physics_detail::g_bodyClock; }

RigidBody* Collider::AttachedBody() const { return sceneObject().GetComponentInParent<RigidBody>().Get(); }

collision::Shape3D Collider::WorldShape() const { return ShapeFrom(transform().LocalToWorldMatrix()); }

void Collider::OnEnabled() { PhysicsWorld::Of(engine()).Add(*this); }
void Collider::OnDisabled() { PhysicsWorld::Of(engine()).Remove(*this); }

collision::Shape3D SphereCollider::ShapeFrom(const Matrix4& m) const {
  const Frame f = FrameOf(m);
  // A sphere cannot stretch, so the largest scale wins: radius 0.5 under scale (1, 3, 2) becomes
  // 1.5.
  const float scale = std::max({f.scale.x, f.scale.y, f.scale.z});
  return collision::Sphere{Vector3(m * Vector4(Center(), 1.0f)), std::abs(radius_) * scale};
}

collision::Shape3D BoxCollider::ShapeFrom(const Matrix4& m) const {
  const Frame f = FrameOf(m);
  // Under a turned, unevenly scaled parent the columns are not at right angles:
  // the box keeps that slanted shape.
  return collision::Box::Make(Vector3(m * Vector4(Center(), 1.0f)), f.axes,
                              glm::abs(size_) * 0.5f * f.scale);
}

// The height includes both round ends, so the radius comes off half of it: height 2 and radius
// 0.5, unscaled, give a half segment of 0.5. Where the radius exceeds half the height, the segment
// shrinks to a point.
collision::Shape3D CapsuleCollider::ShapeFrom(const Matrix4& m) const {
  const Frame f = FrameOf(m);
  const int axis = static_cast<int>(axis_);
  // The modulo picks the two axes across the capsule: for axis 1 these are 2 and 0.
  const float sideScale = std::max(f.scale[(axis + 1) % 3], f.scale[(axis + 2) % 3]);
  const float radius = std::abs(radius_) * sideScale;
  const float half = std::max(std::abs(height_) * 0.5f * f.scale[axis] - radius, 0.0f);
  const Vector3 c(m * Vector4(Center(), 1.0f));
  return collision::Capsule{c - f.axes[axis] * half, c + f.axes[axis] * half, radius};
}

// --- world ----------------------------------------------------------------------

struct PhysicsWorld::Impl {
  physics_detail::Scene<Collider, collision::Shape3D, RigidBody, TriggerReceiver> scene{
      &TriggerReceiver::OnTriggerEntered, &TriggerReceiver::OnTriggerExited, "OnTriggerEntered",
      "OnTriggerExited"};
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
  // The hook captures this, so the destructor has to remove it before the world is gone.
  hookId_ = engine_.AddStageHook(FrameStage::Physics, [this] { Step(); });
}
PhysicsWorld::~PhysicsWorld() { engine_.RemoveStageHook(hookId_); }
PhysicsWorld& PhysicsWorld::Of(Engine& engine) { return engine.Service<PhysicsWorld>(); }

void PhysicsWorld::Add(Collider& collider) {
  if (collider.proxy_ != physics_detail::kNoProxy) return;
  collider.proxy_ = impl_->scene.Add(collider);
}

void PhysicsWorld::Remove(Collider& collider) {
  if (collider.proxy_ == physics_detail::kNoProxy) return;
  impl_->scene.Remove(collider.proxy_);
  // Clearing the handle lets a later Add register the collider again and makes a second Remove do
  // nothing.
  collider.proxy_ = physics_detail::kNoProxy;
}

void PhysicsWorld::Step() { impl_->scene.Step(); }

CollisionLayerFilter& PhysicsWorld::Layers() { return impl_->scene.Layers(); }

const PhysicsStepCounts& PhysicsWorld::LastStepCounts() const { return impl_->scene.Counts(); }
size_t PhysicsWorld::ColliderCount() const { return impl_->scene.Live().size(); }
size_t PhysicsWorld::ContactCount() const { return impl_->scene.ContactCount(); }

bool PhysicsWorld::AreTouching(const Collider& a, const Collider& b) const {
  return impl_->scene.Touching(a.proxy_, b.proxy_);
}

bool PhysicsWorld::Raycast(const Ray& rayIn, RaycastHit& hit, float maxDistance) const {
  Ray ray = rayIn;
  const float length = glm::length(ray.direction);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  ray.direction /= length;
  const auto& scene = impl_->scene;
  bool found = false;
  uint64_t bestSequence = 0;
  float best = maxDistance;
  scene.QueryRay(ray, maxDistance, [&](uint32_t id, const collision::Shape3D& shape) {
    Collider* c = scene.ColliderOf(id);
    collision::RayContact contact;
    if (!c->IsRaycastTarget() || !collision::Raycast(shape, ray, best, contact)) return best;
    // Equal distances go to the collider enabled first, whatever the visiting order.
    const uint64_t sequence = scene.SequenceOf(id);
    // With two hits at distance 5, sequence 3 beats sequence 7 in either visiting order. The found
    // test matters for a first hit exactly at maxDistance: best already equals it and bestSequence
    // is still 0, so the hit would otherwise be dropped.
    if (found && contact.distance == best && sequence > bestSequence) return best;
    found = true;
    best = contact.distance;
    bestSequence = sequence;
    hit.point = contact.point;
    hit.normal = contact.normal;
    hit.distance = contact.distance;
    hit.collider = c;
    return best;
  });
  return found;
}

}  // namespace engine
