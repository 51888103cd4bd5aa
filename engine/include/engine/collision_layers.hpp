#pragma once
// Collision layers: every collider is on one of 32 layers (0 unless set), and
// each physics world has a filter saying which layers meet which. Two
// colliders on layers that do not meet never pair: the broad phase drops them
// before any shape is tested. Ray casts and overlap queries see every layer.
//
//   world.Layers().SetMeet(kWeaponLayer, kWeaponLayer, false);  // thrown weapons pass through each other

#include <array>
#include <cstdint>
#include <stdexcept>

namespace engine {

inline constexpr int kCollisionLayerCount = 32;

class CollisionLayerFilter {
 public:
  CollisionLayerFilter() { meets_.fill(~0u); }

  bool Meet(int a, int b) const { return (meets_[Index(a)] >> Index(b)) & 1u; }
  // Whether layers a and b meet, both ways.
  void SetMeet(int a, int b, bool meet) {
    const size_t i = Index(a), j = Index(b);
    if (meet) {
      meets_[i] |= 1u << j;
      meets_[j] |= 1u << i;
    } else {
      meets_[i] &= ~(1u << j);
      meets_[j] &= ~(1u << i);
    }
    ++changes_;
  }
  // The layers that meet `layer` (0..31), bit by bit, for the broad phase.
  uint32_t MaskOf(uint32_t layer) const { return meets_[layer & 31u]; }
  // Moves whenever the filter changes, so that a world looks at its pairs again.
  uint64_t Changes() const { return changes_; }

  static size_t Index(int layer) {
    if (layer < 0 || layer >= kCollisionLayerCount) throw std::out_of_range("collision layer out of 0..31");
    return static_cast<size_t>(layer);
  }

 private:
  std::array<uint32_t, kCollisionLayerCount> meets_;
  uint64_t changes_ = 0;
};

}  // namespace engine
