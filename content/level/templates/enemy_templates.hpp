#pragma once
// The enemy templates: one per row of content/data/enemies.json, each an enemy
// soldier with its row's look and values, and the list the spawner draws from.

#include <vector>

#include "Concretes/EnemySpawner.hpp"
#include "data/content_tables.hpp"
#include "engine/engine.hpp"

namespace content {

engine::Template EnemyTemplate(const EnemyRow& row);

// Every row of the enemy table as the spawner takes it: template, kind and levels.
std::vector<EnemyPrefab> EnemyPrefabs();

}  // namespace content
