#include "Quenvale/Abstracts/GameEventHandlers/BaseGameEventListener.hpp"

#include "Quenvale/Concretes/DataAssets/GameEvent.hpp"

namespace Quenvale::Abstracts::GameEventListeners {

void BaseGameEventListener::SetGameEvent(DataAssets::GameEvent* gameEvent) {
  _gameEvent = gameEvent;
}

void BaseGameEventListener::OnEnabled() {
  if (DataAssets::GameEvent* gameEvent = _gameEvent.Get()) gameEvent->AddEvent(this);
}

void BaseGameEventListener::OnDisabled() {
  if (DataAssets::GameEvent* gameEvent = _gameEvent.Get()) gameEvent->RemoveEvent(this);
}

}  // namespace Quenvale::Abstracts::GameEventListeners
