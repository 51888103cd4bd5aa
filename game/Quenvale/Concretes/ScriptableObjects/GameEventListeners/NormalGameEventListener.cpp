/*
 * Passes a notification on to the event without parameters or, when a value comes along, to the
 * one that carries it.
 */
#include "Quenvale/Concretes/ScriptableObjects/GameEventListeners/NormalGameEventListener.hpp"

namespace Quenvale::ScriptableObjects::GameEventListeners {

void NormalGameEventListener::Notify() { NoParameterEvent.Invoke(); }

void NormalGameEventListener::Notify(const std::any& value) { ParameterEventWithObject.Invoke(value); }

}  // namespace Quenvale::ScriptableObjects::GameEventListeners
