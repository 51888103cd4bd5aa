#include "Quenvale/Abstracts/GameEventHandlers/BaseGameEventListener.hpp"

#include "Quenvale/Concretes/ScriptableObjects/GameEvent.hpp"

namespace Quenvale::Abstracts::GameEventListeners {

void BaseGameEventListener::SetGameEvent(ScriptableObjects::GameEvent* gameEvent) {
  _gameEvent = gameEvent;
}

void BaseGameEventListener::OnEnabled() {
  if (ScriptableObjects::GameEvent* gameEvent = _gameEvent.Get()) gameEvent->AddEvent(this);
}

void BaseGameEventListener::OnDisabled() {
  if (ScriptableObjects::GameEvent* gameEvent = _gameEvent.Get()) gameEvent->RemoveEvent(this);
}

}  // namespace Quenvale::Abstracts::GameEventListeners
