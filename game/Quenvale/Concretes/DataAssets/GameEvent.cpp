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

bool GameEvent::IsJoined(const Listener* gameEventListener) const {
  if (!_gameEventListeners) return false;
  const auto& listeners = *_gameEventListeners;
  return std::find(listeners.begin(), listeners.end(), gameEventListener) != listeners.end();
}

// Both raises walk a copy, so a listener that joins from inside a notification
// is first notified by the next raise; one that leaves (disabled by an earlier
// listener, say) is skipped at once.
void GameEvent::InvokeEvents() {
  if (!_gameEventListeners) return;
  const std::vector<engine::Ref<Listener>> listeners = *_gameEventListeners;
  for (const auto& listener : listeners)
    if (Listener* l = listener.Get(); l && IsJoined(l)) l->Notify();
}

void GameEvent::InvokeEventsWithObject(const std::any& value) {
  if (!_gameEventListeners) return;
  const std::vector<engine::Ref<Listener>> listeners = *_gameEventListeners;
  for (const auto& listener : listeners)
    if (Listener* l = listener.Get(); l && IsJoined(l)) l->Notify(value);
}

}  // namespace Quenvale::DataAssets
