#pragma once
// The control interface's eyes: reads the live game for the `state` snapshot and
// notices what happened for `events`. Nothing here is copied into the game's
// classes; every figure is read from the components as they are.
//
// The snapshot is made of parts, each produced by its own file:
//
//   game_part.cpp      frame, time, timeScale, scene, balances, counters, upgrades, flow
//   board_part.cpp     board
//   player_part.cpp    player
//   enemies_part.cpp   enemies
//   weapons_part.cpp   weapons
//   ui_part.cpp        ui
//   tutorial_part.cpp  tutorial
//   audio_part.cpp     audio
//
// A part whose component is not in the scene yet writes null under its key, so
// every key is present from the first frame on.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.hpp"

namespace control {

// One thing that happened, stamped with the frame it happened in.
struct GameEvent {
  uint64_t frame = 0;
  std::string name;
  nlohmann::json fields = nlohmann::json::object();
};

// What happened since the last `events` request, oldest first, keeping at most
// the newest kMaxEvents.
class EventLog {
 public:
  static constexpr size_t kMaxEvents = 100'000;

  explicit EventLog(engine::Engine& engine) : engine_(engine) {}
  // Records `name` with `fields` at the current frame.
  void Add(std::string name, nlohmann::json fields = nlohmann::json::object());
  std::vector<GameEvent> Take();
  // True when `name` was recorded at or after `frame`.
  bool HappenedSince(const std::string& name, uint64_t frame) const;

 private:
  engine::Engine& engine_;
  std::deque<GameEvent> events_;
};

class Observer;

// One part of the observer. SceneLoaded runs once a scene has been built, before
// its first frame runs; AfterFrame after every frame; Snapshot adds the part's
// keys to the state. Each gets the observer for its event log and enemy ids.
class ObserverPart {
 public:
  virtual ~ObserverPart() = default;
  virtual void SceneLoaded(engine::Engine& /*engine*/, Observer& /*observer*/) {}
  virtual void AfterFrame(engine::Engine& /*engine*/, Observer& /*observer*/) {}
  virtual void Snapshot(engine::Engine& engine, Observer& observer, nlohmann::json& state) = 0;
};

// A single-precision game value as the decimal it was written as (0.05, not
// 0.0500000007...): the shortest text that reads back as the same float.
double Decimal(float value);

std::unique_ptr<ObserverPart> MakeGamePart();
std::unique_ptr<ObserverPart> MakeBoardPart();
std::unique_ptr<ObserverPart> MakePlayerPart();
std::unique_ptr<ObserverPart> MakeEnemiesPart();
std::unique_ptr<ObserverPart> MakeWeaponsPart();
std::unique_ptr<ObserverPart> MakeUiPart();
std::unique_ptr<ObserverPart> MakeTutorialPart();
std::unique_ptr<ObserverPart> MakeAudioPart();
std::unique_ptr<ObserverPart> MakeShopPart();

// All the parts, watching one engine. Make it once the first scene is built, and
// call AfterFrame after every frame.
class Observer {
 public:
  explicit Observer(engine::Engine& engine);
  ~Observer();
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  void AfterFrame();
  nlohmann::json Snapshot();
  EventLog& Events() { return events_; }

  // Enemies are numbered 1, 2, ... in the order they are first seen in a scene;
  // every part names an enemy by this number.
  int EnemyId(const engine::SceneObject& enemy);
  // True the first time it is asked about `enemy` in a scene: its spawn is news.
  // Kept apart from the ids, since a snapshot may number an enemy before the
  // frame's end has reported it.
  bool FirstSighting(const engine::SceneObject& enemy);

 private:
  void CheckSceneLoaded();

  engine::Engine& engine_;
  EventLog events_;
  std::map<const engine::SceneObject*, int> enemyIds_;
  std::set<const engine::SceneObject*> sightedEnemies_;
  std::vector<std::unique_ptr<ObserverPart>> parts_;
  int sceneIndex_ = -1;
  engine::Ref<engine::SceneObject> sceneMarker_;  // a root object of the scene last seen
};

}  // namespace control
