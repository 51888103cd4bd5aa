/*
 * Keeps a placement as local position, rotation and scale under an optional parent, and works out
 * world values by walking up the parent chain. World matrices and their inverses are cached with a
 * stamp; the setters here call Changed(), and a reader compares its cached stamp with the newest
 * one on its chain. A moved ancestor thus outdates its descendants without visiting them.
 * SetParent keeps the parent link and the parent's child list in step, then informs the engine.
 */
#include "engine/transform.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace engine {

Matrix4 Transform::LocalMatrix() const {
  Matrix4 m = glm::mat4_cast(localRotation_);
  // Scaling the rotation's columns gives translation * rotation * scale: a point is scaled first,
  // then turned, then moved.
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = Vector4(localPosition_, 1.0f);
  return m;
}

Matrix4 Transform::LocalToWorldMatrix() const {
  const uint64_t stamp = WorldChangeStamp();
  if (stamp == worldStamp_) return world_;
  // From the parent's own (cached) placement: the children of one moving
  // object share the walk up its chain.
  world_ = parent_ ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
  worldStamp_ = stamp;
  return world_;
}

Matrix4 Transform::WorldToLocalMatrix() const {
  const uint64_t stamp = WorldChangeStamp();
  if (stamp == inverseStamp_) return inverseWorld_;
  inverseWorld_ = glm::inverse(LocalToWorldMatrix());
  inverseStamp_ = stamp;
  return inverseWorld_;
}

Vector3 Transform::Position() const {
  // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
  if (!parent_) return localPosition_;
  return Vector3(parent_->LocalToWorldMatrix() * Vector4(localPosition_, 1.0f));
}

void Transform::SetPosition(const Vector3& p) {
  Changed();
  if (!parent_) {
    localPosition_ = p;
    return;
  }
  localPosition_ = Vector3(parent_->WorldToLocalMatrix() * Vector4(p, 1.0f));
}

Quaternion Transform::Rotation() const {
  Quaternion q = localRotation_;
  // Each ancestor multiplies from the left, giving root * ... * parent * local; quaternion order
  // matters.
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

void Transform::SetRotation(const Quaternion& q) {
  Changed();
  if (!parent_) {
    localRotation_ = q;
    return;
  }
  // With the parent turned 90 degrees and 120 wanted about the same axis, the local turn is 30.
  // Normalizing keeps rounding errors from building up.
  localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * q);
}

uint64_t Transform::WorldChangeStamp() const {
  uint64_t latest = changed_;
  // If this object has stamp 5 and its parent 9, the result is 9, so a matrix cached at 5 is
  // rebuilt.
  for (const Transform* p = parent_; p; p = p->parent_) latest = std::max(latest, p->changed_);
  return latest;
}

Vector3 Transform::LossyScale() const {
  Vector3 s = localScale_;
  // A plain product per axis that ignores rotations between levels, so it is only approximate for
  // a turned object under an unevenly scaled parent.
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Vector3(LocalToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  return Vector3(WorldToLocalMatrix() * Vector4(world, 1.0f));
}

// Rotation only: position and scale play no part, so the vector keeps its length.
Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Refuse cycles: an object cannot go under itself or its own descendant.
  if (parent && parent->IsChildOf(*this)) return;

  Vector3 worldPos;
  Quaternion worldRot;
  Vector3 worldScale;
  // World values must be read while the old parent is still linked.
  if (keepWorld) {
    worldPos = Position();
    worldRot = Rotation();
    worldScale = LossyScale();
  }
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  Changed();
  ++hierarchyClock_;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's scale is
    // 0 takes the world scale as it is, avoiding a division by zero.
    const Vector3 parentScale = parent_ ? parent_->LossyScale() : Vector3(1.0f);
    localScale_ = Vector3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                          parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                          parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
    Changed();
  }
  owner_.engine().DestroyMarkChanged(owner_);
  owner_.engine().HierarchyActiveChanged(owner_);
}

Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->owner_.Name() == head) {
      if (slash == std::string_view::npos) return child;
      // For "a/b", a child "a" without a "b" does not end the search; a later sibling also named
      // "a" is tried.
      if (Transform* deeper = child->Find(path.substr(slash + 1))) return deeper;
    }
  }
  return nullptr;
}

size_t Transform::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts the list without this object. With three children and index 9, two remain
  // after the removal, so it goes in at 2, the end.
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}

}  // namespace engine
