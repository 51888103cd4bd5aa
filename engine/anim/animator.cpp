/*
 * Keeps named boolean and trigger parameters that animation code sets and reads. AddBool and
 * AddTrigger both go through Declare, and the accessors by name go through Find, which matches
 * name and kind together and logs a warning on a miss. After a miss the setters do nothing and the
 * getters give false. A set trigger stays set until ResetTrigger or ConsumeTrigger clears it.
 */
#include "engine/animator.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/log.hpp"

namespace engine {

void Animator::Declare(std::string name, ParameterKind kind, bool value) {
  for (Parameter& p : parameters_)
    if (p.name == name) {
      // Declaring a name again overwrites its slot, kind included, so names stay unique and an id
      // already handed out for it still points at it.
      p = {std::move(name), kind, value};
      return;
    }
  parameters_.push_back({std::move(name), kind, value});
}

void Animator::AddBool(std::string name, bool initial) {
  Declare(std::move(name), ParameterKind::Bool, initial);
}

void Animator::AddTrigger(std::string name) {
  Declare(std::move(name), ParameterKind::Trigger, false);
}

bool Animator::HasParameter(std::string_view name) const {
  return std::any_of(parameters_.begin(), parameters_.end(),
                     [&](const Parameter& p) { return p.name == name; });
}

const Animator::Parameter* Animator::Find(std::string_view name, ParameterKind kind,
                                          const char* use) const {
  for (const Parameter& p : parameters_)
    if (p.name == name && p.kind == kind) return &p;
  // Also reached when the name exists with the other kind, as when SetBool is given the name of a
  // trigger.
  WarnMissing(name, kind, use);
  return nullptr;
}

void Animator::WarnMissing(std::string_view name, ParameterKind kind, const char* use) const {
  Log::Warning(std::string(use) + ": " + Describe() + " has no " +
               (kind == ParameterKind::Bool ? "boolean" : "trigger") + " parameter '" +
               std::string(name) + "'");
}

Animator::ParameterId Animator::Id(std::string_view name) const {
  // The id is a position in parameters_, so it holds only while entries keep their places, as they
  // do in Declare.
  for (size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return {static_cast<int32_t>(i)};
  return {};
}

void Animator::WarnAt(ParameterId id, ParameterKind kind, const char* use) const {
  if (id.index >= 0 && static_cast<size_t>(id.index) < parameters_.size())
    WarnMissing(parameters_[static_cast<size_t>(id.index)].name, kind, use);
  else
    Log::Warning(std::string(use) + ": " + Describe() + " has no parameter of id " + std::to_string(id.index));
}

Animator::Parameter* Animator::Find(std::string_view name, ParameterKind kind, const char* use) {
  // Shares the const lookup; dropping const again is allowed because this overload runs on a
  // non-const animator.
  return const_cast<Parameter*>(std::as_const(*this).Find(name, kind, use));
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Parameter* p = Find(name, ParameterKind::Bool, "SetBool")) p->value = value;
}

bool Animator::GetBool(std::string_view name) const {
  const Parameter* p = Find(name, ParameterKind::Bool, "GetBool");
  return p && p->value;
}

void Animator::SetTrigger(std::string_view name) {
  if (Parameter* p = Find(name, ParameterKind::Trigger, "SetTrigger")) p->value = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (Parameter* p = Find(name, ParameterKind::Trigger, "ResetTrigger")) p->value = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const Parameter* p = Find(name, ParameterKind::Trigger, "IsTriggerSet");
  return p && p->value;
}

bool Animator::ConsumeTrigger(std::string_view name) {
  Parameter* p = Find(name, ParameterKind::Trigger, "ConsumeTrigger");
  if (!p) return false;
  // Read before it is cleared, so one SetTrigger is reported to one consumer.
  const bool was = p->value;
  p->value = false;
  return was;
}

}  // namespace engine
