#pragma once
// A listener that passes its event on to responses wired in the editor: ordered
// lists of target object and member.

#include <any>
#include <utility>

#include "Quenvale/Abstracts/GameEventHandlers/BaseGameEventListener.hpp"
#include "engine/delegate.hpp"

namespace Quenvale::DataAssets::GameEventListeners {

class EngineGameEventListener : public Abstracts::GameEventListeners::BaseGameEventListener {
 public:
  // Editor values: the response to a raise without a value, and to one with a value.
  void SetEngineEvent(engine::Delegate<> response) { _engineEvent = std::move(response); }
  void SetEngineEventObject(engine::Delegate<const std::any&> response) {
    _engineEventObject = std::move(response);
  }

  void Notify() override;
  void Notify(const std::any& value) override;

 private:
  engine::Delegate<> _engineEvent;
  engine::Delegate<const std::any&> _engineEventObject;
};

}  // namespace Quenvale::DataAssets::GameEventListeners
