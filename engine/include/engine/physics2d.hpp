#pragma once
// 2D physics in the world's x-y plane: circle and box colliders (trigger or
// solid), the kinematic 2D rigid body, the per-engine world that sends the 2D
// trigger calls, and the circle overlap query.
//
// Contacts follow the same rule as in 3D (see physics.hpp), with
// OnTriggerEntered2D / OnTriggerExited2D: sent to the TriggerReceiver2D components
// of each collider's own object and
// to the nearest object at or above it carrying a RigidBody2D, once per object.
// A box turns with its object's rotation about z; z positions are ignored.
// Continuous colliders sweep their path since the last step as in 3D (circles
// exactly, boxes at poses along the way); a thrown weapon switches it on:
//
//   blade.AddComponent<engine::CircleCollider2D>(0.2f)->SetContinuous(true);

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collision_layers.hpp"
#include "engine/collision_shapes.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics_counts.hpp"
#include "engine/transform.hpp"

namespace engine {

class PhysicsWorld2D;
class Collider2D;

// A component that hears 2D trigger contacts derives from this as well.
class TriggerReceiver2D {
 public:
  virtual ~TriggerReceiver2D() = default;
  virtual void OnTriggerEntered2D(Collider2D& /*other*/) {}
  virtual void OnTriggerExited2D(Collider2D& /*other*/) {}
};

// Marks the object that hears the 2D contacts of the colliders at or below it.
// The body is kinematic: it goes where its transform goes. Its rotation can be
// frozen, as the battlefield's soldiers have it; the physics itself never
// turns a body, so the flag is kept for the content that sets it.
class RigidBody2D : public Component {
 public:
  RigidBody2D() { receivesFrameCalls_ = false; }
  void OnEnabled() override;
  void OnDisabled() override;
  bool FreezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze) { freezeRotation_ = freeze; }

 private:
  bool freezeRotation_ = true;
};

class Collider2D : public Component {
 public:
  bool IsTrigger() const { return trigger_; }
  void SetTrigger(bool trigger) { trigger_ = trigger; }
  // Offset of the shape in the object's local x-y plane.
  const Vector2& Offset() const { return offset_; }
  void SetOffset(const Vector2& offset) {
    offset_ = offset;
    ShapeChanged();
  }
  // Sweeps the shape from its last step's pose to this one (see above).
  bool IsContinuous() const { return continuous_; }
  void SetContinuous(bool continuous) { continuous_ = continuous; }
  // The collision layer, 0 to 31 (see collision_layers.hpp); 0 unless set.
  uint8_t Layer() const { return layer_; }
  void SetLayer(int layer) {
    layer_ = static_cast<uint8_t>(CollisionLayerFilter::Index(layer));
    ShapeChanged();
  }

  RigidBody2D* AttachedBody() const;
  collision::Shape2D WorldShape() const;
  virtual collision::Shape2D ShapeFrom(const Matrix4& localToWorld) const = 0;

  void OnEnabled() override;
  void OnDisabled() override;

  // The stamp of the last change to the shape's own settings (see Transform).
  uint64_t ChangeStamp() const { return changed_; }

 protected:
  Collider2D() { receivesFrameCalls_ = false; }
  void ShapeChanged() { changed_ = Transform::NextChangeStamp(); }

 private:
  friend class PhysicsWorld2D;
  bool trigger_ = false;
  bool continuous_ = false;
  uint8_t layer_ = 0;
  Vector2 offset_{0, 0};
  uint32_t proxy_ = 0xffffffffu;
  uint64_t changed_ = 0;
};

// Radius scaled by the larger of the object's x and y world scales.
class CircleCollider2D : public Collider2D {
 public:
  explicit CircleCollider2D(float radius = 0.5f) : radius_(radius) {}
  float Radius() const { return radius_; }
  void SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
  }
  collision::Shape2D ShapeFrom(const Matrix4& localToWorld) const override;

 private:
  float radius_;
};

class BoxCollider2D : public Collider2D {
 public:
  explicit BoxCollider2D(const Vector2& size = Vector2(1.0f)) : size_(size) {}
  const Vector2& Size() const { return size_; }
  void SetSize(const Vector2& size) {
    size_ = size;
    ShapeChanged();
  }
  collision::Shape2D ShapeFrom(const Matrix4& localToWorld) const override;

 private:
  Vector2 size_;
};

// One per engine (PhysicsWorld2D::Of(engine)); its Step runs in the physics
// stage, after 3D.
class PhysicsWorld2D {
 public:
  // Hooks itself into the engine's 2D physics stage.
  explicit PhysicsWorld2D(Engine& engine);
  ~PhysicsWorld2D();
  static PhysicsWorld2D& Of(Engine& engine);
  PhysicsWorld2D(const PhysicsWorld2D&) = delete;
  PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

  // Every registered collider (enabled, on an active object; triggers
  // included) that overlaps the circle at its current placement, touching
  // included. Order: the order in which the colliders were last enabled,
  // earliest first, so the same scene always answers in the same order. It
  // goes through the last step's grid and changes nothing; the form that
  // fills `out` allocates nothing once `out` has grown to its size.
  std::vector<Collider2D*> OverlapCircle(const Vector2& center, float radius) const;
  void OverlapCircle(const Vector2& center, float radius, std::vector<Collider2D*>& out) const;

  void Step();

  // Which collision layers meet which; all of them meet unless set. A change
  // takes effect at the next step.
  CollisionLayerFilter& Layers();

  size_t ColliderCount() const;
  const PhysicsStepCounts& LastStepCounts() const;
  size_t ContactCount() const;
  bool AreTouching(const Collider2D& a, const Collider2D& b) const;

 private:
  friend class Collider2D;
  void Add(Collider2D& collider);
  void Remove(Collider2D& collider);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Engine& engine_;
  int hookId_ = 0;
};

}  // namespace engine
