/*
 * Gives 2D colliders their shapes in the xy plane and runs them through the same scene template as
 * the 3D world, with its own receiver callbacks and frame stage. Colliders join and leave as they
 * are enabled and disabled, and proxy_ records whether they are in. Shapes come from the full 3D
 * matrix, flattened to a centre, a turn about z and two scales. OverlapCircle narrows the scene's
 * candidates with an exact test and sorts what is left.
 */
#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics2d.hpp"
#include "physics_scene.hpp"

namespace engine {

namespace {

Vector2 CenterOf(const Matrix4& m, const Vector2& offset) {
  return Vector2(m * Vector4(offset, 0.0f, 1.0f));
}

// Measures the column in 3D, so tilting an object out of the plane does not shrink its shape: an x
// column of (0.6, 0, 0.8) still counts as scale 1.
float ScaleOf(const Matrix4& m, int column) { return glm::length(Vector3(m[column])); }

}  // namespace

// This is the counter that 3D bodies advance too, so a change says that some body came or went,
// not which one or in which world.
void RigidBody2D::OnEnabled() { ++physics_detail::g_bodyClock; }
void RigidBody2D::OnDisabled() { ++physics_detail::g_bodyClock; }

RigidBody2D* Collider2D::AttachedBody() const {
  return sceneObject().GetComponentInParent<RigidBody2D>().Get();
}

collision::Shape2D Collider2D::WorldShape() const {
  return ShapeFrom(transform().LocalToWorldMatrix());
}

void Collider2D::OnEnabled() { PhysicsWorld2D::Of(engine()).Add(*this); }
void Collider2D::OnDisabled() { PhysicsWorld2D::Of(engine()).Remove(*this); }

collision::Shape2D CircleCollider2D::ShapeFrom(const Matrix4& m) const {
  // The z scale has no say; the larger of x and y keeps the circle round.
  const float scale = std::max(ScaleOf(m, 0), ScaleOf(m, 1));
  return collision::Shape2D::Circle(CenterOf(m, Offset()), std::abs(radius_) * scale);
}

collision::Shape2D BoxCollider2D::ShapeFrom(const Matrix4& m) const {
  // The turn about z is where the object's local x axis points in the plane.
  const float angle = std::atan2(m[0].y, m[0].x);
  // The y column gives only its length, not its direction, so a skewed matrix still yields a
  // right-angled box, unlike the 3D collider.
  const Vector2 scale(ScaleOf(m, 0), ScaleOf(m, 1));
  return collision::Shape2D::Box(CenterOf(m, Offset()), angle, glm::abs(size_) * 0.5f * scale);
}

struct PhysicsWorld2D::Impl {
  physics_detail::Scene<Collider2D, collision::Shape2D, RigidBody2D, TriggerReceiver2D> scene{
      &TriggerReceiver2D::OnTriggerEntered2D, &TriggerReceiver2D::OnTriggerExited2D, "OnTriggerEntered2D",
      "OnTriggerExited2D"};
};

PhysicsWorld2D::PhysicsWorld2D(Engine& engine) : impl_(std::make_unique<Impl>()), engine_(engine) {
  hookId_ = engine_.AddStageHook(FrameStage::Physics2D, [this] { Step(); });
}
PhysicsWorld2D::~PhysicsWorld2D() { engine_.RemoveStageHook(hookId_); }
PhysicsWorld2D& PhysicsWorld2D::Of(Engine& engine) { return engine.Service<PhysicsWorld2D>(); }

void PhysicsWorld2D::Add(Collider2D& collider) {
  // A collider holds one handle at a time; adding it twice would lose the first, and Remove could
  // then not give it back.
  if (collider.proxy_ != physics_detail::kNoProxy) return;
  collider.proxy_ = impl_->scene.Add(collider);
}

void PhysicsWorld2D::Remove(Collider2D& collider) {
  if (collider.proxy_ == physics_detail::kNoProxy) return;
  impl_->scene.Remove(collider.proxy_);
  collider.proxy_ = physics_detail::kNoProxy;
}

void PhysicsWorld2D::Step() { impl_->scene.Step(); }

CollisionLayerFilter& PhysicsWorld2D::Layers() { return impl_->scene.Layers(); }

const PhysicsStepCounts& PhysicsWorld2D::LastStepCounts() const { return impl_->scene.Counts(); }
size_t PhysicsWorld2D::ColliderCount() const { return impl_->scene.Live().size(); }
size_t PhysicsWorld2D::ContactCount() const { return impl_->scene.ContactCount(); }

bool PhysicsWorld2D::AreTouching(const Collider2D& a, const Collider2D& b) const {
  return impl_->scene.Touching(a.proxy_, b.proxy_);
}

std::vector<Collider2D*> PhysicsWorld2D::OverlapCircle(const Vector2& center, float radius) const {
  std::vector<Collider2D*> out;
  OverlapCircle(center, radius, out);
  return out;
}

// Replaces whatever out held, so a caller can pass the same vector again and again and reuse its
// storage. A negative radius counts as its absolute value.
void PhysicsWorld2D::OverlapCircle(const Vector2& center, float radius,
                                   std::vector<Collider2D*>& out) const {
  out.clear();
  const auto& scene = impl_->scene;
  const collision::Shape2D probe = collision::Shape2D::Circle(center, std::abs(radius));
  // The bounds only pick candidates: a shape near a corner of the circle's bounding box can miss
  // the circle itself, hence the exact test.
  scene.Query(collision::BoundsOf(probe), [&](uint32_t id, const collision::Shape2D& shape) {
    if (collision::Overlaps(probe, shape)) out.push_back(scene.ColliderOf(id));
  });
  // Sorting by sequence makes the result independent of the order in which the scene visits
  // shapes.
  std::sort(out.begin(), out.end(), [&](const Collider2D* a, const Collider2D* b) {
    return scene.SequenceOf(a->proxy_) < scene.SequenceOf(b->proxy_);
  });
}

}  // namespace engine
