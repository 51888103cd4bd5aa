#pragma once
// An event that lives as a data asset: listeners name it, and anything holding
// it can raise it. While the asset is not loaded it has no listeners, and adding,
// removing and raising do nothing.

#include <any>
#include <optional>
#include <vector>

#include "engine/data_asset.hpp"
#include "engine/ref.hpp"

namespace Quenvale::Abstracts::GameEventListeners {
class BaseGameEventListener;
}

namespace Quenvale::DataAssets {

class GameEvent : public engine::DataAsset {
 public:
  using Listener = Abstracts::GameEventListeners::BaseGameEventListener;

  // A listener already joined is not added twice.
  void AddEvent(Listener* gameEventListener);
  void RemoveEvent(Listener* gameEventListener);
  // Notify every joined listener once. Nothing is caught: the first error a
  // listener raises ends the walk and goes on to the raiser.
  void InvokeEvents();
  void InvokeEventsWithObject(const std::any& value);

  size_t ListenerCount() const { return _gameEventListeners ? _gameEventListeners->size() : 0; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  bool IsJoined(const Listener* gameEventListener) const;

  // The joined listeners, in the order they joined; a fresh empty set each time
  // the asset is loaded, none while it is unloaded.
  std::optional<std::vector<engine::Ref<Listener>>> _gameEventListeners;
};

}  // namespace Quenvale::DataAssets
