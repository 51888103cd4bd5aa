/*
 * The component's side of the engine: most calls pass through the owning object to the engine,
 * whose Refresh and routine scheduler do the work.
 */
#include "engine/component.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/engine.hpp"
#include "engine/scene_object.hpp"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }
const std::string& Component::Name() const { return object_->Name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is kept even when Refresh is skipped. Before creation Refresh changes nothing, and
  // the engine reads the flag once OnCreated has run.
  if (object_ && !destroyed_) object_->engine().Refresh(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return engine().routines().Start(this, std::move(routine), RoutineKind::Routine);
}

void Component::StopRoutine(const RoutineHandle& handle) { engine().routines().Stop(handle); }

void Component::StopAllRoutines() {
  // Only this kind stops: calls made with CallAfter stay pending until CancelDelayedCalls.
  engine().routines().StopOwnedOfKind(this, RoutineKind::Routine);
}

RoutineHandle Component::CallAfter(float seconds, std::function<void()> call) {
  return engine().routines().CallAfter(this, seconds, std::move(call));
}

void Component::CancelDelayedCalls() {
  engine().routines().StopOwnedOfKind(this, RoutineKind::DelayedCall);
}

std::string Component::Describe() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
  // the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string type = status == 0 && demangled ? demangled.get() : mangled;
  return type + " on '" + (object_ ? object_->Name() : std::string("?")) + "'";
}

}  // namespace engine
