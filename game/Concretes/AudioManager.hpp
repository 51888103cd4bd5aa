#pragma once
// The game's sound effects and the player's two switches, sound and music, which
// are saved together whenever either flips. Every part of the game that makes a
// sound asks for it by name; a request plays only while the sound switch is on.
//
// Beyond the effects, a quiet music loop plays while the music switch is on.
//
// Content names its sounds too (an enemy's hit and fall, a weapon's throw, a
// card's pick): those play by the effect's name, from the same sources.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"
#include "Concretes/SavedValues.hpp"
#include "Quenvale/Concretes/Managers/SaveLoadManager.hpp"
#include "engine/audio.hpp"
#include "engine/ref.hpp"

class AudioManager : public Quenvale::Abstracts::Patterns::SceneSingleton<AudioManager> {
 public:
  // Editor values: one source per sound.
  engine::Ref<engine::AudioSource> _attackSound1;
  engine::Ref<engine::AudioSource> _attackSound2;
  engine::Ref<engine::AudioSource> _chestOpenSound;
  engine::Ref<engine::AudioSource> _clickSelectSound;
  engine::Ref<engine::AudioSource> _footstepSound;
  engine::Ref<engine::AudioSource> _gearAddDropSound;
  engine::Ref<engine::AudioSource> _gearMergeSound;
  engine::Ref<engine::AudioSource> _gearTriggerSound;
  engine::Ref<engine::AudioSource> _hitSound;
  engine::Ref<engine::AudioSource> _popupStoreOpenSound;
  engine::Ref<engine::AudioSource> _roguelikeCardSpawnSound;
  // A drop the board refused: a soft cue, never an alarm.
  engine::Ref<engine::AudioSource> _refusedDropSound;
  // The background loop; it follows the music switch.
  engine::Ref<engine::AudioSource> _music;
  // Every effect's source by its name, for the sounds that content names.
  std::vector<std::pair<std::string, engine::Ref<engine::AudioSource>>> _namedSounds;

  void OnCreated() override;
  void OnFirstFrame() override;

  void PlayRandomAttackSound();
  void PlayChestOpenSound();
  void PlayClickSelectSound();
  void PlayFootstepSound();
  void StopFootstepSound();
  void PlayGearAddDropSound();
  void PlayGearMergeSound();
  void PlayGearTriggerSound();
  void PlayHitSound();
  void PlayPopupStoreOpenSound();
  void PlayRoguelikeCardSpawnSound();
  void PlayRefusedDropSound();
  // The named effect, under the sound switch; a name without a source plays nothing.
  void PlaySound(std::string_view name);
  // One of the named effects, drawn at random (one draw per request, however
  // many names, so that the game's random draws do not hang on the list's length).
  void PlayRandomSound(const std::vector<std::string>& names);
  engine::AudioSource* NamedSource(std::string_view name) const;

  void ToggleSound();
  void ToggleMusic();
  bool SoundOn() const { return _soundOn; }
  bool MusicOn() const { return _musicOn; }

 protected:
  void SetSingleton(AudioManager* instance) override { SetInstance(instance); }

 private:
  void Play(const engine::Ref<engine::AudioSource>& source);
  void FollowMusicSwitch();
  void LoadData();
  void SaveData();

  Quenvale::Managers::SaveLoadManager* _saveLoadManager = nullptr;
  // What was loaded key by key; a damaged key is not saved over until it changes.
  SavedValues _savedValues{"AudioManager"};
  bool _soundOn = true;
  bool _musicOn = true;
};
