#pragma once
// The four-step board tutorial that a first-time player meets before the first
// wave (buy, move, buy again, merge), and the hint of the first gear store. Each
// is shown until it is completed and never again: both flags are saved together.
//
// The steps are ended by the operations the player performs (buying, moving,
// merging, taking from or closing the store), which call in here; the last step
// starts the first wave through GameManager::SpawnEnemies(false).

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "Concretes/SavedValues.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/ref.hpp"
#include "engine/scene_object.hpp"

class TutorialManager : public Quenvale::Abstracts::Patterns::SceneSingleton<TutorialManager> {
 public:
  // Editor values: the hints, shown and hidden as the steps go.
  engine::Ref<engine::SceneObject> _buyTutorial;
  engine::Ref<engine::SceneObject> _secondBuyTutorial;
  engine::Ref<engine::SceneObject> _moveTutorial;
  engine::Ref<engine::SceneObject> _mergeTutorial;
  engine::Ref<engine::SceneObject> _gearStoreTutorial;

  void OnCreated() override;
  void OnFirstFrame() override;

  void EnableBuyTutorial();
  void DisableBuyTutorial();
  void EnableMoveTutorial();
  void DisableMoveTutorial();
  void EnableSecondBuyTutorial();
  void DisableSecondBuyTutorial();
  void EnableMergeTutorial();
  void DisableMergeTutorial();
  void EnableGearStoreTutorial();
  void DisableGearStoreTutorial();

  bool IsTutorialFinished() const { return _isTutorialFinished; }
  bool IsGearStoreTutorialFinished() const { return _isGearStoreTutorialFinished; }

  // The step whose hint shows now (1 to 4), 0 when none does.
  int CurrentStep() const;

 protected:
  void SetSingleton(TutorialManager* instance) override { SetInstance(instance); }

 private:
  void LoadData();
  void SaveData();

  Quenvale::Managers::SaveLoadManager* _saveLoadManager = nullptr;
  // What was loaded key by key; a damaged key is not saved over until it changes.
  SavedValues _savedValues{"TutorialManager"};
  bool _isTutorialFinished = false;
  bool _isGearStoreTutorialFinished = false;
};
