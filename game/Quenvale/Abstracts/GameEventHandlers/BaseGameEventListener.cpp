#include "Quenvale/Abstracts/GameEventHandlers/BaseGameEventListener.hpp"

#include "Quenvale/Concretes/DataAssets/GameEvent.hpp"

namespace Quenvale::Abstracts::GameEventListeners {

// An enabled listener is joined to its event, so the membership moves with it.
void BaseGameEventListener::SetGameEvent(DataAssets::GameEvent* gameEvent) {
  DataAssets::GameEvent* old = _gameEvent.Get();
  if (old == gameEvent) return;
  if (old && IsActiveAndEnabled()) old->RemoveEvent(this);
  _gameEvent = gameEvent;
  if (gameEvent && IsActiveAndEnabled()) gameEvent->AddEvent(this);
}

void BaseGameEventListener::OnEnabled() {
  if (DataAssets::GameEvent* gameEvent = _gameEvent.Get()) gameEvent->AddEvent(this);
}

void BaseGameEventListener::OnDisabled() {
  if (DataAssets::GameEvent* gameEvent = _gameEvent.Get()) gameEvent->RemoveEvent(this);
}

}  // namespace Quenvale::Abstracts::GameEventListeners
