/*
 * Plays sound effects and a music loop under two saved switches. OnCreated registers the instance
 * and loads the switches, so that when OnFirstFrame runs FollowMusicSwitch the loop obeys the
 * saved choice. Effect requests test the sound switch and then start their source, if there is
 * one. Flipping either switch saves both.
 */
#include "Concretes/AudioManager.hpp"

#include "engine/engine.hpp"

using Quenvale::Enums::SaveLoadType;
using Quenvale::Managers::SaveLoadManager;

void AudioManager::OnCreated() {
  SetSingleton(this);
  LoadData();
}

void AudioManager::OnFirstFrame() { FollowMusicSwitch(); }

void AudioManager::Play(const engine::Ref<engine::AudioSource>& source) {
  if (!_soundOn) return;
  if (engine::AudioSource* s = source.Get()) s->Play();
}

// Range leaves out its upper bound, so the draw is 0 or 1: 0 picks the first sound, 1 the second.
// With the sound off it returns before drawing.
void AudioManager::PlayRandomAttackSound() {
  if (!_soundOn) return;
  Play(engine().random().Range(0, 2) == 0 ? _attackSound1 : _attackSound2);
}

void AudioManager::PlayChestOpenSound() { Play(_chestOpenSound); }
void AudioManager::PlayClickSelectSound() { Play(_clickSelectSound); }
void AudioManager::PlayFootstepSound() { Play(_footstepSound); }
void AudioManager::PlayGearAddDropSound() { Play(_gearAddDropSound); }
void AudioManager::PlayGearMergeSound() { Play(_gearMergeSound); }
void AudioManager::PlayGearTriggerSound() { Play(_gearTriggerSound); }
void AudioManager::PlayHitSound() { Play(_hitSound); }
void AudioManager::PlayPopupStoreOpenSound() { Play(_popupStoreOpenSound); }
void AudioManager::PlayRoguelikeCardSpawnSound() { Play(_roguelikeCardSpawnSound); }
void AudioManager::PlayRefusedDropSound() { Play(_refusedDropSound); }

// Searches in list order, so the first entry wins when a name appears twice.
engine::AudioSource* AudioManager::NamedSource(std::string_view name) const {
  for (const auto& [sound, source] : _namedSounds)
    if (sound == name) return source.Get();
  return nullptr;
}

void AudioManager::PlaySound(std::string_view name) {
  if (!_soundOn) return;
  if (engine::AudioSource* s = NamedSource(name)) s->Play();
}

void AudioManager::PlayRandomSound(const std::vector<std::string>& names) {
  // An empty list must stop here, since there would be no valid index; three names draw an index
  // from 0 to 2.
  if (!_soundOn || names.empty()) return;
  PlaySound(names[static_cast<size_t>(engine().random().Range(0, static_cast<int32_t>(names.size())))]);
}

// Whatever the switch: footsteps that started before the sound went off still end with the walk.
void AudioManager::StopFootstepSound() {
  if (engine::AudioSource* s = _footstepSound.Get()) s->Stop();
}

// Only gates later requests: an effect already playing is not stopped here.
void AudioManager::ToggleSound() {
  _soundOn = !_soundOn;
  SaveData();
}

void AudioManager::ToggleMusic() {
  _musicOn = !_musicOn;
  SaveData();
  FollowMusicSwitch();
}

void AudioManager::FollowMusicSwitch() {
  engine::AudioSource* music = _music.Get();
  if (!music) return;
  // A loop that is already playing is left alone, so repeated calls do not start it again.
  if (_musicOn && !music->IsPlaying()) music->Play();
  if (!_musicOn) music->Stop();
}

void AudioManager::LoadData() {
  _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  _savedValues.Load(*_saveLoadManager, "SoundOn", _soundOn);
  _savedValues.Load(*_saveLoadManager, "MusicOn", _musicOn);
}

void AudioManager::SaveData() {
  if (!_saveLoadManager) _saveLoadManager = SaveLoadManager::CreateInstance(SaveLoadType::LocalPrefs);
  _savedValues.Save(*_saveLoadManager, "SoundOn", _soundOn);
  _savedValues.Save(*_saveLoadManager, "MusicOn", _musicOn);
}
