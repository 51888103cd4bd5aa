#pragma once
// A component that joins a game event asset while it is enabled and passes the
// event's notifications on.

#include <any>

#include "engine/component.hpp"
#include "engine/ref.hpp"

namespace Quenvale::DataAssets {
class GameEvent;
}

namespace Quenvale::Abstracts::GameEventListeners {

class BaseGameEventListener : public engine::Component {
 public:
  virtual void Notify() = 0;
  virtual void Notify(const std::any& value) = 0;

  // Editor value: the event this listener joins; without one it joins nothing.
  // Changed while the listener is enabled, it leaves the old event and joins the new.
  void SetGameEvent(DataAssets::GameEvent* gameEvent);
  DataAssets::GameEvent* GetGameEvent() const { return _gameEvent.Get(); }

  // Join and leave the event; a listener that overrides these calls them too.
  void OnEnabled() override;
  void OnDisabled() override;

 protected:
  BaseGameEventListener() = default;

 private:
  engine::Ref<DataAssets::GameEvent> _gameEvent;
};

}  // namespace Quenvale::Abstracts::GameEventListeners
