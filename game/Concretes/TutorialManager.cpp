/*
 * Runs the beginner's hints as a chain that calls from gameplay push forward, with the gear store
 * hint kept apart from it. At the first frame the buy hint appears if the saved flag is unset and
 * the game stands at level 1, wave 1; after that, the move step is the only one whose end opens
 * its successor from here. The buy button is switched along with the steps, and ending the merge
 * step sets the flag, starts the enemies and saves. Once a flag is set, the Enable and Disable
 * methods that it guards return at once.
 */
#include "Concretes/TutorialManager.hpp"

#include "Concretes/GameManager.hpp"
#include "Concretes/UIManager.hpp"

using Quenvale::Enums::SaveLoadType;
using Quenvale::Managers::SaveLoadManager;

namespace {

void Show(const engine::Ref<engine::SceneObject>& hint, bool shown) {
  if (engine::SceneObject* o = hint.Get()) o->SetActive(shown);
}

bool Shown(const engine::Ref<engine::SceneObject>& hint) {
  const engine::SceneObject* o = hint.Get();
  return o && o->ActiveSelf();
}

void ToggleBuyButton(bool usable) {
  if (UIManager* ui = UIManager::Instance()) ui->ToggleGearBuyButton(usable);
}

}  // namespace

void TutorialManager::OnCreated() {
  SetSingleton(this);
  LoadData();
}

void TutorialManager::OnFirstFrame() {
  const GameManager* game = GameManager::Instance();
  if (!_isTutorialFinished && game->LevelIndex() == 1 && game->WaveIndex() == 1) EnableBuyTutorial();
}

// Checks from the last step back, so if two hints are up at once the later step is reported: with
// the buy and move hints both showing, the answer is 2.
int TutorialManager::CurrentStep() const {
  if (_isTutorialFinished) return 0;
  if (Shown(_mergeTutorial)) return 4;
  if (Shown(_secondBuyTutorial)) return 3;
  if (Shown(_moveTutorial)) return 2;
  if (Shown(_buyTutorial)) return 1;
  return 0;
}

void TutorialManager::EnableBuyTutorial() {
  if (_isTutorialFinished) return;
  Show(_buyTutorial, true);
}

void TutorialManager::DisableBuyTutorial() {
  if (_isTutorialFinished) return;
  Show(_buyTutorial, false);
  ToggleBuyButton(false);
}

void TutorialManager::EnableMoveTutorial() {
  if (_isTutorialFinished) return;
  Show(_moveTutorial, true);
}

// A step ends only while its own hint shows: dropping the first gear back into its
// cell during the merge step is no second move, so the merge hint stays up and the
// buy button stays off.
void TutorialManager::DisableMoveTutorial() {
  if (_isTutorialFinished || !Shown(_moveTutorial)) return;
  Show(_moveTutorial, false);
  EnableSecondBuyTutorial();
  ToggleBuyButton(true);
}

void TutorialManager::EnableSecondBuyTutorial() {
  if (_isTutorialFinished) return;
  Show(_secondBuyTutorial, true);
}

void TutorialManager::DisableSecondBuyTutorial() {
  if (_isTutorialFinished) return;
  Show(_secondBuyTutorial, false);
  ToggleBuyButton(false);
}

void TutorialManager::EnableMergeTutorial() {
  if (_isTutorialFinished) return;
  Show(_mergeTutorial, true);
}

void TutorialManager::DisableMergeTutorial() {
  if (_isTutorialFinished) return;
  Show(_mergeTutorial, false);
  // Set after the hint is hidden and before SaveData, which writes the flag as it stands; from
  // here on the step methods do nothing.
  _isTutorialFinished = true;
  ToggleBuyButton(true);
  GameManager::Instance()->SpawnEnemies(false);
  SaveData();
}

void TutorialManager::EnableGearStoreTutorial() {
  if (_isGearStoreTutorialFinished) return;
  Show(_gearStoreTutorial, true);
}

void TutorialManager::DisableGearStoreTutorial() {
  if (_isGearStoreTutorialFinished) return;
  Show(_gearStoreTutorial, false);
  _isGearStoreTutorialFinished = true;
  SaveData();
}

void TutorialManager::LoadData() {
  _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  _savedValues.Load(*_saveLoadManager, "IsTutorialFinished", _isTutorialFinished);
  _savedValues.Load(*_saveLoadManager, "IsGearStoreTutorialFinished", _isGearStoreTutorialFinished);
}

void TutorialManager::SaveData() {
  // A save does not depend on LoadData having run: the manager is made here if it is still null.
  if (!_saveLoadManager) _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  _savedValues.Save(*_saveLoadManager, "IsTutorialFinished", _isTutorialFinished);
  _savedValues.Save(*_saveLoadManager, "IsGearStoreTutorialFinished", _isGearStoreTutorialFinished);
}
