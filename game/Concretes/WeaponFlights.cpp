/*
 * Steps every thrown weapon's path, spin and arming from one hook in the Tweens stage. Launch,
 * StartSpin and ArmAfter fill in parts of one record per weapon, found again through the slot
 * number stored in the weapon. Each Step first arms the colliders that are due, then moves and
 * turns the weapons in the order their records were made, and last releases the records with
 * nothing left to do. An arrival calls back into the weapon and its pool in the middle of a step,
 * so the loops and flags here are arranged to bear changes made from there.
 */
#include "Concretes/WeaponFlights.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "Concretes/WeaponController.hpp"
#include "Concretes/WeaponPoolManager.hpp"
#include "engine/log.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/tween.hpp"

namespace {

// As a tween takes its length: a negative or broken one is no time at all.
float Seconds(float seconds) { return std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f; }
// A zero length gets rate 0 instead of a division by zero.
float Rate(float seconds) { return seconds > 0.0f ? 1.0f / seconds : 0.0f; }

}  // namespace

WeaponFlights::WeaponFlights(engine::Engine& engine) : engine_(engine) {
  // Made first, the tweens keep their place ahead of the flights in the stage.
  engine::TweenManager::Of(engine);
  hookId_ = engine.AddStageHook(engine::FrameStage::Tweens, [this] { Step(); });
  order_.reserve(256);
  free_.reserve(256);
  due_.reserve(64);
}

// The hook's lambda holds `this`, so it must not outlive the object.
WeaponFlights::~WeaponFlights() { engine_.RemoveStageHook(hookId_); }

WeaponFlights::Flight* WeaponFlights::Find(const WeaponController& weapon) {
  const uint32_t slot = weapon._flightSlot;
  // The stored slot alone is not proof: the record must also name this very weapon, or a stale
  // number would reach a record since given to another.
  if (slot >= slots_.size() || slots_[slot].weapon.Get() != &weapon) return nullptr;
  return &slots_[slot];
}

const WeaponFlights::Flight* WeaponFlights::Find(const WeaponController& weapon) const {
  return const_cast<WeaponFlights*>(this)->Find(weapon);
}

WeaponFlights::Flight& WeaponFlights::FindOrMake(WeaponController& weapon) {
  if (Flight* known = Find(weapon)) return *known;
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Flight& flight = slots_[slot];
  flight.weapon = &weapon;
  // A reused record still holds its last flight's clocks and path; clearing the three flags is
  // enough, because each start resets the values it uses.
  flight.flying = flight.spinning = flight.arming = false;
  weapon._flightSlot = slot;
  order_.push_back(slot);
  return flight;
}

// A start made before this frame's step is stamped with the frame, and its first step then adds no
// time. One made during Step gets kNoFrame instead, so that its first step counts the full delta.
uint64_t WeaponFlights::StartFrame() const { return stepping_ ? kNoFrame : engine_.time().FrameCount(); }

void WeaponFlights::Launch(WeaponController& weapon, WeaponPoolManager& pool, std::span<const engine::Vector3> points,
                           float seconds, int resolution) {
  Flight& flight = FindOrMake(weapon);
  flight.pool = &pool;
  flight.path.Assign(points, resolution);
  flight.pathSeconds = Seconds(seconds);
  flight.pathRate = Rate(flight.pathSeconds);
  flight.pathClock = 0.0;
  flight.pathMadeIn = StartFrame();
  flight.pathFresh = true;
  flight.flying = true;
}

void WeaponFlights::StartSpin(WeaponController& weapon, const engine::Vector3& eulerDegrees, float loopSeconds) {
  Flight& flight = FindOrMake(weapon);
  flight.spinTarget = eulerDegrees;
  flight.spinSeconds = Seconds(loopSeconds);
  flight.spinRate = Rate(flight.spinSeconds);
  flight.spinClock = 0.0;
  flight.spinLoops = 0;
  flight.spinMadeIn = StartFrame();
  flight.spinFresh = true;
  flight.spinning = true;
}

void WeaponFlights::StopSpin(WeaponController& weapon) {
  // Only the flag drops; the record stays until the end of a Step finds nothing else live in it.
  if (Flight* flight = Find(weapon)) flight->spinning = false;
}

bool WeaponFlights::IsSpinning(const WeaponController& weapon) const {
  const Flight* flight = Find(weapon);
  return flight && flight->spinning;
}

void WeaponFlights::ArmAfter(WeaponController& weapon, float seconds) {
  const engine::TimeState& time = engine_.time();
  const double at = time.Time() + std::max(0.0f, seconds);
  Flight& flight = FindOrMake(weapon);
  // The earliest request wins: with arming due at 10.2, a request for 10.5 is ignored and one for
  // 10.1 replaces it.
  if (flight.arming && flight.armAt <= at) return;
  flight.arming = true;
  flight.armAt = at;
  flight.armAskedIn = time.FrameCount();
  flight.armOrder = nextArmOrder_++;
}

void WeaponFlights::CancelArming(WeaponController& weapon) {
  if (Flight* flight = Find(weapon)) flight->arming = false;
}

void WeaponFlights::Step() {
  if (order_.empty()) return;
  stepping_ = true;
  const engine::TimeState& time = engine_.time();
  const double dt = time.DeltaSeconds();
  const uint64_t frame = time.FrameCount();
  Arm(time.Time(), frame);
  // Flights begun on the way start next frame.
  const size_t count = order_.size();
  // Goes by index up to a fixed count because an arrival may launch a weapon and append to order_,
  // which would break iterators.
  for (size_t i = 0; i < count; ++i) {
    Flight& flight = slots_[order_[i]];
    if (!flight.weapon) continue;
    if (flight.flying) Fly(flight, dt, frame);
    // The weapon is checked again since the arrival inside Fly may have removed it.
    if (flight.spinning && flight.weapon) Spin(flight, dt, frame);
  }
  // Closes the gaps in place and keeps the order: slots 4, 7, 9 with 7 finished become 4, 9.
  size_t kept = 0;
  for (size_t i = 0; i < order_.size(); ++i) {
    const uint32_t slot = order_[i];
    const Flight& flight = slots_[slot];
    if (!flight.weapon || !flight.Live()) {
      Release(slot);
      continue;
    }
    order_[kept++] = slot;
  }
  order_.resize(kept);
  stepping_ = false;
}

void WeaponFlights::Arm(double now, uint64_t frame) {
  due_.clear();
  for (const uint32_t slot : order_) {
    const Flight& flight = slots_[slot];
    // Never in the frame it was asked for, as a wait begun in a frame.
    if (flight.arming && flight.armAskedIn < frame && engine::ClockReached(now, flight.armAt))
      due_.push_back({flight.armAt, flight.armOrder, slot});
  }
  if (due_.size() > 1) std::sort(due_.begin(), due_.end());
  // Due weapons are gathered before any is armed, so nothing is called while order_ is being
  // walked. The flag is read again because arming one weapon may cancel another.
  for (const DueArming& due : due_) {
    Flight& flight = slots_[due.slot];
    if (!flight.arming) continue;
    flight.arming = false;
    if (WeaponController* weapon = flight.weapon.Get()) weapon->ArmCollider();
  }
}

void WeaponFlights::Fly(Flight& flight, double dt, uint64_t frame) {
  if (flight.pathFresh) {
    flight.pathFresh = false;
    if (flight.pathMadeIn == frame) dt = 0.0;
  }
  flight.pathClock += dt;
  // Checked before visibility, so a weapon that hit and went out of sight still arrives and
  // returns to its pool.
  if (engine::ClockReached(flight.pathClock, flight.pathSeconds)) {
    Arrive(flight);
    return;
  }
  WeaponController& weapon = *flight.weapon.Get();
  // A weapon that has hit is out of sight until its pool takes it back.
  if (!weapon.sceneObject().ActiveInHierarchy()) return;
  // For a 0.8 s path the rate is 1.25, so at 0.4 s the weapon is at 0.5 of the path.
  weapon.transform().SetPosition(flight.path.Evaluate(static_cast<float>(flight.pathClock) * flight.pathRate));
}

void WeaponFlights::Arrive(Flight& flight) {
  // Cleared before the callbacks, so a relaunch made from inside them is not undone.
  flight.flying = false;
  WeaponController& weapon = *flight.weapon.Get();
  weapon.transform().SetPosition(flight.path.Evaluate(1.0f));
  WeaponPoolManager* pool = flight.pool.Get();
  if (!pool) return;
  try {
    // The spin stops and a bomb blows up where it landed before the pool takes the weapon. An
    // exception from either call is logged here, so the other flights still get their step.
    weapon.StopRotatingWeapon();
    pool->SetPool(flight.weapon);
  } catch (const std::exception& e) {
    engine::Log::Error("The end of the flight of " + weapon.Describe() + " failed: " + e.what());
  } catch (...) {
    engine::Log::Error("The end of the flight of " + weapon.Describe() + " failed");
  }
}

void WeaponFlights::Spin(Flight& flight, double dt, uint64_t frame) {
  WeaponController& weapon = *flight.weapon.Get();
  engine::Transform& transform = weapon.transform();
  if (flight.spinFresh) {
    flight.spinFresh = false;
    if (flight.spinMadeIn == frame) dt = 0.0;
    // Throws start their weapons unrotated towards one target: the angles worked
    // out for the last spin serve the next one from the very same rotation.
    const engine::Quaternion from = transform.LocalRotation();
    // Compared bit by bit: a difference in form only, such as -0 against 0, merely costs a new
    // calculation.
    if (!lastSpin_.known || std::memcmp(&from, &lastSpin_.from, sizeof from) != 0 ||
        std::memcmp(&flight.spinTarget, &lastSpin_.target, sizeof flight.spinTarget) != 0) {
      lastSpin_.from = from;
      lastSpin_.target = flight.spinTarget;
      lastSpin_.start = engine::math::EulerAngles(from);
      lastSpin_.turn = {engine::math::ShortestTurn(lastSpin_.start.x, flight.spinTarget.x),
                        engine::math::ShortestTurn(lastSpin_.start.y, flight.spinTarget.y),
                        engine::math::ShortestTurn(lastSpin_.start.z, flight.spinTarget.z)};
      lastSpin_.known = true;
    }
    flight.spinStart = lastSpin_.start;
    flight.spinTurn = lastSpin_.turn;
  }
  const bool seen = weapon.sceneObject().ActiveInHierarchy();
  flight.spinClock += dt;
  if (engine::ClockReached(flight.spinClock, flight.spinSeconds)) {
    if (flight.spinSeconds <= 0.0f) {
      // A loop of no time turns once and stops.
      flight.spinning = false;
      if (seen) transform.SetLocalRotation(engine::math::Euler(flight.spinStart + flight.spinTurn * 1.0f));
      return;
    }
    // With 0.75 s loops, a clock of 1.6 holds 2 whole loops and keeps 0.1. The slack may count a
    // loop that is a hair short, which would leave the clock below zero, hence the max.
    const double ended = std::floor((flight.spinClock + engine::kClockSlack) / flight.spinSeconds);
    flight.spinLoops += static_cast<int64_t>(ended);
    flight.spinClock = std::max(0.0, flight.spinClock - ended * flight.spinSeconds);
  }
  // Out of sight, the clock and loops have still advanced; only the rotation is skipped.
  if (!seen) return;
  // Loops add up instead of starting over: 2 loops and 0.1 s of 0.75 make about 2.13 turns, so a
  // turn of 90 degrees has reached 192.
  const float turned = static_cast<float>(flight.spinClock) * flight.spinRate + static_cast<float>(flight.spinLoops);
  transform.SetLocalRotation(engine::math::Euler(flight.spinStart + flight.spinTurn * turned));
}

void WeaponFlights::Release(uint32_t slot) {
  Flight& flight = slots_[slot];
  // The weapon's number is reset only if it still points here, so a newer record is not lost.
  if (WeaponController* weapon = flight.weapon.Get())
    if (weapon->_flightSlot == slot) weapon->_flightSlot = kNone;
  flight.weapon = nullptr;
  flight.pool = nullptr;
  flight.flying = flight.spinning = flight.arming = false;
  free_.push_back(slot);
}
