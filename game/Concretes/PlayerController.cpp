#include "Concretes/PlayerController.hpp"

// The character behind these arrives with the combat issue (14).
void PlayerController::ToggleWalking(bool) {}
void PlayerController::UpdateMaxHealth(float) {}
void PlayerController::HealPlayer(float) {}
void PlayerController::ThrowWeapon(WeaponType, engine::Transform*) {}
