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

  // Calls f(T&) (or f(T&, Component&), for a T that is an interface) for each
  // component of this object that is a T and not destroyed, in the order they
  // were added; through the same remembered lookup as GetComponent.
  template <typename T, typename F>
  void ForEachComponent(F&& f) const;

  // "object 'name'", for log lines.
  std::string Describe() const override { return "object '" + name_ + "'"; }

 private:
  friend class Engine;
  friend class Transform;

  // Typed lookups are remembered: the first lookup of a type on an object
  // finds its components of that type once (a cast per component), and later
  // ones read what it found, until a component is added or removed. The lists
  // keep their storage, so steady play looks components up without a cast or
  // an allocation.
  struct TypedLookup {
    const void* type;
    uint32_t first, count;  // in lookupHits_
  };
  struct LookupHit {
    Component* component;
    void* typed;  // the same component as a T
  };
  template <typename T>
  static const void* TypeKey() {
    static const char key = 0;
    return &key;
  }
  void ComponentsChanged() const {
    lookups_.clear();
    lookupHits_.clear();
    ++lookupsMade_;
  }
  template <typename T>
  const TypedLookup& LookUp() const {
    const void* key = TypeKey<T>();
    for (const TypedLookup& l : lookups_)
      if (l.type == key) return l;
    TypedLookup found{key, static_cast<uint32_t>(lookupHits_.size()), 0};
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) {
        lookupHits_.push_back({c.get(), static_cast<void*>(t)});
        ++found.count;
      }
    lookups_.push_back(found);
    return lookups_.back();
  }
  template <typename T>
  static T* FirstOf(const SceneObject& o) {
    const TypedLookup& l = o.LookUp<T>();
    for (uint32_t i = l.first; i < l.first + l.count; ++i)
      if (!o.lookupHits_[i].component->destroyed_) return static_cast<T*>(o.lookupHits_[i].typed);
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
  mutable std::vector<TypedLookup> lookups_;
  mutable std::vector<LookupHit> lookupHits_;
  mutable uint64_t lookupsMade_ = 0;  // moves when the lists are cleared
};

template <typename T, typename F>
void SceneObject::ForEachComponent(F&& f) const {
  const TypedLookup l = LookUp<T>();  // a copy: f may add or remove components, which clears the lists
  const uint64_t made = lookupsMade_;
  for (uint32_t i = 0; i < l.count; ++i) {
    if (lookupsMade_ != made) return;
    const LookupHit hit = lookupHits_[l.first + i];
    if (hit.component->destroyed_) continue;
    if constexpr (std::is_invocable_v<F&, T&, Component&>) {
      f(*static_cast<T*>(hit.typed), *hit.component);
    } else {
      f(*static_cast<T*>(hit.typed));
    }
  }
}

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
  ForEachComponent<T>([&](T& t) { out.emplace_back(&t); });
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
  o.ForEachComponent<T>([&](T& t) { out.emplace_back(&t); });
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
