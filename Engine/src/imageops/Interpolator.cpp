#include "Interpolator.h"

namespace {

// clear() would keep the capacity; swapping with an empty array frees it.
void ReleaseStorage(std::vector<float>& array) {
  std::vector<float>().swap(array);
}

}  // namespace

TInterpolator::TInterpolator(std::size_t elementCount)
    : firstBlock(std::make_unique<InterpolatorBlock>()),
      firstArray(elementCount),
      secondBlock(std::make_unique<InterpolatorBlock>()),
      secondArray(elementCount),
      thirdBlock(std::make_unique<InterpolatorBlock>()),
      thirdArray(elementCount),
      ownedArray(std::make_unique<float[]>(elementCount)) {}

// Released here one by one, last declared first, so the order stays right
// even if the members are ever rearranged.
TInterpolator::~TInterpolator() {
  ownedArray.reset();
  ReleaseStorage(thirdArray);
  thirdBlock.reset();
  ReleaseStorage(secondArray);
  secondBlock.reset();
  ReleaseStorage(firstArray);
  firstBlock.reset();
}
