/*
 * Passes a notification on to an engine event: one event for plain notifications, another for
 * those with a value.
 */
#include "Quenvale/Concretes/ScriptableObjects/GameEventListeners/EngineGameEventListener.hpp"

namespace Quenvale::ScriptableObjects::GameEventListeners {

void EngineGameEventListener::Notify() { _engineEvent.Invoke(); }

void EngineGameEventListener::Notify(const std::any& value) { _engineEventObject.Invoke(value); }

}  // namespace Quenvale::ScriptableObjects::GameEventListeners
