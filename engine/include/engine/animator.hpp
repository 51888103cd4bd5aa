#pragma once
// Animation parameters: booleans and triggers that the game sets and the
// renderer reads to pick the pose it draws.
//
// Content declares the parameters an animator offers. Setting or reading one
// it does not offer logs a warning and changes nothing. A trigger stays set
// until the renderer consumes it (or the game resets it).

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
  const std::vector<Parameter>& Parameters() const { return parameters_; }

 private:
  void Declare(std::string name, ParameterKind kind, bool value);
  Parameter* Find(std::string_view name, ParameterKind kind, const char* use);
  const Parameter* Find(std::string_view name, ParameterKind kind, const char* use) const;

  std::vector<Parameter> parameters_;
};

}  // namespace engine
