#pragma once
// Animation parameters: booleans and triggers that the game sets and the
// renderer reads to pick the pose it draws.
//
// Content declares the parameters an animator offers. Setting or reading one
// it does not offer logs a warning and changes nothing. A trigger stays set
// until the renderer consumes it (or the game resets it).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"

namespace engine {

class Animator : public Component {
 public:
  enum class ParameterKind { Bool, Trigger };
  struct Parameter {
    std::string name;
    ParameterKind kind;
    bool value;  // the boolean, or whether the trigger is set
  };

  // A parameter found once by its name, for readers that ask for it every
  // frame. Declaring the name again keeps its place, so the id stays good.
  struct ParameterId {
    int32_t index = -1;
  };

  Animator() { receivesFrameCalls_ = false; }

  // Declaring an existing name again changes its kind and value.
  void AddBool(std::string name, bool initial = false);
  void AddTrigger(std::string name);
  bool HasParameter(std::string_view name) const;

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;

  // --- the renderer's side ---
  // True if the trigger was set; it is cleared either way.
  bool ConsumeTrigger(std::string_view name);
  // The same reads through an id. An id of no parameter of that kind (not
  // offered, or declared again as the other kind) warns and reads false.
  ParameterId Id(std::string_view name) const;
  bool GetBool(ParameterId id) const {
    if (const Parameter* p = At(id, ParameterKind::Bool)) return p->value;
    WarnAt(id, ParameterKind::Bool, "GetBool");
    return false;
  }
  bool ConsumeTrigger(ParameterId id) {
    if (const Parameter* p = At(id, ParameterKind::Trigger)) {
      const bool was = p->value;
      parameters_[static_cast<size_t>(id.index)].value = false;
      return was;
    }
    WarnAt(id, ParameterKind::Trigger, "ConsumeTrigger");
    return false;
  }
  const std::vector<Parameter>& Parameters() const { return parameters_; }

 private:
  void Declare(std::string name, ParameterKind kind, bool value);
  Parameter* Find(std::string_view name, ParameterKind kind, const char* use);
  const Parameter* Find(std::string_view name, ParameterKind kind, const char* use) const;
  // The parameter an id names, when it is of that kind; nullptr otherwise.
  const Parameter* At(ParameterId id, ParameterKind kind) const {
    if (id.index < 0 || static_cast<size_t>(id.index) >= parameters_.size()) return nullptr;
    const Parameter& p = parameters_[static_cast<size_t>(id.index)];
    return p.kind == kind ? &p : nullptr;
  }
  void WarnAt(ParameterId id, ParameterKind kind, const char* use) const;
  void WarnMissing(std::string_view name, ParameterKind kind, const char* use) const;

  std::vector<Parameter> parameters_;
};

}  // namespace engine
