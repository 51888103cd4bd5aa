/*
 * Connects a scene object to its engine: activity changes and newly attached components are stored
 * here first, then announced to the engine.
 */
#include "engine/scene_object.hpp"

#include "engine/engine.hpp"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(engine), transform_(*this), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  engine_.HierarchyActiveChanged(*this);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  // Taken before the move below, which leaves `component` null.
  Component& c = *component;
  c.object_ = this;
  components_.push_back(std::move(component));
  ComponentsChanged();
  engine_.OnAttached(c);
}

}  // namespace engine
