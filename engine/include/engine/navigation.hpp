#pragma once
// Navigation on the 2D battlefield (the world's x-y plane).
//
// The walkable areas are polygons that content sets on the engine's
// navigation mesh (NavigationMesh::Of(engine)). An agent is on the mesh while its
// position lies inside one of them. Each frame a moving agent walks straight
// toward its destination at its speed, never stepping off the walkable areas
// (it slides along an edge instead), and holds still once it is within its
// stopping distance. Agents keep apart: a walking agent is pushed out of the
// circle of any other agent it overlaps, so a crowd queues instead of
// collapsing into one point. The push-out looks only at the agents filed near
// the mover in a grid of their places, made again at the first agent's step of
// each frame (and when agents come or go) and kept up to date as each agent
// moves: an agent sees the others where they stood then, or where their own
// steps have taken them since.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class Engine;
class NavigationAgent;

class NavigationMesh {
 public:
  // The engine's mesh (NavigationMesh::Of(engine)).
  static NavigationMesh& Of(Engine& engine);
  // A walkable polygon, corners in order (either winding).
  void AddWalkableArea(std::vector<Vector2> corners);
  void AddWalkableRect(const Vector2& min, const Vector2& max);
  void Clear() {
    areas_.clear();
    ++areaChanges_;
  }
  size_t AreaCount() const { return areas_.size(); }
  bool Contains(const Vector2& point) const;

  const std::vector<NavigationAgent*>& Agents() const { return agents_; }

 private:
  friend class NavigationAgent;
  static constexpr uint32_t kBuckets = 256;
  static constexpr uint32_t kNoAgent = ~0u;

  // Files every agent at its place, when the frame is a new one or agents came or went.
  void FileCrowd(uint64_t frame);
  uint32_t BucketOf(const Vector2& place) const;
  static uint32_t BucketOfCell(int64_t x, int64_t y);
  void Refile(uint32_t agent, const Vector2& place);
  void LinkIntoBucket(uint32_t agent, uint32_t bucket);
  void UnlinkFromBucket(uint32_t agent);
  // Agents (by index) filed in the cells within `reach` of `place`, in list
  // order, without repeats, into candidates_.
  void Near(const Vector2& place, float reach);

  std::vector<std::vector<Vector2>> areas_;
  uint64_t areaChanges_ = 0;  // moves whenever areas_ does
  std::vector<NavigationAgent*> agents_;
  uint64_t filedFrame_ = ~0ull;
  bool crowdChanged_ = true;
  float cell_ = 1.0f;
  float widest_ = 0.0f;  // the largest radius filed
  std::vector<Vector2> places_;      // by agent index
  std::vector<uint32_t> bucketOf_;   // by agent index
  // Each bucket is a list threaded through the agents (by agent index), so
  // filing and refiling never allocate however the crowd bunches up.
  std::array<uint32_t, kBuckets> bucketHead_{};
  std::vector<uint32_t> nextInBucket_;  // by agent index; kNoAgent ends a list
  std::vector<uint32_t> prevInBucket_;  // by agent index; kNoAgent at a list's head
  std::vector<uint32_t> candidates_;
  std::vector<uint64_t> nearBits_;  // Near's marks, by agent index
};

class NavigationAgent : public Component {
 public:
  float Speed() const { return speed_; }
  void SetSpeed(float unitsPerSecond) { speed_ = unitsPerSecond; }
  float StoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float distance) { stoppingDistance_ = distance; }
  // The room an agent keeps around itself from other agents.
  float Radius() const { return radius_; }
  void SetRadius(float radius) { radius_ = radius; }

  // Only x and y count; the agent keeps its own z.
  const Vector3& Destination() const { return destination_; }
  void SetDestination(const Vector3& destination);
  bool HasDestination() const { return hasDestination_; }

  // A stopped agent stays where it is until resumed.
  void Stop() { stopped_ = true; }
  void Resume() { stopped_ = false; }
  bool IsStopped() const { return stopped_; }
  void SetStopped(bool stopped) { stopped_ = stopped; }

  bool IsOnMesh() const;
  // Distance left to the destination in the plane (0 without one).
  float RemainingDistance() const;
  // Has a destination and is within its stopping distance of it.
  bool HasArrived() const;

  // Whether the agent would turn its object along its path, and align it to the
  // mesh's up axis. Kept for content; on the flat battlefield neither turns anything.
  bool UpdatesRotation() const { return updatesRotation_; }
  void SetUpdatesRotation(bool turn) { updatesRotation_ = turn; }
  bool UpdatesUpAxis() const { return updatesUpAxis_; }
  void SetUpdatesUpAxis(bool align) { updatesUpAxis_ = align; }

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFrame() override;

 private:
  friend class NavigationMesh;
  Vector2 Place() const;
  void MoveTo(const Vector2& target);
  // Whether `place` is on the mesh; the answer for the place it last asked
  // about (most often where its last step put it) is remembered.
  bool OnMesh(const Vector2& place) const;

  float speed_ = 3.5f;
  float stoppingDistance_ = 0.0f;
  float radius_ = 0.5f;
  Vector3 destination_{0, 0, 0};
  bool hasDestination_ = false;
  bool stopped_ = false;
  bool updatesRotation_ = true;
  bool updatesUpAxis_ = true;
  uint32_t crowdIndex_ = 0;  // in the mesh's list of agents, as last filed
  mutable Vector2 checkedPlace_{0, 0};
  mutable bool checkedOnMesh_ = false;
  mutable uint64_t checkedAreas_ = ~0ull;  // areaChanges_ as it was then
};

}  // namespace engine
