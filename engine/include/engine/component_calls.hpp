#pragma once
// Delivering an engine call to the components of one object, the way the
// engine's own lifecycle calls go: only to active, enabled components, and an
// exception ends only the call that threw it (logged with the component's name).

#include <exception>
#include <string>

#include "engine/log.hpp"
#include "engine/scene_object.hpp"

namespace engine {

// One call to one component, an exception logged with the component's name.
template <typename Call>
void CallLogged(Component& c, const char* what, Call&& call) {
  try {
    call(c);
  } catch (const std::exception& e) {
    Log::Error(std::string("Exception in ") + what + " of " + c.Describe() + ": " + e.what());
  } catch (...) {
    Log::Error(std::string("Exception in ") + what + " of " + c.Describe() + ": unknown exception");
  }
}

template <typename Call>
void CallOnComponents(SceneObject& object, const char* what, Call&& call) {
  // By index: a handler may add components to the object while we walk it.
  const auto& components = object.Components();
  for (size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i].get();
    if (!c->IsActiveAndEnabled()) continue;
    CallLogged(*c, what, call);
  }
}

}  // namespace engine
