// The snapshot's "tutorial" key and the `tutorial_step` event: the step whose
// hint shows (0 when none), whether the tutorial and the store hint are done.

#include "Concretes/TutorialManager.hpp"
#include "control/observer.hpp"

namespace control {

namespace {

class TutorialPart : public ObserverPart {
 public:
  void SceneLoaded(engine::Engine& /*engine*/, Observer& /*observer*/) override { step_ = 0; }

  void AfterFrame(engine::Engine& /*engine*/, Observer& observer) override {
    const TutorialManager* tutorial = TutorialManager::Instance();
    if (!tutorial) return;
    const int step = tutorial->CurrentStep();
    if (step != step_) observer.Events().Add("tutorial_step", {{"step", step}, {"finished", tutorial->IsTutorialFinished()}});
    step_ = step;
  }

  void Snapshot(engine::Engine& /*engine*/, Observer& /*observer*/, nlohmann::json& state) override {
    const TutorialManager* tutorial = TutorialManager::Instance();
    if (!tutorial) {
      state["tutorial"] = nullptr;
      return;
    }
    state["tutorial"] = {{"step", tutorial->CurrentStep()},
                         {"finished", tutorial->IsTutorialFinished()},
                         {"storeFinished", tutorial->IsGearStoreTutorialFinished()}};
  }

 private:
  int step_ = 0;
};

}  // namespace

std::unique_ptr<ObserverPart> MakeTutorialPart() { return std::make_unique<TutorialPart>(); }

}  // namespace control
