#include "engine/navigation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/engine.hpp"

namespace engine {

NavigationMesh& NavigationMesh::Of(Engine& engine) { return engine.Service<NavigationMesh>(); }

// --- mesh -------------------------------------------------------------------------

void NavigationMesh::AddWalkableArea(std::vector<Vector2> corners) {
  if (corners.size() < 3) return;
  areas_.push_back(std::move(corners));
  ++areaChanges_;
}

void NavigationMesh::AddWalkableRect(const Vector2& min, const Vector2& max) {
  AddWalkableArea({min, {max.x, min.y}, max, {min.x, max.y}});
}

namespace {

float SegmentPointDistanceSquared(const Vector2& p, const Vector2& a, const Vector2& b) {
  const Vector2 ab = b - a;
  const float lengthSq = glm::dot(ab, ab);
  const float t = lengthSq > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
  const Vector2 d = p - (a + ab * t);
  return glm::dot(d, d);
}

// Inside by the even-odd rule; a point on an edge counts as inside.
bool PolygonContains(const std::vector<Vector2>& poly, const Vector2& p) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vector2& a = poly[i];
    const Vector2& b = poly[j];
    if (SegmentPointDistanceSquared(p, a, b) <= 1e-12f) return true;
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

}  // namespace

bool NavigationMesh::Contains(const Vector2& point) const {
  for (const auto& area : areas_)
    if (PolygonContains(area, point)) return true;
  return false;
}

// --- agent ------------------------------------------------------------------------

void NavigationAgent::OnEnabled() {
  NavigationMesh& mesh = NavigationMesh::Of(engine());
  mesh.agents_.push_back(this);
  mesh.crowdChanged_ = true;
}

void NavigationAgent::OnDisabled() {
  NavigationMesh& mesh = NavigationMesh::Of(engine());
  auto& agents = mesh.agents_;
  agents.erase(std::remove(agents.begin(), agents.end(), this), agents.end());
  mesh.crowdChanged_ = true;
}

// --- the crowd's grid ------------------------------------------------------------

void NavigationMesh::FileCrowd(uint64_t frame) {
  if (frame == filedFrame_ && !crowdChanged_) return;
  filedFrame_ = frame;
  crowdChanged_ = false;
  widest_ = 0.0f;
  for (const NavigationAgent* agent : agents_) widest_ = std::max(widest_, std::abs(agent->radius_));
  // Cells of an agent's width: the push-out of one looks at a few around it.
  cell_ = std::max(2.0f * widest_, 0.05f);
  bucketHead_.fill(kNoAgent);
  places_.resize(agents_.size());
  bucketOf_.resize(agents_.size());
  nextInBucket_.resize(agents_.size());
  prevInBucket_.resize(agents_.size());
  for (uint32_t i = 0; i < agents_.size(); ++i) {
    agents_[i]->crowdIndex_ = i;
    places_[i] = agents_[i]->Place();
    LinkIntoBucket(i, BucketOf(places_[i]));
  }
}

void NavigationMesh::LinkIntoBucket(uint32_t agent, uint32_t bucket) {
  bucketOf_[agent] = bucket;
  prevInBucket_[agent] = kNoAgent;
  nextInBucket_[agent] = bucketHead_[bucket];
  if (bucketHead_[bucket] != kNoAgent) prevInBucket_[bucketHead_[bucket]] = agent;
  bucketHead_[bucket] = agent;
}

void NavigationMesh::UnlinkFromBucket(uint32_t agent) {
  const uint32_t prev = prevInBucket_[agent];
  const uint32_t next = nextInBucket_[agent];
  if (prev == kNoAgent) {
    bucketHead_[bucketOf_[agent]] = next;
  } else {
    nextInBucket_[prev] = next;
  }
  if (next != kNoAgent) prevInBucket_[next] = prev;
}

namespace {

// The cell coordinate of v, kept in range whatever v is (far away, or not a number).
int64_t CellCoord(float v, float cell) {
  const float c = std::floor(v / cell);
  if (!(c > -1e9f)) return -1000000000;
  if (!(c < 1e9f)) return 1000000000;
  return static_cast<int64_t>(c);
}

}  // namespace

uint32_t NavigationMesh::BucketOf(const Vector2& place) const {
  return BucketOfCell(CellCoord(place.x, cell_), CellCoord(place.y, cell_));
}

uint32_t NavigationMesh::BucketOfCell(int64_t x, int64_t y) {
  const uint64_t key = (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u);
  return static_cast<uint32_t>(key % kBuckets);
}

void NavigationMesh::Refile(uint32_t agent, const Vector2& place) {
  places_[agent] = place;
  const uint32_t bucket = BucketOf(place);
  if (bucket == bucketOf_[agent]) return;
  UnlinkFromBucket(agent);
  LinkIntoBucket(agent, bucket);
}

void NavigationMesh::Near(const Vector2& place, float reach) {
  candidates_.clear();
  const int64_t x0 = CellCoord(place.x - reach, cell_);
  const int64_t x1 = CellCoord(place.x + reach, cell_);
  const int64_t y0 = CellCoord(place.y - reach, cell_);
  const int64_t y1 = CellCoord(place.y + reach, cell_);
  if ((x1 - x0 + 1) * (y1 - y0 + 1) >= static_cast<int64_t>(kBuckets)) {
    // A reach wider than the grid's buckets: every agent.
    for (uint32_t i = 0; i < agents_.size(); ++i) candidates_.push_back(i);
    return;
  }
  // One bit per agent: cells that share a bucket, and agents seen twice, mark
  // once, and reading the bits out gives list order without a sort.
  nearBits_.assign((agents_.size() + 63) / 64, 0);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x)
      for (uint32_t i = bucketHead_[BucketOfCell(x, y)]; i != kNoAgent; i = nextInBucket_[i])
        nearBits_[i >> 6] |= 1ull << (i & 63);
  for (size_t word = 0; word < nearBits_.size(); ++word)
    for (uint64_t bits = nearBits_[word]; bits; bits &= bits - 1)
      candidates_.push_back(static_cast<uint32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
}

void NavigationAgent::SetDestination(const Vector3& destination) {
  destination_ = destination;
  hasDestination_ = true;
}

Vector2 NavigationAgent::Place() const {
  const Vector3 p = transform().Position();
  return {p.x, p.y};
}

bool NavigationAgent::IsOnMesh() const { return OnMesh(Place()); }

bool NavigationAgent::OnMesh(const Vector2& place) const {
  const NavigationMesh& mesh = NavigationMesh::Of(engine());
  // The same bits on the same mesh: the same answer.
  if (checkedAreas_ == mesh.areaChanges_ && std::memcmp(&place, &checkedPlace_, sizeof place) == 0)
    return checkedOnMesh_;
  checkedOnMesh_ = mesh.Contains(place);
  checkedPlace_ = place;
  checkedAreas_ = mesh.areaChanges_;
  return checkedOnMesh_;
}

float NavigationAgent::RemainingDistance() const {
  if (!hasDestination_) return 0.0f;
  return glm::length(Vector2(destination_.x, destination_.y) - Place());
}

bool NavigationAgent::HasArrived() const {
  return hasDestination_ && RemainingDistance() <= stoppingDistance_;
}

void NavigationAgent::MoveTo(const Vector2& target) {
  const NavigationMesh& mesh = NavigationMesh::Of(engine());
  const Vector2 from = Place();
  Vector2 to = target;
  if (!OnMesh(to)) {
    // Slide along the edge: keep whichever single-axis part of the step stays walkable.
    if (mesh.Contains({to.x, from.y})) to = {to.x, from.y};
    else if (mesh.Contains({from.x, to.y})) to = {from.x, to.y};
    else return;
    checkedPlace_ = to;
    checkedOnMesh_ = true;
  }
  const Vector3 p = transform().Position();
  transform().SetPosition({to.x, to.y, p.z});
}

void NavigationAgent::OnFrame() {
  if (stopped_ || !hasDestination_) return;
  const Vector2 here = Place();
  if (!OnMesh(here)) return;
  const float dt = engine().time().DeltaTime();
  const Vector2 goal(destination_.x, destination_.y);
  const Vector2 toGoal = goal - here;
  const float remaining = glm::length(toGoal);
  if (remaining <= stoppingDistance_) return;

  // Walk no further than the edge of the stopping distance.
  const float step = std::min(speed_ * dt, remaining - stoppingDistance_);
  Vector2 next = here + toGoal / remaining * std::max(step, 0.0f);

  // Step out of every other agent's circle, in the order of the list; a
  // coincident pair parts along a fixed direction picked by that order.
  NavigationMesh& mesh = NavigationMesh::Of(engine());
  mesh.FileCrowd(engine().time().FrameCount());
  const Vector2 start = next;
  auto pushOut = [&](uint32_t i, float& drift) {
    const NavigationAgent* other = mesh.agents_[i];
    if (other == this) return;
    const Vector2 there = mesh.places_[i];
    const Vector2 apart = next - there;
    const float reach = radius_ + other->radius_;
    const float distance = glm::length(apart);
    if (distance >= reach) return;
    Vector2 away;
    if (distance > 1e-6f) {
      away = apart / distance;
    } else {
      const float angle = static_cast<float>(i) * 2.399963f;  // golden angle: no two alike
      away = {std::cos(angle), std::sin(angle)};
    }
    next = there + away * reach;
    drift = std::max(drift, glm::length(next - start));
  };
  // Those filed near enough to matter; an agent further off can only be met
  // if the pushes carry this one more than the slack, and then all are looked at.
  const float meets = std::abs(radius_) + mesh.widest_;
  const float slack = 2.0f * meets;
  mesh.Near(start, meets + slack);
  float drift = 0.0f;
  for (uint32_t i : mesh.candidates_) pushOut(i, drift);
  if (drift > slack) {
    next = start;
    drift = 0.0f;
    for (uint32_t i = 0; i < mesh.agents_.size(); ++i) pushOut(i, drift);
  }
  MoveTo(next);
  if (!mesh.crowdChanged_ && crowdIndex_ < mesh.places_.size() && mesh.agents_[crowdIndex_] == this)
    mesh.Refile(crowdIndex_, Place());
}

}  // namespace engine
