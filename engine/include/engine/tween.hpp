#pragma once
// Tweens: values that move from where they are to a target over a time, with an
// ease, loops and callbacks. Every engine has one TweenManager (a service,
// TweenManager::Of(engine)), which runs once per frame in the tween stage:
// tweens on scaled time advance by the scaled delta (and stand still at a time
// scale of 0), tweens on unscaled time by the real delta.
//
// Game code starts tweens from its component, which then owns them:
//
//   Tweens(*this).MoveXTo(-10.0f, 2.5f).SetEase(Ease::Linear).OnComplete([this] { Arrive(); });
//   Tweens(*this).ScaleTo(*button, 1.15f, 0.5f).SetLoops(-1, LoopType::Yoyo);
//   pulse_ = Tweens(*this).FadeTo(*flash, 0.0f, 0.2f);   // an engine::Tween field
//   pulse_.Kill();                                   // and pulse_ is empty again
//
// Every tween has a target (what it writes into) and may have an owner (the
// component that started it); it dies quietly, without further callbacks, as
// soon as either is destroyed. Deactivating them does not stop it.
//
// A tween keeps the clock of the frame it was made in, as waits do: made
// before the tween stage of a frame, it starts in that stage without moving;
// made later (or in a tween callback), it starts in the next frame's stage. It
// reads its start value from its target when it starts. Both clocks reach an
// end with the same slack (engine::ClockReached), so a tween and a wait of the
// same length, begun together, end in the same frame. Callbacks run on the main
// thread inside the tween stage, in the order the tweens were made, and may
// make or kill tweens.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/callback.hpp"
#include "engine/component.hpp"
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

// What a tween writes: one kind of value on one kind of target.
class TweenValue {
 public:
  virtual ~TweenValue() = default;
  // Reads the start value from the target; runs when the tween starts.
  virtual void Capture() = 0;
  // Writes the value `eased` of the way from start to end, plus `loop` whole
  // changes on top (incremental loops). eased is exactly 1 at the end of a loop.
  virtual void Apply(float eased, int64_t loop) = 0;
};

// A float property of a renderer's own material, named by whatever its
// material takes (an interned MaterialProperty, best, or a name).
template <typename T, typename Property>
class MaterialFloatValue final : public TweenValue {
 public:
  MaterialFloatValue(T& target, Property property, float end)
      : target_(target), property_(std::move(property)), end_(end) {}
  void Capture() override { start_ = static_cast<float>(target_.GetMaterial().GetFloat(property_)); }
  void Apply(float eased, int64_t loop) override {
    float v = start_ + (end_ - start_) * (eased + static_cast<float>(loop));
    if (loop == 0 && eased >= 1.0f) v = end_;  // exact at both ends of the first loop
    if (loop == 0 && eased <= 0.0f) v = start_;
    target_.GetMaterial().SetFloat(property_, v);
  }

 private:
  T& target_;
  Property property_;
  float start_ = 0.0f;
  float end_;
};

}  // namespace detail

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

// A handle to a tween, cheap to copy. Empty when default-made or killed through
// it; a handle whose tween has ended on its own (completed, or its target or
// owner destroyed) stays set but is no longer alive.
class Tween {
 public:
  Tween() = default;

  // True while the tween is waiting to start or running, and its target and
  // owner live.
  bool IsAlive() const;
  explicit operator bool() const { return IsAlive(); }
  // True when the handle holds no tween at all (never set, killed, or Reset).
  bool IsEmpty() const { return manager_.IsUnset(); }
  void Reset() { *this = Tween(); }

  // Without completion nothing more happens: no value is written, no callback
  // runs. With completion the value jumps to where the tween ends (an endless
  // tween: the end of its current loop), then the update and completion callbacks
  // run. Either way this handle is empty afterwards (other copies of it read as
  // not alive). Killing a tween that has ended does nothing.
  void Kill(bool complete = false);

  // Settings; they take effect on a tween that has not ended.
  Tween& SetEase(Ease ease);
  // loops: a count of 1 or more, or -1 for endless (0 counts as 1).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetUnscaled(bool unscaled = true);
  Tween& OnComplete(Callback callback);
  // Runs after every step that wrote a value, the last one included.
  Tween& OnUpdate(Callback callback);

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
// targets. A sequence dies quietly, without further callbacks, when its owner
// or the target or owner of one of its tweens is destroyed.
//
//   Tweens(*this).NewSequence()
//       .Append(Tweens(*this).ScaleTo(1.2f, 0.1f))
//       .Join(Tweens(*this).FadeTo(*glow, 1.0f, 0.1f))   // alongside the scale
//       .AppendDelay(0.3f)
//       .AppendCallback([this] { Fire(); })
//       .Append(Tweens(*this).ScaleTo(1.0f, 0.2f));
class Sequence : public Tween {
 public:
  Sequence() = default;
  // Adds a tween that has not started yet at the end. The sequence now drives
  // it: its own time setting is ignored, and an endless tween plays one loop.
  Sequence& Append(const Tween& tween);
  // Adds a tween that starts together with the one appended last (or at the
  // start, when it is the first); what follows waits for the later of them.
  Sequence& Join(const Tween& tween);
  // Waits `seconds` before what is appended next.
  Sequence& AppendDelay(float seconds);
  // Runs `call` when the sequence reaches this point (not on a yoyo's way back).
  Sequence& AppendCallback(Callback call);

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

// Starts tweens. From a component, use Tweens(*this) (a TweenStarter), which
// makes that component their owner as well; the manager's own calls make
// tweens owned by their target only.
class TweenManager : public Object {
 public:
  // Hooks itself into the engine's tween stage.
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The engine's tween manager, made on first use.
  static TweenManager& Of(Engine& engine);

  // One tween step by these deltas for every tween; the engine's tween stage
  // does this once per frame (keeping the clock of the frame a tween was made in).
  void Update(double scaledDelta, double unscaledDelta);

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
  // The points are copied into storage the manager reuses: no allocation.
  Tween FollowPath(TweenTarget target, std::span<const Vector3> points, float duration, int resolution = 10);
  Tween FollowPath(TweenTarget target, std::initializer_list<Vector3> points, float duration, int resolution = 10) {
    return FollowPath(target, std::span<const Vector3>(points.begin(), points.size()), duration, resolution);
  }

  // --- values through a getter and a setter, which may touch `target` (and
  // the owner) only: the tween ends quietly once `target` is destroyed ---
  Tween FloatTo(const Object& target, std::function<float()> getter,
                std::function<void(float)> setter, float end, float duration);
  // Writes whole values only: the interpolation rounded to the nearest.
  Tween IntTo(const Object& target, std::function<int32_t()> getter,
              std::function<void(int32_t)> setter, int32_t end, float duration);
  Tween ColorTo(const Object& target, std::function<Color()> getter,
                std::function<void(const Color&)> setter, const Color& end, float duration);

  // --- components with the agreed accessors ---
  template <FillTarget T>
  Tween FillTo(T& image, float end, float duration) {
    T* p = &image;
    return FloatTo(image, [p] { return static_cast<float>(p->FillAmount()); },
                   [p](float v) { p->SetFillAmount(v); }, end, duration);
  }
  template <ColorTarget T>
  Tween ColorTo(T& target, const Color& end, float duration) {
    T* p = &target;
    return ColorTo(target, [p] { return static_cast<Color>(p->GetColor()); },
                   [p](const Color& c) { p->SetColor(c); }, end, duration);
  }
  // Alpha only; the colour channels stay as they are at each step.
  template <ColorTarget T>
  Tween FadeTo(T& target, float alpha, float duration) {
    T* p = &target;
    return FloatTo(target, [p] { return static_cast<Color>(p->GetColor()).a; },
                   [p](float a) {
                     Color c = p->GetColor();
                     c.a = a;
                     p->SetColor(c);
                   },
                   alpha, duration);
  }
  // A float of the renderer's own material (not the shared one), named by an
  // interned property (engine::MaterialProperty: no string is compared while
  // it runs) or by its name. Kept in the tween's own storage: no allocation.
  template <MaterialTarget T, typename Property>
    requires requires(T& t, const Property& property, float v) {
      { t.GetMaterial().GetFloat(property) } -> std::convertible_to<float>;
      t.GetMaterial().SetFloat(property, v);
    }
  Tween MaterialFloatTo(T& renderer, Property property, float end, float duration) {
    return Make<detail::MaterialFloatValue<T, Property>>(duration, &renderer, renderer, std::move(property), end);
  }

  // An empty sequence; append tweens to it before the next tween step.
  Sequence NewSequence();

 private:
  friend class Tween;
  friend class Sequence;
  friend class TweenStarter;
  struct State;

  // A new tween writing a V made from `args`, kept in the tween's own storage
  // when it fits (below).
  template <typename V, typename... Args>
  Tween Make(float duration, const Object* target, Args&&... args);
  uint32_t Reserve();
  void* InlineStorage(uint32_t slot, size_t size, size_t align);
  void Unreserve(uint32_t slot);
  Tween Adopt(uint32_t slot, detail::TweenValue* value, bool inlined, float duration,
              const Object* target);
  // Handle plumbing.
  bool IsAlive(uint32_t slot, uint32_t generation) const;
  void Kill(uint32_t slot, uint32_t generation, bool complete);
  void SetEase(uint32_t slot, uint32_t generation, Ease ease);
  void SetLoops(uint32_t slot, uint32_t generation, int loops, LoopType type);
  void SetUnscaled(uint32_t slot, uint32_t generation, bool unscaled);
  void SetOnComplete(uint32_t slot, uint32_t generation, Callback callback);
  void SetOnUpdate(uint32_t slot, uint32_t generation, Callback callback);
  float Duration(uint32_t slot, uint32_t generation) const;
  double Elapsed(uint32_t slot, uint32_t generation) const;
  int CompletedLoops(uint32_t slot, uint32_t generation) const;
  void Append(uint32_t sequenceSlot, uint32_t sequenceGeneration, uint32_t slot,
              uint32_t generation, bool join);
  void AppendStep(uint32_t sequenceSlot, uint32_t sequenceGeneration, float seconds,
                  Callback call);
  void StepFrame();

  Engine& engine_;
  int hookId_ = 0;
  const Object* owner_ = nullptr;  // the component starting tweens just now, if any
  std::unique_ptr<State> state_;
};

// Starts tweens owned by one component: what Tweens(component) returns. The
// calls are the manager's; a transform call without a target moves the
// owner's own object. Use it at once; it is not meant to be kept.
class TweenStarter {
 public:
  TweenStarter(TweenManager& manager, Component& owner) : manager_(manager), owner_(owner) {}

  Tween MoveTo(TweenTarget target, const Vector3& position, float duration) {
    return With([&] { return manager_.MoveTo(target, position, duration); });
  }
  Tween MoveTo(const Vector3& position, float duration) { return MoveTo(Self(), position, duration); }
  Tween MoveXTo(TweenTarget target, float x, float duration) {
    return With([&] { return manager_.MoveXTo(target, x, duration); });
  }
  Tween MoveXTo(float x, float duration) { return MoveXTo(Self(), x, duration); }
  Tween LocalMoveTo(TweenTarget target, const Vector3& position, float duration) {
    return With([&] { return manager_.LocalMoveTo(target, position, duration); });
  }
  Tween LocalMoveTo(const Vector3& position, float duration) {
    return LocalMoveTo(Self(), position, duration);
  }
  Tween LocalMoveYTo(TweenTarget target, float y, float duration) {
    return With([&] { return manager_.LocalMoveYTo(target, y, duration); });
  }
  Tween LocalMoveYTo(float y, float duration) { return LocalMoveYTo(Self(), y, duration); }
  Tween ScaleTo(TweenTarget target, float uniform, float duration) {
    return With([&] { return manager_.ScaleTo(target, uniform, duration); });
  }
  Tween ScaleTo(TweenTarget target, const Vector3& scale, float duration) {
    return With([&] { return manager_.ScaleTo(target, scale, duration); });
  }
  Tween ScaleTo(float uniform, float duration) { return ScaleTo(Self(), uniform, duration); }
  Tween ScaleTo(const Vector3& scale, float duration) { return ScaleTo(Self(), scale, duration); }
  Tween LocalRotateTo(TweenTarget target, const Vector3& eulerDegrees, float duration) {
    return With([&] { return manager_.LocalRotateTo(target, eulerDegrees, duration); });
  }
  Tween LocalRotateTo(TweenTarget target, const Quaternion& rotation, float duration) {
    return With([&] { return manager_.LocalRotateTo(target, rotation, duration); });
  }
  Tween LocalRotateTo(const Vector3& eulerDegrees, float duration) {
    return LocalRotateTo(Self(), eulerDegrees, duration);
  }
  Tween LocalRotateTo(const Quaternion& rotation, float duration) {
    return LocalRotateTo(Self(), rotation, duration);
  }
  Tween FollowPath(TweenTarget target, std::span<const Vector3> points, float duration, int resolution = 10) {
    return With([&] { return manager_.FollowPath(target, points, duration, resolution); });
  }
  Tween FollowPath(TweenTarget target, std::initializer_list<Vector3> points, float duration, int resolution = 10) {
    return With([&] { return manager_.FollowPath(target, points, duration, resolution); });
  }
  Tween FollowPath(std::span<const Vector3> points, float duration, int resolution = 10) {
    return FollowPath(Self(), points, duration, resolution);
  }
  Tween FollowPath(std::initializer_list<Vector3> points, float duration, int resolution = 10) {
    return FollowPath(Self(), points, duration, resolution);
  }

  Tween FloatTo(const Object& target, std::function<float()> getter,
                std::function<void(float)> setter, float end, float duration) {
    return With([&] { return manager_.FloatTo(target, std::move(getter), std::move(setter), end, duration); });
  }
  Tween IntTo(const Object& target, std::function<int32_t()> getter,
              std::function<void(int32_t)> setter, int32_t end, float duration) {
    return With([&] { return manager_.IntTo(target, std::move(getter), std::move(setter), end, duration); });
  }
  Tween ColorTo(const Object& target, std::function<Color()> getter,
                std::function<void(const Color&)> setter, const Color& end, float duration) {
    return With([&] { return manager_.ColorTo(target, std::move(getter), std::move(setter), end, duration); });
  }
  template <FillTarget T>
  Tween FillTo(T& image, float end, float duration) {
    return With([&] { return manager_.FillTo(image, end, duration); });
  }
  template <ColorTarget T>
  Tween ColorTo(T& target, const Color& end, float duration) {
    return With([&] { return manager_.ColorTo(target, end, duration); });
  }
  template <ColorTarget T>
  Tween FadeTo(T& target, float alpha, float duration) {
    return With([&] { return manager_.FadeTo(target, alpha, duration); });
  }
  template <MaterialTarget T, typename Property>
  Tween MaterialFloatTo(T& renderer, Property property, float end, float duration) {
    return With([&] { return manager_.MaterialFloatTo(renderer, std::move(property), end, duration); });
  }
  Sequence NewSequence();

 private:
  TweenTarget Self() const { return TweenTarget(owner_); }
  template <typename F>
  auto With(F&& start) -> decltype(start()) {
    struct Owning {
      TweenManager& m;
      const Object* previous;
      ~Owning() { m.owner_ = previous; }
    } owning{manager_, manager_.owner_};
    manager_.owner_ = &owner_;
    return start();
  }

  TweenManager& manager_;
  Component& owner_;
};

// Tweens owned by `owner`: each dies quietly, callbacks and all, when the owner
// or the tween's target is destroyed. With no target given, a transform tween
// moves the owner's own object. Inside a component (found by argument lookup):
//
//   Tweens(*this).ScaleTo(1.15f, 0.5f).SetLoops(-1, engine::LoopType::Yoyo);
//   Tweens(*this).MoveTo(enemy, hitPoint, 0.3f).OnComplete([this] { Land(); });
//   Tweens(*this).IntTo(*label_, [this] { return shown_; },    // label_: a Ref<TextLabel>
//                       [this](int v) { shown_ = v; label_->SetText(std::to_string(v)); }, 500, 0.5f);
//
// A value tween names the object its setter writes into (here the label):
// it dies with that object as well as with the owner.
TweenStarter Tweens(Component& owner);

template <typename V, typename... Args>
Tween TweenManager::Make(float duration, const Object* target, Args&&... args) {
  const uint32_t slot = Reserve();
  void* storage = InlineStorage(slot, sizeof(V), alignof(V));
  V* value = nullptr;
  try {
    value = storage ? new (storage) V(std::forward<Args>(args)...) : new V(std::forward<Args>(args)...);
  } catch (...) {
    Unreserve(slot);
    throw;
  }
  return Adopt(slot, value, storage != nullptr, duration, target);
}

}  // namespace engine
