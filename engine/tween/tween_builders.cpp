// The kinds of value a tween can write, and the manager's calls that make them.

#include <cmath>

#include "engine/catmull_rom_path.hpp"
#include "engine/component.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"
#include "engine/tween.hpp"
#include "tween_records.hpp"

namespace engine {

namespace {

// start + (end - start) x (eased + loop), exact at both ends of the first loop.
template <typename V>
V Blend(const V& start, const V& end, float eased, int64_t loop) {
  if (loop == 0) {
    if (eased >= 1.0f) return end;
    if (eased <= 0.0f) return start;
  }
  // Later loops continue past the end: from 2 to 5, with loop 1 and eased at 0.5, the result is 2
  // + 3 x 1.5 = 6.5.
  return start + (end - start) * (eased + static_cast<float>(loop));
}

// Passes through Vector4 so that the template above blends all four channels, alpha included, by
// the same rules as the other values.
Color Blend(const Color& a, const Color& b, float eased, int64_t loop) {
  const Vector4 v = Blend(Vector4(a.r, a.g, a.b, a.a), Vector4(b.r, b.g, b.b, b.a), eased, loop);
  return {v.x, v.y, v.z, v.w};
}

// Names which transform property a TransformValue reads and writes. PositionX and LocalPositionY
// change one axis and leave the other two to whoever else moves the object.
enum class Channel : uint8_t { Position, PositionX, LocalPosition, LocalPositionY, LocalScale };

// Capture must run before Apply, since start_ is zero until then. The transform is held by
// reference, so neither may be called once it is gone.
class TransformValue final : public detail::TweenValue {
 public:
  TransformValue(Transform& t, Channel channel, const Vector3& end)
      : t_(t), channel_(channel), end_(end) {}

  void Capture() override {
    switch (channel_) {
      case Channel::Position:
      case Channel::PositionX:
        start_ = t_.Position();
        break;
      case Channel::LocalPosition:
      case Channel::LocalPositionY:
        start_ = t_.LocalPosition();
        break;
      case Channel::LocalScale:
        start_ = t_.LocalScale();
        break;
    }
  }

  void Apply(float eased, int64_t loop) override {
    switch (channel_) {
      case Channel::Position:
        t_.SetPosition(Blend(start_, end_, eased, loop));
        break;
      case Channel::PositionX: {
        // The position is read afresh on each call and only x is replaced. Writing back the
        // captured vector would undo any movement on y and z made since the start.
        Vector3 p = t_.Position();
        p.x = Blend(start_.x, end_.x, eased, loop);
        t_.SetPosition(p);
        break;
      }
      case Channel::LocalPosition:
        t_.SetLocalPosition(Blend(start_, end_, eased, loop));
        break;
      case Channel::LocalPositionY: {
        Vector3 p = t_.LocalPosition();
        p.y = Blend(start_.y, end_.y, eased, loop);
        t_.SetLocalPosition(p);
        break;
      }
      case Channel::LocalScale:
        t_.SetLocalScale(Blend(start_, end_, eased, loop));
        break;
    }
  }

 private:
  Transform& t_;
  Channel channel_;
  Vector3 start_{0.0f};
  Vector3 end_;
};

// Blends the three angles separately rather than along a single arc. The end angles serve only to
// work out turn_ in Capture; Apply uses the start and the turn.
class EulerRotationValue final : public detail::TweenValue {
 public:
  EulerRotationValue(Transform& t, const Vector3& end) : t_(t), end_(end) {}

  void Capture() override {
    start_ = t_.LocalEulerAngles();
    turn_ = {math::ShortestTurn(start_.x, end_.x), math::ShortestTurn(start_.y, end_.y),
             math::ShortestTurn(start_.z, end_.z)};
  }
  void Apply(float eased, int64_t loop) override {
    // Starting at 10 degrees with a turn of 90, loop 1 at eased 0.5 gives 10 + 90 x 1.5 = 145
    // degrees, so incremental loops keep turning the same way.
    t_.SetLocalRotation(math::Euler(start_ + turn_ * (eased + static_cast<float>(loop))));
  }

 private:
  Transform& t_;
  Vector3 end_;
  Vector3 start_{0.0f};
  Vector3 turn_{0.0f};
};

class QuaternionRotationValue final : public detail::TweenValue {
 public:
  // The end is normalised here and the start in Capture, because slerp and the w-based angle below
  // both rely on unit quaternions.
  QuaternionRotationValue(Transform& t, const Quaternion& end)
      : t_(t), end_(glm::normalize(end)) {}

  void Capture() override {
    start_ = glm::normalize(t_.LocalRotation());
    // The change as a turn about one axis, the short way (for incremental loops).
    Quaternion change = glm::normalize(glm::inverse(start_) * end_);
    // A quaternion and its negative are the same rotation, but the one with positive w describes
    // the shorter turn: w = -0.5 would mean 240 degrees, while 0.5 means 120.
    if (change.w < 0.0f) change = -change;
    const float s = std::sqrt(std::max(0.0f, 1.0f - change.w * change.w));
    // Rounding can leave w slightly above 1, for which acos gives NaN; the min prevents that.
    angle_ = 2.0f * std::acos(std::min(1.0f, change.w));
    // Dividing by s, the sine of half the angle, recovers the unit axis. With almost no turn s is
    // near zero and the axis is undefined, so a fixed one is used; the angle is then too small for
    // the choice to show.
    axis_ = s > 1e-6f ? Vector3(change.x, change.y, change.z) / s : Vector3(0, 0, 1);
  }
  void Apply(float eased, int64_t loop) override {
    if (loop == 0) {
      // The two ends are written as stored instead of being computed, so the first loop starts and
      // finishes without rounding drift.
      t_.SetLocalRotation(eased >= 1.0f   ? end_
                          : eased <= 0.0f ? start_
                                          : glm::slerp(start_, end_, eased));
      return;
    }
    // Slerp covers only the stretch between start and end, so later loops turn about the captured
    // axis instead. With a 90 degree change, loop 1 at eased 0.5 stands 135 degrees from the
    // start.
    t_.SetLocalRotation(
        start_ * glm::angleAxis(angle_ * (eased + static_cast<float>(loop)), axis_));
  }

 private:
  Transform& t_;
  Quaternion end_;
  Quaternion start_{1, 0, 0, 0};
  float angle_ = 0.0f;
  Vector3 axis_{0, 0, 1};
};

// Its path comes from the manager's kept paths and goes back there.
class PathValue final : public detail::TweenValue {
 public:
  // Takes over a kept path, if there is one, so that its vectors' storage can be reused. Assign
  // then replaces the old points and lengths, so nothing of the earlier path shows through.
  PathValue(Transform& t, std::vector<CatmullRomPath>& kept, std::span<const Vector3> points, int resolution)
      : t_(t), kept_(kept) {
    if (!kept_.empty()) {
      path_ = std::move(kept_.back());
      kept_.pop_back();
    }
    path_.Assign(points, resolution);
  }
  // Hands the path back to the kept list, which must therefore outlive this value. The push can
  // fail for lack of memory, and an exception must not leave a destructor.
  ~PathValue() override {
    try {
      kept_.push_back(std::move(path_));
    } catch (...) {
      // Nowhere to keep it: it is freed with the value.
    }
  }
  PathValue(const PathValue&) = delete;
  PathValue& operator=(const PathValue&) = delete;

  // There is nothing to capture, since the points fix every position. The object is placed at the
  // first point when the tween begins, wherever it stood before.
  void Capture() override {}
  void Apply(float eased, int64_t loop) override {
    // The eased value is a share of the path's measured length, not of its point count, so
    // unevenly spaced points do not change the speed. In loop 2, a path from x = 0 to x = 4 is
    // shifted by 8.
    Vector3 p = path_.Evaluate(eased);
    // Incremental loops carry on from the end as far again.
    if (loop != 0 && !path_.Points().empty())
      p += (path_.Points().back() - path_.Points().front()) * static_cast<float>(loop);
    t_.SetPosition(p);
  }

 private:
  Transform& t_;
  std::vector<CatmullRomPath>& kept_;
  CatmullRomPath path_;
};

// A value read through a getter and written through a setter taking `Arg`.
template <typename V, typename Arg = V>
class AccessorValue final : public detail::TweenValue {
 public:
  // The getter is only stored here; the start value is read when Capture runs, so changes made
  // between creating the tween and its start are taken into account.
  AccessorValue(std::function<V()> getter, std::function<void(Arg)> setter, const V& end)
      : setter_(std::move(setter)), end_(end), getter_(std::move(getter)) {}

  void Capture() override { start_ = getter_(); }
  void Apply(float eased, int64_t loop) override { setter_(Blend(start_, end_, eased, loop)); }

 private:
  // What every frame reads first, beside the vtable; the getter runs once.
  std::function<void(Arg)> setter_;
  V start_{};
  V end_;
  std::function<V()> getter_;
};

class IntValue final : public detail::TweenValue {
 public:
  IntValue(std::function<int32_t()> getter, std::function<void(int32_t)> setter, int32_t end)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}

  void Capture() override { start_ = getter_(); }
  void Apply(float eased, int64_t loop) override {
    // Worked out in double, which holds every 32-bit integer exactly. The change from -2000000000
    // to 2000000000 would overflow in 32 bits.
    const double change = static_cast<double>(end_) - start_;
    const double v = start_ + change * (static_cast<double>(eased) + static_cast<double>(loop));
    // Nearest whole value, halves away from zero, kept inside the 32-bit range.
    const double rounded = std::round(v);
    // The clamp has to come before the cast, because converting an out-of-range double to an
    // integer is undefined, and incremental loops can run past the range. From 0 to 5 at eased
    // 0.5, 2.5 is written as 3.
    setter_(static_cast<int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0)));
  }

 private:
  std::function<int32_t()> getter_;
  std::function<void(int32_t)> setter_;
  int32_t start_ = 0;
  int32_t end_;
};

}  // namespace

// The three constructors settle what is moved and whose life the tween is tied to. Given a
// component, the owner is that component and not its scene object; a bare transform stands for its
// scene object.
TweenTarget::TweenTarget(SceneObject& object) : transform(&object.transform()), owner(&object) {}
TweenTarget::TweenTarget(Component& component)
    : transform(&component.transform()), owner(&component) {}
TweenTarget::TweenTarget(Transform& t) : transform(&t), owner(&t.sceneObject()) {}

Tween TweenManager::MoveTo(TweenTarget target, const Vector3& position, float duration) {
  return Make<TransformValue>(duration, target.owner, *target.transform, Channel::Position, position);
}

Tween TweenManager::MoveXTo(TweenTarget target, float x, float duration) {
  // The zeros are never written: for this channel only the x of the end vector is read.
  return Make<TransformValue>(duration, target.owner, *target.transform, Channel::PositionX,
                                                 Vector3(x, 0.0f, 0.0f));
}

Tween TweenManager::LocalMoveTo(TweenTarget target, const Vector3& position, float duration) {
  return Make<TransformValue>(duration, target.owner, *target.transform, Channel::LocalPosition, position);
}

Tween TweenManager::LocalMoveYTo(TweenTarget target, float y, float duration) {
  return Make<TransformValue>(duration, target.owner, *target.transform, Channel::LocalPositionY,
                                                 Vector3(0.0f, y, 0.0f));
}

Tween TweenManager::ScaleTo(TweenTarget target, float uniform, float duration) {
  return ScaleTo(target, Vector3(uniform), duration);
}

Tween TweenManager::ScaleTo(TweenTarget target, const Vector3& scale, float duration) {
  return Make<TransformValue>(duration, target.owner, *target.transform, Channel::LocalScale, scale);
}

Tween TweenManager::LocalRotateTo(TweenTarget target, const Vector3& eulerDegrees,
                                  float duration) {
  return Make<EulerRotationValue>(duration, target.owner, *target.transform, eulerDegrees);
}

// Unlike the Euler overload, this one turns about a single axis the short way, so it cannot
// express a turn of more than half a circle in one loop.
Tween TweenManager::LocalRotateTo(TweenTarget target, const Quaternion& rotation,
                                  float duration) {
  return Make<QuaternionRotationValue>(duration, target.owner, *target.transform, rotation);
}

Tween TweenManager::FollowPath(TweenTarget target, std::span<const Vector3> points, float duration,
                               int resolution) {
  // The value borrows a path from state_->keptPaths and returns it there when destroyed.
  return Make<PathValue>(duration, target.owner, *target.transform, state_->keptPaths, points, resolution);
}

// Both functions are called long after this returns, so whatever they capture must live as long as
// the tween. The target is the object whose life the tween is tied to.
Tween TweenManager::FloatTo(const Object& target, std::function<float()> getter,
                            std::function<void(float)> setter, float end, float duration) {
  return Make<AccessorValue<float>>(duration, &target, std::move(getter), std::move(setter), end);
}

Tween TweenManager::IntTo(const Object& target, std::function<int32_t()> getter,
                          std::function<void(int32_t)> setter, int32_t end, float duration) {
  return Make<IntValue>(duration, &target, std::move(getter), std::move(setter), end);
}

Tween TweenManager::ColorTo(const Object& target, std::function<Color()> getter,
                            std::function<void(const Color&)> setter, const Color& end,
                            float duration) {
  return Make<AccessorValue<Color, const Color&>>(duration, &target, std::move(getter),
                                                  std::move(setter), end);
}

// --- handles -----------------------------------------------------------------

Tween::Tween(TweenManager& manager, uint32_t slot, uint32_t generation)
    : manager_(&manager), slot_(slot), generation_(generation) {}

// A handle is only a slot number and a generation. The manager compares the generation, so a
// handle to an ended tween does not act on a newer one in the same slot.
bool Tween::IsAlive() const {
  TweenManager* m = manager_.Get();
  return m && m->IsAlive(slot_, generation_);
}

// The handle is reset even when the manager is already gone. Other copies keep their slot and
// generation and rely on the manager's check.
void Tween::Kill(bool complete) {
  if (TweenManager* m = manager_.Get()) m->Kill(slot_, generation_, complete);
  Reset();
}

// Like the setters after it, this does nothing on a handle whose tween or manager has gone, and
// still returns the handle so that chained calls go on working.
Tween& Tween::SetEase(Ease ease) {
  if (TweenManager* m = manager_.Get()) m->SetEase(slot_, generation_, ease);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (TweenManager* m = manager_.Get()) m->SetLoops(slot_, generation_, loops, type);
  return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
  if (TweenManager* m = manager_.Get()) m->SetUnscaled(slot_, generation_, unscaled);
  return *this;
}

Tween& Tween::OnComplete(Callback callback) {
  if (TweenManager* m = manager_.Get()) m->SetOnComplete(slot_, generation_, std::move(callback));
  return *this;
}

Tween& Tween::OnUpdate(Callback callback) {
  if (TweenManager* m = manager_.Get()) m->SetOnUpdate(slot_, generation_, std::move(callback));
  return *this;
}

float Tween::Duration() const {
  TweenManager* m = manager_.Get();
  return m ? m->Duration(slot_, generation_) : 0.0f;
}

double Tween::Elapsed() const {
  TweenManager* m = manager_.Get();
  return m ? m->Elapsed(slot_, generation_) : 0.0;
}

int Tween::CompletedLoops() const {
  TweenManager* m = manager_.Get();
  return m ? m->CompletedLoops(slot_, generation_) : 0;
}

// Slot numbers mean something only within one manager, so a tween from another manager, or an
// empty handle, is ignored.
Sequence& Sequence::Append(const Tween& tween) {
  TweenManager* m = manager_.Get();
  if (m && tween.manager_.Get() == m)
    m->Append(slot_, generation_, tween.slot_, tween.generation_, false);
  return *this;
}

// Differs from Append only in the last argument, which marks the tween as joined to the one before
// it.
Sequence& Sequence::Join(const Tween& tween) {
  TweenManager* m = manager_.Get();
  if (m && tween.manager_.Get() == m)
    m->Append(slot_, generation_, tween.slot_, tween.generation_, true);
  return *this;
}

// A delay is a step of the given length with no callback; AppendCallback makes the opposite, a
// step of no length with one.
Sequence& Sequence::AppendDelay(float seconds) {
  if (TweenManager* m = manager_.Get()) m->AppendStep(slot_, generation_, seconds, nullptr);
  return *this;
}

Sequence& Sequence::AppendCallback(Callback call) {
  if (TweenManager* m = manager_.Get()) m->AppendStep(slot_, generation_, 0.0f, std::move(call));
  return *this;
}

}  // namespace engine
