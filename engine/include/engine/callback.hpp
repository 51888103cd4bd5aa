#pragma once
// A callable taking nothing and returning nothing, kept in place when it is
// small: a lambda capturing up to six pointers' worth (this and a couple of
// references, say) is stored inside, so setting a tween's or a sequence's
// callback frame after frame allocates nothing. Larger ones go to the heap.
// Copies copy the callable, as with std::function.
//
//   engine::Callback done = [this, weapon] { weapon->Land(); };
//   if (done) done();

#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

class Callback {
 public:
  static constexpr size_t kInlineBytes = 48;

  Callback() = default;
  Callback(std::nullptr_t) {}  // NOLINT: an empty callback, as with std::function

  template <typename F>
    requires(!std::same_as<std::remove_cvref_t<F>, Callback> && std::invocable<std::remove_cvref_t<F>&> &&
             std::copy_constructible<std::remove_cvref_t<F>>)
  Callback(F&& f) {  // NOLINT: callables convert, as they do to std::function
    using Stored = std::remove_cvref_t<F>;
    if constexpr (std::is_pointer_v<Stored> || std::is_member_pointer_v<Stored> ||
                  requires { static_cast<bool>(f); }) {
      if (!static_cast<bool>(f)) return;  // an empty std::function or a null pointer stays empty
    }
    if constexpr (sizeof(Stored) <= kInlineBytes && alignof(Stored) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<Stored>) {
      new (buffer_) Stored(std::forward<F>(f));
      ops_ = &InlineOps<Stored>::kOps;
    } else {
      *reinterpret_cast<Stored**>(buffer_) = new Stored(std::forward<F>(f));
      ops_ = &HeapOps<Stored>::kOps;
    }
  }

  Callback(const Callback& other) : ops_(other.ops_) {
    if (ops_) ops_->copy(other.buffer_, buffer_);
  }
  Callback(Callback&& other) noexcept : ops_(other.ops_) {
    if (ops_) ops_->move(other.buffer_, buffer_);
    other.ops_ = nullptr;
  }
  Callback& operator=(const Callback& other) {
    if (this != &other) *this = Callback(other);
    return *this;
  }
  Callback& operator=(Callback&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    ops_ = other.ops_;
    if (ops_) ops_->move(other.buffer_, buffer_);
    other.ops_ = nullptr;
    return *this;
  }
  ~Callback() { Reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  void operator()() const { ops_->call(const_cast<unsigned char*>(buffer_)); }
  void Reset() {
    if (ops_) ops_->destroy(buffer_);
    ops_ = nullptr;
  }

 private:
  struct Ops {
    void (*call)(void*);
    void (*copy)(const void* from, void* to);
    void (*move)(void* from, void* to);  // leaves `from` needing no destroy
    void (*destroy)(void*);
  };
  template <typename F>
  struct InlineOps {
    static constexpr Ops kOps{
        [](void* p) { (*static_cast<F*>(p))(); },
        [](const void* from, void* to) { new (to) F(*static_cast<const F*>(from)); },
        [](void* from, void* to) {
          new (to) F(std::move(*static_cast<F*>(from)));
          static_cast<F*>(from)->~F();
        },
        [](void* p) { static_cast<F*>(p)->~F(); },
    };
  };
  template <typename F>
  struct HeapOps {
    static F*& At(void* p) { return *static_cast<F**>(p); }
    static constexpr Ops kOps{
        [](void* p) { (*At(p))(); },
        [](const void* from, void* to) { At(to) = new F(*At(const_cast<void*>(from))); },
        [](void* from, void* to) { At(to) = At(from); },
        [](void* p) { delete At(p); },
    };
  };

  alignas(std::max_align_t) unsigned char buffer_[kInlineBytes];
  const Ops* ops_ = nullptr;
};

}  // namespace engine
