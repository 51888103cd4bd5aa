#pragma once
// The four-step board tutorial that a first-time player meets before the first
// wave; at the end of its merge step it starts the first wave through
// GameManager::SpawnEnemies(false).
//
// This is the narrow face the game controller reads; the interface issue (16)
// fills in the steps, the saved flags and the hints. While no instance is in the
// scene, the game controller treats the tutorial as finished.

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"

class TutorialManager : public Quenvale::Abstracts::Patterns::SceneSingleton<TutorialManager> {
 public:
  void OnCreated() override { SetSingleton(this); }

  bool IsTutorialFinished() const { return _isTutorialFinished; }
  bool IsGearStoreTutorialFinished() const { return _isGearStoreTutorialFinished; }
  // The board tells the tutorial that its move and merge steps were done.
  void DisableMoveTutorial() {}
  void DisableMergeTutorial() {}

 protected:
  void SetSingleton(TutorialManager* instance) override { SetInstance(instance); }

 private:
  bool _isTutorialFinished = false;
  bool _isGearStoreTutorialFinished = false;
};
