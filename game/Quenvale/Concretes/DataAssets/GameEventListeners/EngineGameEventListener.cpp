/*
 * A raise without a value invokes one delegate and a raise with a value the other, never both.
 */
#include "Quenvale/Concretes/DataAssets/GameEventListeners/EngineGameEventListener.hpp"

namespace Quenvale::DataAssets::GameEventListeners {

void EngineGameEventListener::Notify() { _engineEvent.Invoke(); }

void EngineGameEventListener::Notify(const std::any& value) { _engineEventObject.Invoke(value); }

}  // namespace Quenvale::DataAssets::GameEventListeners
