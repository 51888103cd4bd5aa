/*
 * Each overload of Notify runs only its own public delegate, so handlers on one miss the other's
 * raises.
 */
#include "Quenvale/Concretes/DataAssets/GameEventListeners/NormalGameEventListener.hpp"

namespace Quenvale::DataAssets::GameEventListeners {

void NormalGameEventListener::Notify() { NoParameterEvent.Invoke(); }

void NormalGameEventListener::Notify(const std::any& value) { ParameterEventWithObject.Invoke(value); }

}  // namespace Quenvale::DataAssets::GameEventListeners
