#pragma once
// Placement of a scene object: local position, rotation and scale relative to
// its parent, and the world placement through the parent chain.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& sceneObject() const { return owner_; }

  const Vector3& LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    Changed();
  }
  const Quaternion& LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    localRotation_ = q;
    Changed();
  }
  const Vector3& LocalScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    Changed();
  }
  Vector3 LocalEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalEulerAngles(const Vector3& deg) { SetLocalRotation(math::Euler(deg)); }

  Vector3 Position() const;
  void SetPosition(const Vector3& p);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 EulerAngles() const { return math::EulerAngles(Rotation()); }
  void SetEulerAngles(const Vector3& deg) { SetRotation(math::Euler(deg)); }
  // World scale, ignoring any skew that rotated, non-uniformly scaled parents make.
  Vector3 LossyScale() const;

  Matrix4 LocalMatrix() const;
  Matrix4 LocalToWorldMatrix() const;
  Matrix4 WorldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const;

  Vector3 Forward() const { return Rotation() * math::Forward(); }
  Vector3 Up() const { return Rotation() * math::Up(); }
  Vector3 Right() const { return Rotation() * math::Right(); }

  // Turns by Euler angles about the local axes.
  void Rotate(const Vector3& eulerDeg) { SetLocalRotation(localRotation_ * math::Euler(eulerDeg)); }
  void Translate(const Vector3& world) { SetPosition(Position() + world); }

  Transform* Parent() const { return parent_; }
  Transform& Root();
  // Moves under `parent` (nullptr: to the top). With keepWorld the object stays
  // where it is in the world; without, its local values are kept.
  void SetParent(Transform* parent, bool keepWorld = true);
  bool IsChildOf(const Transform& ancestor) const;

  size_t ChildCount() const { return children_.size(); }
  Transform& Child(size_t index) const { return *children_[index]; }
  const std::vector<Transform*>& Children() const { return children_; }
  // Direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);

  // Change stamps, for caches of world placements (the physics keeps one per
  // collider). Every change of a transform's local values or parent takes a
  // new stamp from one clock per thread; WorldChangeStamp is the latest over
  // the chain to the root, so it moves whenever the world placement may have.
  uint64_t WorldChangeStamp() const;
  // The clock's last stamp: unchanged means no transform has changed since.
  static uint64_t ChangeClock() { return clock_; }
  static uint64_t NextChangeStamp() { return ++clock_; }
  // Moves on every change of any transform's parent.
  static uint64_t HierarchyClock() { return hierarchyClock_; }

 private:
  friend class SceneObject;
  friend class Engine;

  SceneObject& owner_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t changed_ = 0;
  // The last world matrix worked out and the chain's stamp it was worked out
  // at: the interface, the physics and the game ask for the same placements
  // many times a frame. Stamp 0 is a chain never changed, placed at the origin.
  mutable Matrix4 world_{1.0f};
  mutable uint64_t worldStamp_ = 0;
  // Its inverse likewise: every SetPosition of a child (a weapon's path, an
  // enemy's step) works the world point back into this one's space.
  mutable Matrix4 inverseWorld_{1.0f};
  mutable uint64_t inverseStamp_ = 0;
  inline static thread_local uint64_t clock_ = 0;
  inline static thread_local uint64_t hierarchyClock_ = 0;

  void Changed() { changed_ = ++clock_; }
};

}  // namespace engine
