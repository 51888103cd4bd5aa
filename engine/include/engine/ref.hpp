#pragma once
// Object identity and references that read empty once their object is gone.
//
// Every scene object and component owns a small life block. A Ref<T> holds the
// object pointer together with a counted reference to that block, so it can
// tell whether the object still lives without ever touching freed memory.
// Everything runs on the main thread, so the counts are plain integers.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {
struct LifeBlock {
  uint32_t refs = 1;  // the object's own reference plus one per Ref
  bool alive = true;
};
inline void Retain(LifeBlock* b) {
  if (b) ++b->refs;
}
inline void Release(LifeBlock* b) {
  if (b && --b->refs == 0) delete b;
}
}  // namespace detail

// Base of every engine object that can be referred to (scene objects, components).
//
// Holding an engine object: keep a Ref<T>, never a raw pointer. Every lookup
// (GetComponent, FindObjectOfType, Instantiate, a pool's GetPool) hands one out:
//
//   engine::Ref<Health> target_;                   // a field
//   target_ = other.GetComponent<Health>();
//   if (target_) target_->Hit(3);                  // empty once it is destroyed
class Object {
 public:
  Object() : life_(new detail::LifeBlock) {}
  virtual ~Object() {
    life_->alive = false;
    detail::Release(life_);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // False from the moment the engine has destroyed the object.
  bool IsAlive() const { return life_->alive; }

  detail::LifeBlock* LifeBlockForRef() const { return life_; }

  // Short description for log lines ("Type on 'object'" for a component).
  virtual std::string Describe() const { return "an engine object"; }

 protected:
  // Called by the engine when the object is destroyed; references read empty from here on.
  void MarkDead() { life_->alive = false; }

 private:
  detail::LifeBlock* life_;
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: reads like a pointer on purpose
  Ref(T* object)          // NOLINT
      : object_(object), life_(object ? object->LifeBlockForRef() : nullptr) {
    detail::Retain(life_);
  }
  Ref(T& object) : Ref(&object) {}  // NOLINT

  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other)  // NOLINT
      : object_(other.object_), life_(other.life_) {
    detail::Retain(life_);
  }

  Ref(const Ref& other) : object_(other.object_), life_(other.life_) { detail::Retain(life_); }
  Ref(Ref&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), life_(std::exchange(other.life_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    std::swap(life_, other.life_);
    return *this;
  }
  ~Ref() { detail::Release(life_); }

  // The object, or nullptr when empty or destroyed.
  T* Get() const { return life_ && life_->alive ? object_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  // True when the reference was never set (as opposed to set and since destroyed).
  bool IsUnset() const { return life_ == nullptr; }
  void Reset() { *this = Ref(); }

  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  template <typename U>
  friend class Ref;
  T* object_ = nullptr;
  detail::LifeBlock* life_ = nullptr;
};

}  // namespace engine
