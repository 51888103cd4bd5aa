#pragma once
// 3D physics: colliders (sphere, box, capsule; trigger or solid), the kinematic
// rigid body that gathers its children's contacts, the per-engine world that
// sends trigger enters and exits each frame, and ray casts.
//
// Contacts. In the physics stage of every frame, each pair of registered
// colliders that starts or stops overlapping, at least one of them a trigger,
// sends OnTriggerEntered / OnTriggerExited (with the other collider) to the
// active, enabled TriggerReceiver components of each collider's own object and of the nearest
// object at or above it that carries a RigidBody, once per object. Colliders
// under the same body (or on one object, without a body) never pair. Exits of
// a step are sent before its enters.
//
// A collider takes part while it is enabled on an active object. Disabling,
// deactivating or destroying it ends its contacts without any call. A pair
// found by a step is heard on both sides, whatever the first side's call does
// (a weapon that hides itself on a hit still leaves the enemy its enter).
// Enters come in the order of first touch along the step, then in the order
// the colliders were enabled in.
//
// Continuous colliders. A fast, small trigger (a thrown weapon) can pass
// through another collider between two steps. Switched to continuous, a
// collider counts with the whole of its path since the last step: passing
// through a collider within one step is an enter there, and the exit follows
// in the next step. Spheres are swept exactly; boxes and capsules are tested
// at poses no further apart than their thinnest half size. The path starts at
// the collider's pose in the last step it took part in, so a collider just
// enabled (a weapon leaving its pool) does not sweep from where it was before.
//
//   blade.AddComponent<engine::SphereCollider>(0.1f)->SetContinuous(true);

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/collision_layers.hpp"
#include "engine/collision_shapes.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics_counts.hpp"
#include "engine/transform.hpp"

namespace engine {

class Collider;

// A component that hears 3D trigger contacts derives from this as well:
//
//   class Gear : public engine::Component, public engine::TriggerReceiver {
//     void OnTriggerEntered(engine::Collider& other) override;
//   };
class TriggerReceiver {
 public:
  virtual ~TriggerReceiver() = default;
  virtual void OnTriggerEntered(Collider& /*other*/) {}
  virtual void OnTriggerExited(Collider& /*other*/) {}
};

class Engine;
class PhysicsWorld;

// Marks the object whose components hear the contacts of every collider at or
// below it. Bodies are kinematic: they go where their transform goes, and the
// physics never moves them.
class RigidBody : public Component {
 public:
  RigidBody() { receivesFrameCalls_ = false; }
  void OnEnabled() override;
  void OnDisabled() override;
};

class Collider : public Component {
 public:
  bool IsTrigger() const { return trigger_; }
  void SetTrigger(bool trigger) { trigger_ = trigger; }
  // Offset of the shape in the object's local space.
  const Vector3& Center() const { return center_; }
  void SetCenter(const Vector3& center) {
    center_ = center;
    ShapeChanged();
  }
  // Ray casts and pointer presses pass through a collider that is not a target.
  bool IsRaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target) { raycastTarget_ = target; }
  // Sweeps the shape from its last step's pose to this one (see above).
  bool IsContinuous() const { return continuous_; }
  void SetContinuous(bool continuous) { continuous_ = continuous; }
  // The collision layer, 0 to 31 (see collision_layers.hpp); 0 unless set.
  uint8_t Layer() const { return layer_; }
  void SetLayer(int layer) {
    layer_ = static_cast<uint8_t>(CollisionLayerFilter::Index(layer));
    ShapeChanged();
  }

  // The nearest RigidBody at or above this collider's object, if any.
  RigidBody* AttachedBody() const;
  // The shape in world space, from the transform as it stands now.
  collision::Shape3D WorldShape() const;
  virtual collision::Shape3D ShapeFrom(const Matrix4& localToWorld) const = 0;

  void OnEnabled() override;
  void OnDisabled() override;

  // The stamp of the last change to the shape's own settings (see Transform).
  uint64_t ChangeStamp() const { return changed_; }

 protected:
  Collider() { receivesFrameCalls_ = false; }
  void ShapeChanged() { changed_ = Transform::NextChangeStamp(); }

 private:
  friend class PhysicsWorld;
  bool trigger_ = false;
  bool raycastTarget_ = true;
  bool continuous_ = false;
  uint8_t layer_ = 0;
  Vector3 center_{0, 0, 0};
  uint32_t proxy_ = 0xffffffffu;
  uint64_t changed_ = 0;
};

// Radius scaled by the largest of the object's world scales.
class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f) : radius_(radius) {}
  float Radius() const { return radius_; }
  void SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
  }
  collision::Shape3D ShapeFrom(const Matrix4& localToWorld) const override;

 private:
  float radius_;
};

// A box of `size` (full edge lengths) in the object's local axes.
class BoxCollider : public Collider {
 public:
  explicit BoxCollider(const Vector3& size = Vector3(1.0f)) : size_(size) {}
  const Vector3& Size() const { return size_; }
  void SetSize(const Vector3& size) {
    size_ = size;
    ShapeChanged();
  }
  collision::Shape3D ShapeFrom(const Matrix4& localToWorld) const override;

 private:
  Vector3 size_;
};

// A capsule along one local axis; `height` is the full length, caps included.
class CapsuleCollider : public Collider {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Axis axis = Axis::Y)
      : radius_(radius), height_(height), axis_(axis) {}
  float Radius() const { return radius_; }
  void SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
  }
  float Height() const { return height_; }
  void SetHeight(float height) {
    height_ = height;
    ShapeChanged();
  }
  Axis Direction() const { return axis_; }
  void SetDirection(Axis axis) {
    axis_ = axis;
    ShapeChanged();
  }
  collision::Shape3D ShapeFrom(const Matrix4& localToWorld) const override;

 private:
  float radius_;
  float height_;
  Axis axis_;
};

struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;
};

// One per engine (PhysicsWorld::Of(engine)); its Step runs in the physics stage.
class PhysicsWorld {
 public:
  // Hooks itself into the engine's physics stage.
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  static PhysicsWorld& Of(Engine& engine);
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The nearest hit along the ray within maxDistance, against every registered
  // collider that is a ray-cast target, triggers included, at its current
  // placement. A ray that starts inside a collider does not hit that collider.
  // Equal distances go to the collider enabled first. It goes through the last
  // step's grid and changes nothing, so it may be called from anywhere,
  // contact calls included.
  bool Raycast(const Ray& ray, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity()) const;

  // Finds the pairs that started and stopped touching and sends the calls.
  void Step();

  // Which collision layers meet which; all of them meet unless set. A change
  // takes effect at the next step.
  CollisionLayerFilter& Layers();

  size_t ColliderCount() const;
  const PhysicsStepCounts& LastStepCounts() const;
  size_t ContactCount() const;
  // True while the two colliders are in contact (as of the last step).
  bool AreTouching(const Collider& a, const Collider& b) const;

 private:
  friend class Collider;
  void Add(Collider& collider);
  void Remove(Collider& collider);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Engine& engine_;
  int hookId_ = 0;
};

}  // namespace engine
