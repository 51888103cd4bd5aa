#pragma once
// The game's sounds and music, with the player's two switches.
//
// This is the narrow face the game controller calls; the interface issue (16)
// fills in the sources, the switches and their saved values. Until an instance is
// in the scene, the controller skips the call.

#include "Quenvale/Abstracts/Patterns/SceneSingleton.hpp"

class AudioManager : public Quenvale::Abstracts::Patterns::SceneSingleton<AudioManager> {
 public:
  void OnCreated() override { SetSingleton(this); }

  void PlayChestOpenSound();
  void PlayHitSound();
  void PlayRandomAttackSound();
  void PlayFootstepSound();
  void StopFootstepSound();
  // The board's sounds: a gear picked up, dropped into a slot, merged, and a
  // step of the rotation chain.
  void PlayClickSelectSound();
  void PlayGearAddDropSound();
  void PlayGearMergeSound();
  void PlayGearTriggerSound();

 protected:
  void SetSingleton(AudioManager* instance) override { SetInstance(instance); }
};
