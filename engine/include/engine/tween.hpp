#pragma once
// Tweens: values that move from where they are to a target over a time, with an
// ease, loops and callbacks. Every engine owns one TweenManager (engine.tweens()),
// which the frame runs once per frame in its tween step: tweens on scaled time
// advance by the scaled delta (and stand still at a time scale of 0), tweens on
// unscaled time by the real delta.
//
//   auto& tweens = engine.tweens();
//   tweens.MoveXTo(scenery, -10.0f, 2.5f).SetEase(Ease::Linear).OnComplete([&] { Arrive(); });
//   tweens.ScaleTo(button, 1.15f, 0.5f).SetLoops(-1, LoopType::Yoyo);
//
// A tween starts on the first tween step after it was made and reads its start
// value from its target at that moment; a tween made inside a tween callback
// starts on the next frame. Callbacks run on the main thread inside the tween
// step, in the order the tweens were made, and may make or kill tweens.
//
// A tween on a scene object or component dies quietly, without its callbacks,
// once that object is destroyed. Deactivating the object does not stop it.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ease.hpp"
#include "engine/math.hpp"
#include "engine/ref.hpp"

namespace engine {

class Engine;
class SceneObject;
class Component;
class Transform;
class TweenManager;
namespace detail {
class TweenValue;
}

enum class LoopType : uint8_t {
  Restart,      // every loop plays from the start value to the end value
  Yoyo,         // odd loops play forward, even loops play back: two loops end at the start
  Incremental,  // every loop starts where the last ended and adds the same change again
};

// What a transform tween moves, and whose life it shares: a scene object, or a
// component (the tween then dies with the component, and moves its object).
struct TweenTarget {
  TweenTarget(SceneObject& object);  // NOLINT: targets are passed as they are
  TweenTarget(Component& component);  // NOLINT
  TweenTarget(Transform& transform);  // NOLINT: the transform's own scene object

  Transform* transform;
  const Object* owner;
};

// A handle to a tween, cheap to copy. Empty when default-made; a handle whose
// tween has ended (completed or killed) stays set but is no longer alive.
class Tween {
 public:
  Tween() = default;

  // True while the tween is waiting to start or running, and its target lives.
  bool IsAlive() const;
  explicit operator bool() const { return IsAlive(); }
  // True when the handle holds no tween at all (never set, or Reset).
  bool IsEmpty() const { return manager_.IsUnset(); }
  void Reset() { *this = Tween(); }

  // Without completion nothing more happens: no value is written, no callback
  // runs. With completion the value jumps to where the tween ends (an endless
  // tween: the end of its current loop), then the update and completion callbacks
  // run. Killing a tween that has ended does nothing.
  void Kill(bool complete = false);

  // Settings; they take effect on a tween that has not ended.
  Tween& SetEase(Ease ease);
  // loops: a count of 1 or more, or -1 for endless (0 counts as 1).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetUnscaled(bool unscaled = true);
  Tween& OnComplete(std::function<void()> callback);
  // Runs after every step that wrote a value, the last one included.
  Tween& OnUpdate(std::function<void()> callback);

  // Seconds of one loop (a sequence: of all its tweens), seconds played over all
  // loops, and loops finished so far.
  float Duration() const;
  double Elapsed() const;
  int CompletedLoops() const;

  friend bool operator==(const Tween& a, const Tween& b) {
    return a.manager_ == b.manager_ && a.slot_ == b.slot_ && a.generation_ == b.generation_;
  }

 protected:
  friend class TweenManager;
  friend class Sequence;
  Tween(TweenManager& manager, uint32_t slot, uint32_t generation);

  Ref<TweenManager> manager_;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// Tweens played one after another on one clock. Each keeps its own ease, loop
// count and callbacks; each reads its start value when its turn comes, so a
// callback of one can set up the next. The sequence's own ease (linear unless
// set) bends its clock. It loops by restarting or as a yoyo, whose way back
// plays the tweens backwards, last first, with update callbacks but no
// completions; incremental loops restart, since its tweens go to fixed
// targets. A sequence dies quietly, without further callbacks, when the target
// of one of its tweens is destroyed.
class Sequence : public Tween {
 public:
  Sequence() = default;
  // Adds a tween that has not started yet at the end. The sequence now drives
  // it: its own time setting is ignored, and an endless tween plays one loop.
  Sequence& Append(const Tween& tween);

 private:
  friend class TweenManager;
  explicit Sequence(const Tween& tween) : Tween(tween) {}
};

template <typename T>
concept FillTarget = std::derived_from<T, Object> && requires(T& t, float v) {
  { t.FillAmount() } -> std::convertible_to<float>;
  t.SetFillAmount(v);
};

template <typename T>
concept ColorTarget = std::derived_from<T, Object> && requires(T& t, const Color& c) {
  { t.GetColor() } -> std::convertible_to<Color>;
  t.SetColor(c);
};

template <typename T>
concept MaterialTarget =
    std::derived_from<T, Object> && requires(T& t, std::string_view name, float v) {
      { t.GetMaterial().GetFloat(name) } -> std::convertible_to<float>;
      t.GetMaterial().SetFloat(name, v);
    };

class TweenManager : public Object {
 public:
  // Hooks itself into the engine's tween step.
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // One tween step; the engine calls it once per frame.
  void Update(float scaledDelta, float unscaledDelta);

  // Tweens (sequences and the tweens in them included) not yet ended and cleared away.
  size_t Count() const;
  // Kills every tween, with or without completion, in the order they were made.
  void KillAll(bool complete = false);

  // --- transforms ---
  Tween MoveTo(TweenTarget target, const Vector3& position, float duration);  // world
  Tween MoveXTo(TweenTarget target, float x, float duration);                 // world x
  Tween LocalMoveTo(TweenTarget target, const Vector3& position, float duration);
  Tween LocalMoveYTo(TweenTarget target, float y, float duration);
  Tween ScaleTo(TweenTarget target, float uniform, float duration);  // local scale
  Tween ScaleTo(TweenTarget target, const Vector3& scale, float duration);
  // Local rotation to Euler angles (degrees), each angle the short way round; a
  // difference of exactly 180 degrees keeps the sign of target - start.
  Tween LocalRotateTo(TweenTarget target, const Vector3& eulerDegrees, float duration);
  // Local rotation to a quaternion, the short way round.
  Tween LocalRotateTo(TweenTarget target, const Quaternion& rotation, float duration);
  // World position along a Catmull-Rom path through `points` (the first point is
  // where it starts), at an even speed measured with `resolution` pieces per segment.
  Tween FollowPath(TweenTarget target, std::vector<Vector3> points, float duration,
                   int resolution = 10);

  // --- values through a getter and a setter; `owner`, when given, ends the
  // tween quietly once that object is destroyed ---
  Tween FloatTo(std::function<float()> getter, std::function<void(float)> setter, float end,
                float duration, const Object* owner = nullptr);
  // Writes whole values only: the interpolation rounded to the nearest.
  Tween IntTo(std::function<int32_t()> getter, std::function<void(int32_t)> setter, int32_t end,
              float duration, const Object* owner = nullptr);
  Tween ColorTo(std::function<Color()> getter, std::function<void(const Color&)> setter,
                const Color& end, float duration, const Object* owner = nullptr);

  // --- components with the agreed accessors ---
  template <FillTarget T>
  Tween FillTo(T& image, float end, float duration) {
    T* p = &image;
    return FloatTo([p] { return static_cast<float>(p->FillAmount()); },
                   [p](float v) { p->SetFillAmount(v); }, end, duration, p);
  }
  template <ColorTarget T>
  Tween ColorTo(T& target, const Color& end, float duration) {
    T* p = &target;
    return ColorTo([p] { return static_cast<Color>(p->GetColor()); },
                   [p](const Color& c) { p->SetColor(c); }, end, duration, p);
  }
  // Alpha only; the colour channels stay as they are at each step.
  template <ColorTarget T>
  Tween FadeTo(T& target, float alpha, float duration) {
    T* p = &target;
    return FloatTo([p] { return static_cast<Color>(p->GetColor()).a; },
                   [p](float a) {
                     Color c = p->GetColor();
                     c.a = a;
                     p->SetColor(c);
                   },
                   alpha, duration, p);
  }
  // A named float of the renderer's own material (not the shared one).
  template <MaterialTarget T>
  Tween MaterialFloatTo(T& renderer, std::string property, float end, float duration) {
    T* p = &renderer;
    auto name = std::make_shared<const std::string>(std::move(property));
    return FloatTo([p, name] { return static_cast<float>(p->GetMaterial().GetFloat(*name)); },
                   [p, name](float v) { p->GetMaterial().SetFloat(*name, v); }, end, duration, p);
  }

  // An empty sequence; append tweens to it before the next tween step.
  Sequence NewSequence();

 private:
  friend class Tween;
  friend class Sequence;
  struct State;

  Tween Create(std::unique_ptr<detail::TweenValue> value, float duration, const Object* owner);
  // Handle plumbing.
  bool IsAlive(uint32_t slot, uint32_t generation) const;
  void Kill(uint32_t slot, uint32_t generation, bool complete);
  void SetEase(uint32_t slot, uint32_t generation, Ease ease);
  void SetLoops(uint32_t slot, uint32_t generation, int loops, LoopType type);
  void SetUnscaled(uint32_t slot, uint32_t generation, bool unscaled);
  void SetOnComplete(uint32_t slot, uint32_t generation, std::function<void()> callback);
  void SetOnUpdate(uint32_t slot, uint32_t generation, std::function<void()> callback);
  float Duration(uint32_t slot, uint32_t generation) const;
  double Elapsed(uint32_t slot, uint32_t generation) const;
  int CompletedLoops(uint32_t slot, uint32_t generation) const;
  void Append(uint32_t sequenceSlot, uint32_t sequenceGeneration, uint32_t slot,
              uint32_t generation);

  Engine& engine_;
  int hookId_ = 0;
  std::unique_ptr<State> state_;
};

// The current engine's tween manager, for game code.
TweenManager& Tweens();

}  // namespace engine
