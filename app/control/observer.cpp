/*
 * Watches a running engine through a list of parts, and gathers what they find into a JSON state
 * and an event log. After each frame a scene change is looked for first, then every part gets its
 * turn; a snapshot runs the same parts in the same order over one shared object. A new scene
 * empties the enemy tables but leaves the log, which only Take drains.
 */
#include "control/observer.hpp"

#include <charconv>
#include <utility>

namespace control {

double Decimal(float value) {
  char buffer[32];
  // to_chars writes no terminating zero, so `written.ptr` marks where the text ends for the parse
  // back.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  double out = 0.0;
  std::from_chars(buffer, written.ptr, out);
  return out;
}

void EventLog::Add(std::string name, nlohmann::json fields) {
  if (events_.size() == kMaxEvents) events_.pop_front();
  events_.push_back({engine_.time().FrameCount(), std::move(name), std::move(fields)});
}

std::vector<GameEvent> EventLog::Take() {
  std::vector<GameEvent> taken(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
  events_.clear();
  return taken;
}

bool EventLog::HappenedSince(const std::string& name, uint64_t frame) const {
  // Stops at the first older event, which relies on frames never decreasing along the log. With
  // events at 5, 8 and 9 and `frame` 8, it looks at 9 and 8 and ends at 5. Events already taken
  // are not found.
  for (auto it = events_.rbegin(); it != events_.rend() && it->frame >= frame; ++it)
    if (it->name == name) return true;
  return false;
}

Observer::Observer(engine::Engine& engine) : engine_(engine), events_(engine) {
  parts_.push_back(MakeGamePart());
  parts_.push_back(MakeBoardPart());
  parts_.push_back(MakePlayerPart());
  parts_.push_back(MakeEnemiesPart());
  parts_.push_back(MakeWeaponsPart());
  parts_.push_back(MakeUiPart());
  parts_.push_back(MakeTutorialPart());
  parts_.push_back(MakeAudioPart());
  parts_.push_back(MakeShopPart());
  // Comes after the parts are made, so that they are told of the scene already loaded.
  CheckSceneLoaded();
}

Observer::~Observer() = default;

int Observer::EnemyId(const engine::SceneObject& enemy) {
  // The size is read before the insertion, so the first enemy gets 0 + 1 = 1; a known enemy keeps
  // its number.
  auto [it, added] = enemyIds_.try_emplace(&enemy, static_cast<int>(enemyIds_.size()) + 1);
  return it->second;
}

bool Observer::FirstSighting(const engine::SceneObject& enemy) { return sightedEnemies_.insert(&enemy).second; }

void Observer::CheckSceneLoaded() {
  // A scene load destroys every root object of the scene before it, so a held
  // root that reads empty (or a new scene index) means a new scene.
  const int index = engine_.ActiveSceneIndex();
  if (index == sceneIndex_ && sceneMarker_) return;
  const std::vector<engine::SceneObject*> roots = engine_.RootObjects();
  sceneIndex_ = index;
  sceneMarker_ = roots.empty() ? nullptr : roots.front();
  // The keys are addresses from the old scene, which new objects may reuse.
  enemyIds_.clear();
  sightedEnemies_.clear();
  events_.Add("scene_loaded", {{"scene", engine_.ActiveSceneName()}});
  for (auto& part : parts_) part->SceneLoaded(engine_, *this);
}

void Observer::AfterFrame() {
  CheckSceneLoaded();
  for (auto& part : parts_) part->AfterFrame(engine_, *this);
}

nlohmann::json Observer::Snapshot() {
  nlohmann::json state = nlohmann::json::object();
  for (auto& part : parts_) part->Snapshot(engine_, *this, state);
  return state;
}

}  // namespace control
