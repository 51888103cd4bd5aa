#include "Quenvale/Concretes/DataAssets/GameEvent.hpp"

#include <algorithm>

#include "Quenvale/Abstracts/GameEventHandlers/BaseGameEventListener.hpp"

namespace Quenvale::DataAssets {

void GameEvent::OnEnabled() { _gameEventListeners.emplace(); }

void GameEvent::OnDisabled() { _gameEventListeners.reset(); }

void GameEvent::AddEvent(Listener* gameEventListener) {
  if (!_gameEventListeners || !gameEventListener) return;
  auto& listeners = *_gameEventListeners;
  if (std::find(listeners.begin(), listeners.end(), gameEventListener) != listeners.end()) return;
  listeners.emplace_back(gameEventListener);
}

void GameEvent::RemoveEvent(Listener* gameEventListener) {
  if (!_gameEventListeners) return;
  auto& listeners = *_gameEventListeners;
  const auto it = std::find(listeners.begin(), listeners.end(), gameEventListener);
  if (it != listeners.end()) listeners.erase(it);
}

// Both raises walk a copy, so a listener that joins or leaves from inside a
// notification changes the next raise, not this one.
void GameEvent::InvokeEvents() {
  if (!_gameEventListeners) return;
  const std::vector<engine::Ref<Listener>> listeners = *_gameEventListeners;
  for (const auto& listener : listeners)
    if (Listener* l = listener.Get()) l->Notify();
}

void GameEvent::InvokeEventsWithObject(const std::any& value) {
  if (!_gameEventListeners) return;
  const std::vector<engine::Ref<Listener>> listeners = *_gameEventListeners;
  for (const auto& listener : listeners)
    if (Listener* l = listener.Get()) l->Notify(value);
}

}  // namespace Quenvale::DataAssets
