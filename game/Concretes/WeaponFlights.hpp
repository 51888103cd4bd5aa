#pragma once
// Every thrown weapon's flight, stepped together once a frame: its path, its
// spin and the arming of its collider. A busy battle starts and ends a couple
// of dozen flights a frame; one record each in reused storage, advanced by one
// update over all of them, costs far less than a path tween, a spin tween and
// an arming routine per weapon, and moves the weapons exactly as those did:
//
// - the path: a Catmull-Rom path walked evenly (linear) over its seconds; at
//   its end the weapon is put on the last point, stops spinning (a bomb
//   explodes) and goes back to its pool, in the order the flights began;
// - the spin: the local rotation turns to the target Euler angles, the short
//   way, once every loop's seconds, each loop adding the same turn again,
//   until it is stopped;
// - the arming: the collider turns on once its seconds have passed, never in
//   the frame it was asked for; a weapon deactivated before then stays unarmed.
//   Weapons due in the same frame are armed earliest due first, then in the
//   order they were asked for, as the routines that did it were resumed.
//
// Clocks run on scaled time and keep the frame they were started in: started
// before this frame's step, they begin in it without moving. The step runs in
// the engine's tween stage, right after the tweens, so arrivals come after the
// throws of the routine stage and before the late-frame calls. A flight whose
// weapon is destroyed ends quietly; a weapon that has hit (inactive) flies on
// unseen to the end of its path, as it always did, and is not moved meanwhile.
//
// One per engine: WeaponFlights::Of(engine).

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "engine/catmull_rom_path.hpp"
#include "engine/engine.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

class WeaponController;
class WeaponPoolManager;

class WeaponFlights {
 public:
  explicit WeaponFlights(engine::Engine& engine);
  ~WeaponFlights();
  WeaponFlights(const WeaponFlights&) = delete;
  WeaponFlights& operator=(const WeaponFlights&) = delete;
  static WeaponFlights& Of(engine::Engine& engine) { return engine.Service<WeaponFlights>(); }

  // Sends `weapon` along the path through `points` (measured in `resolution`
  // pieces a segment) in `seconds`; at its end the weapon stops rotating and
  // goes back to `pool`.
  void Launch(WeaponController& weapon, WeaponPoolManager& pool, std::span<const engine::Vector3> points,
              float seconds, int resolution);
  // Spins `weapon` towards `eulerDegrees` and on, one turn every `loopSeconds`.
  void StartSpin(WeaponController& weapon, const engine::Vector3& eulerDegrees, float loopSeconds);
  void StopSpin(WeaponController& weapon);
  bool IsSpinning(const WeaponController& weapon) const;
  // Turns the weapon's collider on after `seconds`; an earlier request still
  // waiting keeps its own time.
  void ArmAfter(WeaponController& weapon, float seconds);
  // The weapon was deactivated: a pending arming is dropped.
  void CancelArming(WeaponController& weapon);

  // Weapons with a path, a spin or an arming under way.
  size_t Count() const { return order_.size(); }

 private:
  static constexpr uint32_t kNone = ~0u;
  static constexpr uint64_t kNoFrame = ~0ull;

  struct Flight {
    engine::Ref<WeaponController> weapon;
    engine::Ref<WeaponPoolManager> pool;
    engine::CatmullRomPath path;  // its storage is kept for the next flight in this slot
    double pathClock = 0.0;
    float pathSeconds = 0.0f;
    float pathRate = 0.0f;  // 1 / pathSeconds
    uint64_t pathMadeIn = kNoFrame;
    bool flying = false;
    bool pathFresh = false;

    bool spinning = false;
    bool spinFresh = false;
    uint64_t spinMadeIn = kNoFrame;
    double spinClock = 0.0;  // seconds into the current loop
    int64_t spinLoops = 0;   // loops finished
    float spinSeconds = 0.0f;
    float spinRate = 0.0f;
    engine::Vector3 spinTarget{0.0f};
    engine::Vector3 spinStart{0.0f};
    engine::Vector3 spinTurn{0.0f};

    bool arming = false;
    double armAt = 0.0;  // on the scaled clock
    uint64_t armAskedIn = 0;
    uint64_t armOrder = 0;

    bool Live() const { return flying || spinning || arming; }
  };
  struct DueArming {
    double at;
    uint64_t order;
    uint32_t slot;
    bool operator<(const DueArming& o) const { return at != o.at ? at < o.at : order < o.order; }
  };

  Flight* Find(const WeaponController& weapon);
  const Flight* Find(const WeaponController& weapon) const;
  Flight& FindOrMake(WeaponController& weapon);
  // The frame a clock started now counts from: none while stepping (it begins
  // next frame), this frame otherwise.
  uint64_t StartFrame() const;
  void Step();
  void Arm(double now, uint64_t frame);
  void Fly(Flight& flight, double dt, uint64_t frame);
  void Spin(Flight& flight, double dt, uint64_t frame);
  void Arrive(Flight& flight);
  void Release(uint32_t slot);

  // The start angles and turn of the last spin begun, by rotation and target.
  struct SpinStart {
    bool known = false;
    engine::Quaternion from{1.0f, 0.0f, 0.0f, 0.0f};
    engine::Vector3 target{0.0f};
    engine::Vector3 start{0.0f};
    engine::Vector3 turn{0.0f};
  };

  engine::Engine& engine_;
  int hookId_ = 0;
  bool stepping_ = false;
  uint64_t nextArmOrder_ = 0;
  std::deque<Flight> slots_;  // a deque: a record stays put while a callback makes another
  std::vector<uint32_t> free_;
  std::vector<uint32_t> order_;  // live records, in the order they began
  std::vector<DueArming> due_;
  SpinStart lastSpin_;
};
