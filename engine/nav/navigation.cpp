#include "engine/navigation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"

namespace engine {

NavigationMesh& NavigationMesh::Of(Engine& engine) { return engine.Service<NavigationMesh>(); }

// --- mesh -------------------------------------------------------------------------

void NavigationMesh::AddWalkableArea(std::vector<Vector2> corners) {
  if (corners.size() >= 3) areas_.push_back(std::move(corners));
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

void NavigationAgent::OnEnabled() { NavigationMesh::Of(engine()).agents_.push_back(this); }

void NavigationAgent::OnDisabled() {
  auto& agents = NavigationMesh::Of(engine()).agents_;
  agents.erase(std::remove(agents.begin(), agents.end(), this), agents.end());
}

void NavigationAgent::SetDestination(const Vector3& destination) {
  destination_ = destination;
  hasDestination_ = true;
}

Vector2 NavigationAgent::Place() const {
  const Vector3 p = transform().Position();
  return {p.x, p.y};
}

bool NavigationAgent::IsOnMesh() const { return NavigationMesh::Of(engine()).Contains(Place()); }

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
  if (!mesh.Contains(to)) {
    // Slide along the edge: keep whichever single-axis part of the step stays walkable.
    if (mesh.Contains({to.x, from.y})) to = {to.x, from.y};
    else if (mesh.Contains({from.x, to.y})) to = {from.x, to.y};
    else return;
  }
  const Vector3 p = transform().Position();
  transform().SetPosition({to.x, to.y, p.z});
}

void NavigationAgent::OnFrame() {
  if (stopped_ || !hasDestination_ || !IsOnMesh()) return;
  const float dt = engine().time().DeltaTime();
  const Vector2 here = Place();
  const Vector2 goal(destination_.x, destination_.y);
  const Vector2 toGoal = goal - here;
  const float remaining = glm::length(toGoal);
  if (remaining <= stoppingDistance_) return;

  // Walk no further than the edge of the stopping distance.
  const float step = std::min(speed_ * dt, remaining - stoppingDistance_);
  Vector2 next = here + toGoal / remaining * std::max(step, 0.0f);

  // Step out of every other agent's circle; a coincident pair parts along a
  // fixed direction picked by their order in the list.
  const auto& agents = NavigationMesh::Of(engine()).Agents();
  for (size_t i = 0; i < agents.size(); ++i) {
    const NavigationAgent* other = agents[i];
    if (other == this) continue;
    const Vector2 there = other->Place();
    const Vector2 apart = next - there;
    const float reach = radius_ + other->radius_;
    const float distance = glm::length(apart);
    if (distance >= reach) continue;
    Vector2 away;
    if (distance > 1e-6f) {
      away = apart / distance;
    } else {
      const float angle = static_cast<float>(i) * 2.399963f;  // golden angle: no two alike
      away = {std::cos(angle), std::sin(angle)};
    }
    next = there + away * reach;
  }
  MoveTo(next);
}

}  // namespace engine
