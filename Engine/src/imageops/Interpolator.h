// An interpolator's heap storage: three owned blocks, each followed by a
// growable array, and one owned array. Only its ownership is settled so far;
// no operation works on the values yet.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct InterpolatorBlock {
  double values[4];
};

class TInterpolator {
 public:
  TInterpolator() = default;
  // Every block is allocated and every array holds elementCount zeros.
  explicit TInterpolator(std::size_t elementCount);
  virtual ~TInterpolator();

  TInterpolator(const TInterpolator&) = delete;
  TInterpolator& operator=(const TInterpolator&) = delete;

  // Destruction releases these in the reverse of this order.
  std::unique_ptr<InterpolatorBlock> firstBlock;
  std::vector<float> firstArray;
  std::unique_ptr<InterpolatorBlock> secondBlock;
  std::vector<float> secondArray;
  std::unique_ptr<InterpolatorBlock> thirdBlock;
  std::vector<float> thirdArray;
  std::unique_ptr<float[]> ownedArray;
};
