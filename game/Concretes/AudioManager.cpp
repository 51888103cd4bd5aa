#include "Concretes/AudioManager.hpp"

// The sources behind this arrive with the interface issue (16).
void AudioManager::PlayChestOpenSound() {}
void AudioManager::PlayHitSound() {}
void AudioManager::PlayRandomAttackSound() {}
void AudioManager::PlayFootstepSound() {}
void AudioManager::StopFootstepSound() {}
void AudioManager::PlayClickSelectSound() {}
void AudioManager::PlayGearAddDropSound() {}
void AudioManager::PlayGearMergeSound() {}
void AudioManager::PlayGearTriggerSound() {}
