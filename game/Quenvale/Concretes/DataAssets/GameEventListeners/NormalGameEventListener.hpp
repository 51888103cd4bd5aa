#pragma once
// A listener that passes its event on to handlers added by code.
//
//   listener.NoParameterEvent.Add(this, &Door::Open);
//   listener.ParameterEventWithObject.Add(this, &Door::OpenBy);   // void OpenBy(const std::any&)

#include <any>

#include "Quenvale/Abstracts/GameEventHandlers/BaseGameEventListener.hpp"
#include "engine/delegate.hpp"

namespace Quenvale::DataAssets::GameEventListeners {

class NormalGameEventListener : public Abstracts::GameEventListeners::BaseGameEventListener {
 public:
  // Called in the order they were added; a notification under way keeps the
  // handlers it started with.
  engine::Delegate<> NoParameterEvent;
  engine::Delegate<const std::any&> ParameterEventWithObject;

  void Notify() override;
  void Notify(const std::any& value) override;
};

}  // namespace Quenvale::DataAssets::GameEventListeners
