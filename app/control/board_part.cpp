// The snapshot's "board" key and the events it notices. The board issue (13) fills
// this in from its components; until they are in the scene it reads null.

#include "control/observer.hpp"

namespace control {

namespace {

class BoardPart : public ObserverPart {
 public:
  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override { state["board"] = nullptr; }
};

}  // namespace

std::unique_ptr<ObserverPart> MakeBoardPart() { return std::make_unique<BoardPart>(); }

}  // namespace control
