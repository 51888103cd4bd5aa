#pragma once
// A scene object: name, tag, active flag, a transform and components.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/ref.hpp"
#include "engine/transform.hpp"

namespace engine {

class SceneObject : public Object {
 public:
  SceneObject(Engine& engine, std::string name);
  ~SceneObject() override;

  Engine& engine() const { return engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Activating runs OnCreated (first time) and OnEnabled for the subtree's
  // components; deactivating runs OnDisabled and ends their routines.
  void SetActive(bool active);

  // True once Destroy has been asked for this object or an ancestor.
  bool IsDestroyPending() const { return destroyPending_; }
  bool SurvivesSceneLoad() const { return survivesLoad_; }

  // Adds and wakes a component (OnCreated and OnEnabled now, or at the end of
  // the template or scene build under way). The result is a reference that
  // reads empty once the component is destroyed:
  //
  //   auto body = o.AddComponent<Rigidbody2D>();
  //   body->freezeRotation = true;
  //   engine::Ref<Health> health_ = o.AddComponent<Health>(10);  // to keep
  template <typename T, typename... Args>
  Ref<T> AddComponent(Args&&... args);

  // Lookups hand out references that read empty once their component is destroyed.
  template <typename T>
  Ref<T> GetComponent() const;
  template <typename T>
  std::vector<Ref<T>> GetComponents() const;
  // This object first, then its ancestors.
  template <typename T>
  Ref<T> GetComponentInParent(bool includeInactive = false) const;
  // This object first, then its descendants depth first.
  template <typename T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // "object 'name'", for log lines.
  std::string Describe() const override { return "object '" + name_ + "'"; }

 private:
  friend class Engine;
  friend class Transform;

  template <typename T>
  static T* FirstOf(const SceneObject& o) {
    for (const auto& c : o.components_)
      if (!c->destroyed_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  static T* FirstInChildren(const SceneObject& o, bool includeInactive);
  template <typename T>
  static void CollectInChildren(const SceneObject& o, bool includeInactive,
                                std::vector<Ref<T>>& out);

  void Attach(std::unique_ptr<Component> component);

  Engine& engine_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;    // asked for this object or an ancestor
  bool destroyRequested_ = false;  // asked for this object itself
  bool survivesLoad_ = false;
  size_t registryIndex_ = 0;  // position in the engine's object list
  std::vector<std::unique_ptr<Component>> components_;
};

template <typename T, typename... Args>
Ref<T> SceneObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  Ref<T> ref(owned.get());
  Attach(std::move(owned));
  return ref;
}

template <typename T>
Ref<T> SceneObject::GetComponent() const {
  return FirstOf<T>(*this);
}

template <typename T>
std::vector<Ref<T>> SceneObject::GetComponents() const {
  std::vector<Ref<T>> out;
  for (const auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.emplace_back(t);
  return out;
}

template <typename T>
Ref<T> SceneObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = &transform_; t; t = t->parent_) {
    const SceneObject& o = t->sceneObject();
    if (!includeInactive && !o.activeInHierarchy_) continue;
    if (T* found = FirstOf<T>(o)) return found;
  }
  return nullptr;
}

template <typename T>
T* SceneObject::FirstInChildren(const SceneObject& o, bool includeInactive) {
  if (!includeInactive && !o.activeInHierarchy_) return nullptr;
  if (T* found = FirstOf<T>(o)) return found;
  for (const Transform* child : o.transform_.children_)
    if (T* found = FirstInChildren<T>(child->sceneObject(), includeInactive)) return found;
  return nullptr;
}

template <typename T>
Ref<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
  return FirstInChildren<T>(*this, includeInactive);
}

template <typename T>
void SceneObject::CollectInChildren(const SceneObject& o, bool includeInactive,
                                    std::vector<Ref<T>>& out) {
  if (!includeInactive && !o.activeInHierarchy_) return;
  for (const auto& c : o.components_)
    if (!c->destroyed_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.emplace_back(t);
  for (const Transform* child : o.transform_.children_)
    CollectInChildren<T>(child->sceneObject(), includeInactive, out);
}

template <typename T>
std::vector<Ref<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<Ref<T>> out;
  CollectInChildren<T>(*this, includeInactive, out);
  return out;
}

// Component conveniences that forward to the object.
template <typename T>
Ref<T> Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <typename T>
Ref<T> Component::GetComponentInParent(bool includeInactive) const {
  return object_->GetComponentInParent<T>(includeInactive);
}
template <typename T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
  return object_->GetComponentInChildren<T>(includeInactive);
}

}  // namespace engine
